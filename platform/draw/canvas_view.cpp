/*
 * Computes one uniform scale and offset that fit the canvas into the output, and converts points
 * with them. Update has to run first and after every size or inset change, since the conversions
 * use only what it stored.
 */
#include "platform/draw/canvas_view.h"

#include <algorithm>

namespace keldrim {

void CanvasView::Update(int windowW, int windowH, int outputW, int outputH) {
  outputW_ = std::max(outputW, 1);
  outputH_ = std::max(outputH, 1);
  // A window without size gets a ratio of 1, which keeps the later divisions valid.
  pixelsPerPointX_ = windowW > 0 ? static_cast<float>(outputW_) / windowW : 1;
  pixelsPerPointY_ = windowH > 0 ? static_cast<float>(outputH_) / windowH : 1;
  // Each inset takes at most a quarter of the output: the canvas stays usable.
  const int top = std::min(insetTop_, outputH_ / 4), bottom = std::min(insetBottom_, outputH_ / 4);
  const float height = static_cast<float>(outputH_ - top - bottom);
  // The tighter axis decides. A 100 by 200 canvas in a 400 by 400 output gets min(4, 2) = 2 and a
  // left offset of 100.
  scale_ = std::min(outputW_ / canvasW_, height / canvasH_);
  offsetX_ = (outputW_ - canvasW_ * scale_) / 2;
  offsetY_ = static_cast<float>(top) + (height - canvasH_ * scale_) / 2;
}

Vec2 CanvasView::CanvasToPixel(Vec2 c) const {
  // Subtracting from the canvas height turns y up into y down.
  return {offsetX_ + c.x * scale_, offsetY_ + (canvasH_ - c.y) * scale_};
}

Vec2 CanvasView::PixelToCanvas(Vec2 p) const {
  return {(p.x - offsetX_) / scale_, canvasH_ - (p.y - offsetY_) / scale_};
}

Vec2 CanvasView::CanvasToWindow(Vec2 c) const {
  Vec2 p = CanvasToPixel(c);
  return {p.x / pixelsPerPointX_, p.y / pixelsPerPointY_};
}

Vec2 CanvasView::WindowToCanvas(Vec2 w) const {
  return PixelToCanvas({w.x * pixelsPerPointX_, w.y * pixelsPerPointY_});
}

ScreenMapping CanvasView::Screen() const {
  // The canvas's lower-left corner sits offsetY_ pixels above the output's bottom edge.
  const float bottomGap = static_cast<float>(outputH_) - offsetY_ - canvasH_ * scale_;
  ScreenMapping m;
  m.scale = scale_ / pixelsPerPointX_;
  m.origin = {offsetX_ / pixelsPerPointX_, bottomGap / pixelsPerPointY_};
  return m;
}

}  // namespace keldrim
