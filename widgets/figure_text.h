#pragma once
// A label that shows a float in the current culture, formatted again only when the value
// (to the bit) or the culture's decimal separator changed since it was last shown, or the
// label no longer holds the text: the gauges rewrite their figures every frame step, and
// the figures seldom change.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/elements/label.h"
#include "platform/services/culture.h"

namespace keldrim {

class FigureText {
 public:
  // Sets `label` to FloatText(value) followed by `suffix`.
  void Show(Label& label, float value, const Culture& culture, std::string_view suffix = {});
  // Sets `label` to `text`; the next Show formats afresh.
  void ShowText(Label& label, std::string_view text);

 private:
  bool valid_ = false;
  std::uint32_t bits_ = 0;
  std::string separator_, suffix_, text_;
};

}  // namespace keldrim
