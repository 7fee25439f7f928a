/*
 * Keeps a scroll bar's value and handle size within 0..1. Presses and drags both run through
 * SetFromPointer into SetValue, which stores, marks dirty, then notifies. Values set by code, such
 * as a label's wheel scrolling, notify too.
 */
#include <algorithm>
#include <cmath>

#include "platform/elements/scroll_bar.h"

namespace keldrim {
namespace {

float Clamp01(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

// The smallest share of the track the handle is drawn with.
constexpr float kMinHandle = 0.05f;

}  // namespace

ScrollBar::ScrollBar(Scene& scene, std::string name) : Element(scene, std::move(name)) {
  raycastTarget = true;
}

void ScrollBar::SetValue(float v) {
  float clamped = Clamp01(v);
  if (clamped == value_) return;
  value_ = clamped;
  MarkDirty();
  // The copy lets a handler replace onValueChanged while it runs.
  if (onValueChanged) {
    auto handler = onValueChanged;
    handler(value_);
  }
}

void ScrollBar::SetSize(float s) {
  float clamped = Clamp01(s);
  if (clamped == size_) return;
  size_ = clamped;
  MarkDirty();
}

void ScrollBar::SetColors(Color track, Color handle) {
  if (trackColor_ == track && handleColor_ == handle) return;
  trackColor_ = track;
  handleColor_ = handle;
  MarkDirty();
}

void ScrollBar::PointerDown(const PointerEvent& e) { SetFromPointer(e.position); }

void ScrollBar::Drag(const PointerEvent& e) { SetFromPointer(e.position); }

void ScrollBar::SetFromPointer(Vec2 screen) {
  // The handle's centre follows the pointer along the track.
  const RectTransform& r = Rect();
  // Height 200 and size 0.25 give a handle of 50 and 150 of travel, so y = 100 becomes (100 - 25)
  // / 150 = 0.5.
  float handle = std::clamp(size_, kMinHandle, 1.0f) * r.h;
  float travel = r.h - handle;
  if (travel <= 0) return;
  float y = ScreenToLocal(screen).y + r.pivot.y * r.h;
  SetValue((y - handle / 2) / travel);
}

}  // namespace keldrim
