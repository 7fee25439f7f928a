/*
 * Keeps a slider's value inside its range and reports changes. Pointer input, taken only while
 * interactable, passes through SetFromPointer to SetValue, which code may also call directly to
 * show progress. The clamping relies on min_ not exceeding max_, which SetRange maintains.
 */
#include <algorithm>
#include <cmath>

#include "platform/elements/slider.h"

namespace keldrim {

Slider::Slider(Scene& scene, std::string name) : Element(scene, std::move(name)) {
  raycastTarget = true;
}

void Slider::SetValue(float v) {
  float clamped = std::isnan(v) ? min_ : std::clamp(v, min_, max_);
  if (clamped == value_) return;
  value_ = clamped;
  MarkDirty();
  if (onValueChanged) {
    auto handler = onValueChanged;
    handler(value_);
  }
}

void Slider::SetRange(float min, float max) {
  if (std::isnan(min) || std::isnan(max)) return;
  if (max < min) std::swap(min, max);
  min_ = min;
  max_ = max;
  MarkDirty();
  // Pulls the old value into the new range: 0 under a range of 5 to 10 becomes 5 and notifies.
  SetValue(value_);
}

void Slider::SetColors(Color background, Color fill, Color handle) {
  if (background_ == background && fillColor_ == fill && handleColor_ == handle) return;
  background_ = background;
  fillColor_ = fill;
  handleColor_ = handle;
  MarkDirty();
}

void Slider::SetInteractable(bool on) { SetDrawn(interactable_, on); }

float Slider::Normalized() const { return max_ > min_ ? (value_ - min_) / (max_ - min_) : 0.0f; }

void Slider::PointerDown(const PointerEvent& e) {
  if (interactable_) SetFromPointer(e.position);
}

void Slider::Drag(const PointerEvent& e) {
  if (interactable_) SetFromPointer(e.position);
}

void Slider::SetFromPointer(Vec2 screen) {
  const RectTransform& r = Rect();
  if (r.w <= 0) return;
  // A press 50 from the left of a width of 200 gives t = 0.25, or 15 in a range of 10 to 30.
  float t = std::clamp((ScreenToLocal(screen).x + r.pivot.x * r.w) / r.w, 0.0f, 1.0f);
  SetValue(min_ + t * (max_ - min_));
}

}  // namespace keldrim
