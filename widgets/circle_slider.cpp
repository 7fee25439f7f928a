/*
 * Keeps a dial's handle and readout in line with its fill image, which holds the only copy of the
 * value. Dragging and wheel turns both write the fill, and Tick derives the rest from it.
 */
#include "widgets/circle_slider.h"

#include <algorithm>
#include <cmath>

#include "platform/runtime/runtime.h"
#include "platform/services/culture.h"

namespace keldrim {

void CircleSlider::Tick() {
  float v = fill->Fill() * 100.0f;
  valText_.Show(*valTxt, static_cast<float>(RoundHalfToEven(v)), Svc().culture);
  handle->SetWorldEuler(0, 0, fill->Fill() * -360.0f);
}

bool CircleSlider::Turn(float notches) {
  if (!std::isfinite(notches)) return false;
  // Whole units of the readout, so that notches add up exactly.
  const float units = std::round(fill->Fill() * 100.0f + notches * kStep * 100.0f);
  fill->SetFill(std::clamp(units, 0.0f, 100.0f) / 100.0f);
  return true;
}

void CircleSlider::OnHandleDrag() {
  Vec2 pointer = GetRuntime().PointerScreenPosition();
  mousePos = {pointer.x, pointer.y, 0};
  Vec2 p = handle->WorldPosition();
  float deg = std::atan2(mousePos.y - p.y, mousePos.x - p.x) * 57.29578f;
  // Zero becomes 360, so pointing right gives fill 0 and not 1; an angle of 90 gives 0.75, and -90
  // becomes 270 and gives 0.25.
  angle = deg > 0 ? deg : deg + 360.0f;
  r = Quaternion::AngleAxis(angle, {0, 0, 1});
  handle->SetWorldRotation(r);
  fill->SetFill(angle / -360.0f + 1.0f);
}

}  // namespace keldrim
