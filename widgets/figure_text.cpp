#include "widgets/figure_text.h"

#include <bit>

namespace keldrim {

void FigureText::Show(Label& label, float value, const Culture& culture, std::string_view suffix) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  if (!valid_ || bits != bits_ || culture.decimalSeparator != separator_ || suffix != suffix_) {
    valid_ = true;
    bits_ = bits;
    separator_ = culture.decimalSeparator;
    suffix_ = suffix;
    text_ = FloatText(value, culture) + suffix_;
  } else if (label.Text() == text_) {
    return;
  }
  label.SetText(text_);
}

void FigureText::ShowText(Label& label, std::string_view text) {
  valid_ = false;
  if (label.Text() != text) label.SetText(std::string(text));
}

}  // namespace keldrim
