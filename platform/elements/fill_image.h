#pragma once
#include "platform/elements/image.h"

namespace keldrim {

enum class FillMethod { Horizontal, Vertical, Radial360 };

// An image drawn only up to its fill amount (0..1, clamped). Horizontal fills grow from
// the left, vertical from the bottom; radial fills sweep from `startAngle` (degrees,
// 0 = right, 90 = top), clockwise unless told otherwise.
class FillImage : public Image {
 public:
  using Image::Image;
  ElementKind Kind() const override { return ElementKind::FillImage; }
  float Fill() const { return fill_; }
  void SetFill(float amount);  // clamped to 0..1; NaN counts as 0
  FillMethod Method() const { return method_; }
  float StartAngle() const { return startAngle_; }
  bool Clockwise() const { return clockwise_; }
  void SetFillMethod(FillMethod m, float startAngle = 90, bool clockwise = true);

 private:
  float fill_ = 1;
  FillMethod method_ = FillMethod::Horizontal;
  float startAngle_ = 90;
  bool clockwise_ = true;
};

}  // namespace keldrim
