#pragma once
// Dims a key's legend while the key cannot be pressed; the runtime tints only its face.
#include "platform/elements/button.h"
#include "platform/elements/label.h"
#include "platform/runtime/component.h"

namespace keldrim {

class LegendFollowsKey : public Component {
 public:
  Button* key = nullptr;
  Label* legend = nullptr;
  Color lit, dim;  // the legend's colour while the key can be pressed, and while it cannot

  void Tick() override;
};

}  // namespace keldrim
