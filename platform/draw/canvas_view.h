#pragma once
// Maps the fixed canvas (origin bottom-left, y up) onto the renderer's output pixels
// (origin top-left, y down), scaled uniformly and letterboxed, and window points (what
// SDL reports for the mouse; fewer than pixels on high-DPI screens) onto both.
#include "platform/runtime/geometry.h"
#include "platform/runtime/screen_mapping.h"

namespace keldrim {

class CanvasView {
 public:
  CanvasView(float canvasWidth, float canvasHeight)
      : canvasW_(canvasWidth), canvasH_(canvasHeight) {}

  // Window size in points and renderer output size in pixels.
  void Update(int windowW, int windowH, int outputW, int outputH);
  // Output pixels at the top and bottom kept free of the canvas (banners over the app
  // take them); the canvas fits between them. Takes effect at the next Update.
  void SetInsets(int top, int bottom) {
    insetTop_ = top > 0 ? top : 0;
    insetBottom_ = bottom > 0 ? bottom : 0;
  }

  float Scale() const { return scale_; }  // output pixels per canvas unit
  float OffsetX() const { return offsetX_; }
  float OffsetY() const { return offsetY_; }
  int OutputWidth() const { return outputW_; }
  int OutputHeight() const { return outputH_; }
  float CanvasWidth() const { return canvasW_; }
  float CanvasHeight() const { return canvasH_; }

  Vec2 CanvasToPixel(Vec2 canvas) const;
  Vec2 PixelToCanvas(Vec2 pixel) const;
  Vec2 CanvasToWindow(Vec2 canvas) const;
  Vec2 WindowToCanvas(Vec2 window) const;
  // The canvas on the screen as world space sees it: window points, origin bottom-left.
  ScreenMapping Screen() const;

 private:
  float canvasW_, canvasH_;
  int outputW_ = 1, outputH_ = 1;
  float scale_ = 1, offsetX_ = 0, offsetY_ = 0;
  float pixelsPerPointX_ = 1, pixelsPerPointY_ = 1;
  int insetTop_ = 0, insetBottom_ = 0;
};

}  // namespace keldrim
