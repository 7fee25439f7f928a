/*
 * Holds a one-line UTF-8 entry: typed text and Backspace build a new string and pass it to
 * SetText(), which updates the label and marks the element dirty only on a real change. Edits
 * happen at the end of the text.
 */
#include "platform/elements.h"

namespace keldrim {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes of the UTF-8 sequence that `lead` starts (1 for a stray or invalid byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

}  // namespace

TextInput::TextInput(Scene& scene, std::string name) : Image(scene, std::move(name)) {
  raycastTarget = true;
}

void TextInput::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  if (textLabel) textLabel->SetText(text_);
  MarkDirty();
}

void TextInput::SetFocused(bool on) {
  if (focused_ == on) return;
  focused_ = on;
  MarkDirty();
}

void TextInput::PointerDown(const PointerEvent&) { SetFocused(true); }

void TextInput::TextTyped(std::string_view utf8) {
  std::string text = text_;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = SequenceLength(static_cast<unsigned char>(utf8[i]));
    // A sequence cut off at the end of the input is taken as far as it goes, so substr and `i`
    // stay in range.
    if (i + n > utf8.size()) n = utf8.size() - i;
    bool control = n == 1 && static_cast<unsigned char>(utf8[i]) < 0x20;  // one-line entry
    if (!control) {
      // With maxBytes 5 and "abc" held, a three-byte character would make 6, so typing stops
      // there, and shorter characters after it are dropped too.
      if (maxBytes != 0 && text.size() + n > maxBytes) break;  // whole code points only
      text.append(utf8.substr(i, n));
    }
    i += n;
  }
  SetText(std::move(text));
}

void TextInput::KeyPressed(Key key) {
  switch (key) {
    case Key::Backspace: {
      if (text_.empty()) return;
      // Back over at most three continuation bytes to the sequence's lead byte.
      std::size_t end = text_.size() - 1;
      // For "a€" (61 E2 82 AC) `end` goes from 3 to 1, which leaves "a".
      for (int i = 0; i < 3 && end > 0 && IsContinuation(static_cast<unsigned char>(text_[end]));
           ++i)
        --end;
      SetText(text_.substr(0, end));
      return;
    }
    case Key::Enter:
      if (onSubmit) {
        // Called through a copy, so the handler may replace onSubmit while it runs.
        auto handler = onSubmit;
        handler();
      }
      return;
    case Key::Escape:
      SetFocused(false);
      return;
    default:
      return;
  }
}

}  // namespace keldrim
