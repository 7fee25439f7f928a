#pragma once
#include <functional>
#include <string>

#include "platform/elements/image.h"

namespace keldrim {

// A clickable image. Presses of a button that is not interactable are ignored.
class Button : public Image {
 public:
  Button(Scene& scene, std::string name);
  ElementKind Kind() const override { return ElementKind::Button; }
  bool Interactable() const { return interactable_; }
  void SetInteractable(bool on);
  bool Pressed() const { return pressed_; }
  bool Hovered() const { return hovered_; }
  std::function<void()> onClick;
  // Runs onClick when interactable (what a press and release over the button does).
  void Click();
  // Multiplied into the colours while pressed, and while not interactable.
  const Color& PressedTint() const { return pressedTint_; }
  void SetPressedTint(Color c);
  const Color& DisabledTint() const { return disabledTint_; }
  void SetDisabledTint(Color c);

  void PointerEnter(const PointerEvent& e) override;
  void PointerExit(const PointerEvent& e) override;
  void PointerDown(const PointerEvent& e) override;
  void PointerUp(const PointerEvent& e, bool overThis) override;

 private:
  bool interactable_ = true;
  bool pressed_ = false;
  bool hovered_ = false;
  Color pressedTint_ = Color::Rgb(200, 200, 200);
  Color disabledTint_ = Color::Rgb(120, 120, 120, 0.6f);
};

}  // namespace keldrim
