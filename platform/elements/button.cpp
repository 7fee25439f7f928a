/*
 * Turns pointer events into hover and pressed state, and into clicks. PointerDown sets pressed_,
 * and PointerUp clears it and calls Click if the pointer is still over the button.
 */
#include "platform/elements/button.h"
#include "platform/elements/image.h"

namespace keldrim {

Button::Button(Scene& scene, std::string name) : Image(scene, std::move(name)) {
  raycastTarget = true;
}

void Button::SetInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  // Drops a press under way, so its release returns early in PointerUp and does not click.
  if (!on) pressed_ = false;
  MarkDirty();
}

void Button::SetPressedTint(Color c) { SetDrawn(pressedTint_, c); }

void Button::SetDisabledTint(Color c) { SetDrawn(disabledTint_, c); }

void Button::Click() {
  if (!interactable_ || !onClick) return;
  auto handler = onClick;  // the handler may rebind onClick while it runs
  handler();
}

void Button::PointerEnter(const PointerEvent&) {
  if (hovered_) return;
  hovered_ = true;
  MarkDirty();
}

void Button::PointerExit(const PointerEvent&) {
  if (!hovered_) return;
  hovered_ = false;
  MarkDirty();
}

void Button::PointerDown(const PointerEvent&) {
  if (!interactable_ || pressed_) return;
  pressed_ = true;
  MarkDirty();
}

void Button::PointerUp(const PointerEvent&, bool overThis) {
  if (!pressed_) return;
  // Cleared before Click, so the handler already sees the button released.
  pressed_ = false;
  MarkDirty();
  if (overThis) Click();
}

}  // namespace keldrim
