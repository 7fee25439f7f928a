#pragma once
// A label that shows a float in the current culture, formatted again only when the value
// (to the bit), the culture's decimal separator or the suffix changed since it was last
// shown, or the label no longer holds the text.
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>

#include "platform/elements/label.h"
#include "platform/services/culture.h"
#include "widgets/keyed_text.h"

namespace keldrim {

class FigureText {
 public:
  // Sets `label` to FloatText(value) followed by `suffix`.
  void Show(Label& label, float value, const Culture& culture, std::string_view suffix = {});
  // Sets `label` to `text`; the next Show formats afresh.
  void ShowText(Label& label, std::string_view text);

 private:
  KeyedText<std::tuple<std::uint32_t, std::string, std::string>> text_;
};

}  // namespace keldrim
