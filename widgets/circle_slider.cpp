#include "widgets/circle_slider.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "platform/runtime/runtime.h"
#include "platform/services/culture.h"

namespace keldrim {

void CircleSlider::Tick() {
  float v = fill->Fill() * 100.0f;
  const float value = static_cast<float>(RoundHalfToEven(v));
  const Culture& culture = Svc().culture;
  // Formatted again only when the value (to the bit) or the culture's separator changed.
  if (std::bit_cast<std::uint32_t>(value) != shownBits_ ||
      culture.decimalSeparator != shownSeparator_ || !shownOnce_) {
    shownBits_ = std::bit_cast<std::uint32_t>(value);
    shownSeparator_ = culture.decimalSeparator;
    shownOnce_ = true;
    valTxt->SetText(FloatText(value, culture));
  }
  handle->SetWorldEuler(0, 0, fill->Fill() * -360.0f);
}

void CircleSlider::OnHandleDrag() {
  Vec2 pointer = GetRuntime().PointerScreenPosition();
  mousePos = {pointer.x, pointer.y, 0};
  Vec2 p = handle->WorldPosition();
  float deg = std::atan2(mousePos.y - p.y, mousePos.x - p.x) * 57.29578f;
  angle = deg > 0 ? deg : deg + 360.0f;
  r = Quaternion::AngleAxis(angle, {0, 0, 1});
  handle->SetWorldRotation(r);
  fill->SetFill(angle / -360.0f + 1.0f);
}

}  // namespace keldrim
