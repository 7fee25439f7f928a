#pragma once
// A notice strip for writes that fail: when the store or the archive tells of a failure, or
// the builder's own reading (`otherNotice`, read after them) has one, the strip shows it;
// it goes once writes succeed again.
#include <functional>
#include <string>

#include "platform/elements/label.h"
#include "platform/runtime/component.h"

namespace keldrim {

// Looks every frame (in its late step): a write that fails later in the run shows as soon as
// it is known.
class StoreNotice : public Component {
 public:
  Element* strip = nullptr;
  Label* text = nullptr;
  std::function<std::string()> otherNotice;  // unset or empty: nothing more is wrong

  // What to show now; empty: nothing is wrong.
  std::string Current() const;
  void Show(const std::string& notice);
  void LateTick() override;
};

}  // namespace keldrim
