/*
 * Edits one line of UTF-8 text. Typed text and deleting keys build a new string and hand it to
 * Edit, which stores it, clears the selection and passes it to the bound label. Keys that only
 * move the caret go through MoveCaret. Focus requests are routed through the scene, and
 * FocusChanged sets the flag that WantsKeyboard returns.
 */
#include <algorithm>

#include "platform/elements/image.h"
#include "platform/elements/text_input.h"
#include "platform/runtime/scene.h"

namespace keldrim {
namespace {

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes of the UTF-8 sequence that `lead` starts (1 for a stray or invalid byte).
std::size_t SequenceLength(unsigned char lead) {
  // Bytes from 0xF8 up fail both this test and the 0xEF bound below, and so count as single bytes.
  if (lead >= 0xF0 && lead <= 0xF7) return 4;
  if (lead >= 0xE0) return lead <= 0xEF ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// The code point boundary before `at`: back over at most three continuation bytes.
std::size_t PreviousBoundary(const std::string& s, std::size_t at) {
  if (at == 0) return 0;
  std::size_t p = at - 1;
  // For the two bytes of é and at = 2, p starts at 1, sees a continuation byte and stops at 0.
  for (int i = 0; i < 3 && p > 0 && IsContinuation(static_cast<unsigned char>(s[p])); ++i) --p;
  return p;
}

// Goes by the bytes present, not just the length the lead byte declares, so a cut-off sequence
// does not swallow the character after it.
std::size_t NextBoundary(const std::string& s, std::size_t at) {
  if (at >= s.size()) return s.size();
  std::size_t n = SequenceLength(static_cast<unsigned char>(s[at]));
  std::size_t next = at + 1;
  while (next < at + n && next < s.size() && IsContinuation(static_cast<unsigned char>(s[next])))
    ++next;
  return next;
}

}  // namespace

TextInput::TextInput(Scene& scene, std::string name) : Image(scene, std::move(name)) {
  raycastTarget = true;
}

void TextInput::SetText(std::string text) {
  std::size_t end = text.size();
  Edit(std::move(text), end);
}

void TextInput::SetPlaceholder(std::string text, Color color) {
  if (placeholder_ == text && placeholderColor_ == color) return;
  placeholder_ = std::move(text);
  placeholderColor_ = color;
  MarkDirty();
}

void TextInput::SetTextColor(Color c) { SetDrawn(textColor_, c); }

void TextInput::SetFontSize(float size) { SetDrawn(fontSize_, size); }

void TextInput::SetTextLabel(Label* label) { SetDrawn(textLabel_, label); }

void TextInput::Edit(std::string text, std::size_t caret) {
  allSelected_ = false;
  caret_ = std::min(caret, text.size());
  if (text != text_) {
    text_ = std::move(text);
    if (textLabel_) textLabel_->SetText(text_);
  }
  // Marked even when the text is equal, since the caret or selection may have changed.
  MarkDirty();
}

// Callers pass an offset already on a boundary: 0, the size or a result of the boundary functions.
void TextInput::MoveCaret(std::size_t caret) {
  if (caret == caret_ && !allSelected_) return;
  caret_ = caret;
  allSelected_ = false;
  MarkDirty();
}

void TextInput::SetFocused(bool on) {
  // The scene tells the fields it moves the focus between (FocusChanged).
  Scene& scene = GetScene();
  if (on && scene.Focused() != this)
    scene.SetFocus(this);
  else if (!on && scene.Focused() == this)
    scene.SetFocus(nullptr);
  else
    FocusChanged(on);
}

void TextInput::FocusChanged(bool focused) {
  if (focused_ == focused) return;
  focused_ = focused;
  if (!focused) allSelected_ = false;
  MarkDirty();
}

void TextInput::PointerDown(const PointerEvent&) { SetFocused(true); }

void TextInput::TextTyped(std::string_view utf8) {
  // A full selection starts from an empty string, so what is typed replaces everything.
  std::string text = allSelected_ ? std::string() : text_;
  std::size_t at = allSelected_ ? 0 : caret_;
  for (std::size_t i = 0; i < utf8.size();) {
    std::size_t n = SequenceLength(static_cast<unsigned char>(utf8[i]));
    if (i + n > utf8.size()) n = utf8.size() - i;
    bool control = n == 1 && static_cast<unsigned char>(utf8[i]) < 0x20;  // one-line entry
    if (!control) {
      // With maxBytes 5 and abc entered, a two-byte é fits, but a three-byte € would make 6 and
      // ends the loop, dropping the rest.
      if (maxBytes != 0 && text.size() + n > maxBytes) break;  // whole code points only
      text.insert(at, utf8.substr(i, n));
      at += n;
    }
    i += n;
  }
  Edit(std::move(text), at);
}

bool TextInput::KeyPressed(Key key) {
  switch (key) {
    case Key::Backspace:
    case Key::Delete: {
      if (allSelected_) {
        Edit("", 0);
        return true;
      }
      std::size_t from = key == Key::Backspace ? PreviousBoundary(text_, caret_) : caret_;
      std::size_t to = key == Key::Backspace ? caret_ : NextBoundary(text_, caret_);
      // Backspace at the start or Delete at the end: nothing to remove, but the key still counts
      // as handled.
      if (from == to) return true;
      Edit(text_.substr(0, from) + text_.substr(to), from);
      return true;
    }
    case Key::Left:
      // A selection collapses to its start here and to its end for Right.
      MoveCaret(allSelected_ ? 0 : PreviousBoundary(text_, caret_));
      return true;
    case Key::Right:
      MoveCaret(allSelected_ ? text_.size() : NextBoundary(text_, caret_));
      return true;
    case Key::Home:
      MoveCaret(0);
      return true;
    case Key::End:
      MoveCaret(text_.size());
      return true;
    case Key::SelectAll:
      if (!text_.empty() && !allSelected_) {
        allSelected_ = true;
        MarkDirty();
      }
      return true;
    case Key::Enter:
      if (onSubmit) {
        auto handler = onSubmit;
        handler();
      }
      return true;
    case Key::Escape:
      SetFocused(false);
      return false;
    default:
      return false;
  }
}

}  // namespace keldrim
