#pragma once
// Clock: the local date ("MM/dd/yyyy") and time of day ("h:mm tt") in the current culture,
// rewritten every frame step; each label reads the clock for itself. A text is formatted
// again only when what it shows (the day, the minute, the culture's marks) has changed or
// the label no longer holds it.
#include <array>
#include <string>
#include <tuple>

#include "platform/elements/label.h"
#include "platform/runtime/component.h"
#include "platform/services/culture.h"
#include "widgets/keyed_text.h"

namespace keldrim {

class Clock : public Component {
 public:
  void Tick() override;

  Label* dateText = nullptr;
  Label* timeText = nullptr;

 private:
  // Each text with what it was formatted from: clock fields and culture marks.
  using Shown = KeyedText<std::tuple<std::array<int, 3>, std::string, std::string>>;
  Shown date_, time_;
};

}  // namespace keldrim
