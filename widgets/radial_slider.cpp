/*
 * Turns a pressed knob to follow the pointer, and moves it by wheel notches. Entering the knob
 * starts the TrackPointer sequence and leaving stops it, while press and release only set the flag
 * that the sequence reads each frame. Dragging and wheel turns both end in SetValue, which updates
 * fill, colour and readout together.
 */
#include "widgets/radial_slider.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"

namespace keldrim {

void RadialSlider::PointerEntered(const PointerEvent&) {
  StartSequence("TrackPointer", TrackPointer());
}

// The pressed flag stays as it is, so coming back before a release resumes the drag.
void RadialSlider::PointerLeft(const PointerEvent&) { StopSequence("TrackPointer"); }

void RadialSlider::PointerPressed(const PointerEvent&) { isPointerDown = true; }

void RadialSlider::PointerReleased(const PointerEvent&) { isPointerDown = false; }

void RadialSlider::SetValue(float fill) {
  auto* image = dynamic_cast<FillImage*>(&GetElement());
  if (!image) return;
  image->SetFill(fill);
  // Only the colour uses the clamped value. A fill of 0.5 gives equal red and green, and the
  // readout 180.
  float c = std::clamp(fill, 0.0f, 1.0f);
  image->SetColor({c, 1.0f - c, 0.0f, 1.0f});
  if (Label* text = GetElement().FindInChildren<Label>())
    text->SetText(std::to_string(static_cast<int>(fill * 360.0f)));
}

bool RadialSlider::Turn(float notches) {
  auto* image = dynamic_cast<FillImage*>(&GetElement());
  // At fill 0.25 one notch up goes from 90 to 100 degrees.
  if (!image || !std::isfinite(notches)) return false;
  // Whole degrees, as the readout shows them, so that notches add up exactly.
  const float degrees = std::round(image->Fill() * 360.0f + notches * kStep * 360.0f);
  SetValue(std::clamp(degrees, 0.0f, 360.0f) / 360.0f);
  return true;
}

Sequence RadialSlider::TrackPointer() {
  Element& knob = GetElement();
  PointerRaycaster* ray = knob.GetComponentInParent<PointerRaycaster>();
  StandaloneInputModule* inputModule = FindActiveInputModule(GetScene());
  if (!ray || !inputModule) {
    Log::Warning(
        "RadialSlider: the pointer raycaster and/or the standalone input module was not found; "
        "the knob does not follow the pointer");
    co_return;
  }
  for (;;) {
    if (!IsPlaying()) co_return;
    if (isPointerDown) {
      Vec2 screen = GetRuntime().PointerScreenPosition();
      Vec2 local{0, 0};
      (void)ScreenPointToLocalPointInRectangle(knob, screen, ray->eventCamera(), local);
      // Negating y makes the angle grow clockwise, and adding 180 puts zero at 9 o'clock: straight
      // up gives -90, so 90 degrees and fill 0.25; straight right gives 0.5.
      float a = std::atan2(-local.y, local.x);
      SetValue(((a * 180.0f) / 3.1415927f + 180.0f) / 360.0f);
    }
    // Also reached while not pressed, so that the loop gives way to the runtime every frame.
    co_await NextFrame();
  }
}

}  // namespace keldrim
