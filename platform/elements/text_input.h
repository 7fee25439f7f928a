#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/elements/image.h"
#include "platform/elements/label.h"

namespace keldrim {

// A one-line text entry; it takes keyboard text while it has the focus.
class TextInput : public Image {
 public:
  TextInput(Scene& scene, std::string name);
  ElementKind Kind() const override { return ElementKind::TextInput; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  // Shown, in its own colour, while the text is empty.
  const std::string& Placeholder() const { return placeholder_; }
  void SetPlaceholder(std::string text, Color color);
  const Color& PlaceholderColor() const { return placeholderColor_; }
  const Color& TextColor() const { return textColor_; }
  void SetTextColor(Color c);
  float FontSize() const { return fontSize_; }
  void SetFontSize(float size);
  std::size_t maxBytes = 0;  // 0: no limit
  // When set, the typed text is shown through this label (kept equal to Text()) and the
  // field draws the caret after it.
  Label* TextLabel() const { return textLabel_; }
  void SetTextLabel(Label* label);
  bool Focused() const { return focused_; }
  // Focusing takes the scene's keyboard focus from any other field.
  void SetFocused(bool on);
  // The caret as a byte offset into Text(), always at a code point boundary; SetText
  // puts it at the end. With everything selected, typing replaces the text.
  std::size_t Caret() const { return caret_; }
  bool AllSelected() const { return allSelected_; }
  std::function<void()> onSubmit;  // Enter pressed
  void PointerDown(const PointerEvent& e) override;
  bool WantsKeyboard() const override { return focused_; }
  void FocusChanged(bool focused) override;
  void TextTyped(std::string_view utf8) override;
  // Editing keys and Enter; Escape gives the focus up and, like the keys a one-line
  // field has no use for, is left to the scene.
  bool KeyPressed(Key key) override;

 private:
  void Edit(std::string text, std::size_t caret);
  void MoveCaret(std::size_t caret);
  std::string text_;
  std::size_t caret_ = 0;
  bool allSelected_ = false;
  bool focused_ = false;
  std::string placeholder_;
  Color textColor_ = Color::Black();
  Color placeholderColor_ = Color::Rgb(128, 128, 128);
  float fontSize_ = 40;
  Label* textLabel_ = nullptr;
};

}  // namespace keldrim
