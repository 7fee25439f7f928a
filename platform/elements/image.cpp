/*
 * Setters for the look of images and fill images. Those taking several values compare them all
 * first, so a repeated call does not mark the element dirty.
 */
#include <algorithm>
#include <cmath>

#include "platform/elements/fill_image.h"
#include "platform/elements/image.h"

namespace keldrim {

void Image::SetColor(Color c) { SetDrawn(color_, c); }

void Image::SetShape(Shape s, float cornerRadius, float ringThickness) {
  if (shape_ == s && cornerRadius_ == cornerRadius && ringThickness_ == ringThickness) return;
  shape_ = s;
  cornerRadius_ = cornerRadius;
  ringThickness_ = ringThickness;
  MarkDirty();
}

void Image::SetOutline(Color c, float width) {
  if (outlineColor_ == c && outlineWidth_ == width) return;
  outlineColor_ = c;
  outlineWidth_ = width;
  MarkDirty();
}

void FillImage::SetFill(float amount) {
  // NaN becomes 0 here; stored, it would never equal itself and each call would look like a
  // change.
  float clamped = std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
  if (fill_ == clamped) return;
  fill_ = clamped;
  MarkDirty();
}

void FillImage::SetFillMethod(FillMethod m, float startAngle, bool clockwise) {
  // Arguments left out take their defaults, so changing just the method also resets the angle to
  // 90 and the direction to clockwise.
  if (method_ == m && startAngle_ == startAngle && clockwise_ == clockwise) return;
  method_ = m;
  startAngle_ = startAngle;
  clockwise_ = clockwise;
  MarkDirty();
}

}  // namespace keldrim
