#pragma once
// Clock: the local date ("MM/dd/yyyy") and time of day ("h:mm tt") in the current culture,
// rewritten every frame step; each label reads the clock for itself.
#include "platform/elements/label.h"
#include "platform/runtime/component.h"

namespace keldrim {

class Clock : public Component {
 public:
  void Tick() override;

  Label* dateText = nullptr;
  Label* timeText = nullptr;
};

}  // namespace keldrim
