/*
 * Puts a float or a plain text on a label, using a keyed text to avoid needless formatting.
 */
#include "widgets/figure_text.h"

#include <bit>

namespace keldrim {

void FigureText::Show(Label& label, float value, const Culture& culture, std::string_view suffix) {
  // Keyed by bits because a NaN never equals itself and would be formatted again at every call.
  text_.Show(label,
             {std::bit_cast<std::uint32_t>(value), culture.decimalSeparator, std::string(suffix)},
             [&] { return FloatText(value, culture) + std::string(suffix); });
}

void FigureText::ShowText(Label& label, std::string_view text) {
  text_.Forget();
  if (label.Text() != text) label.SetText(std::string(text));
}

}  // namespace keldrim
