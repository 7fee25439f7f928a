#pragma once
// The screen as world space: window pixels, origin bottom-left, y up. The panel's canvas is
// drawn as a screen overlay, scaled uniformly onto the window (letterboxed), so a canvas
// point maps to the screen by one scale and an offset. The backend sets them whenever the
// window's size changes; until then canvas and screen coincide.
#include "platform/runtime/geometry.h"

namespace keldrim {

struct ScreenMapping {
  float scale = 1;  // window pixels per canvas unit
  Vec2 origin;      // the canvas's (0, 0) on the screen
  Vec2 CanvasToScreen(Vec2 canvas) const { return origin + canvas * scale; }
  Vec2 ScreenToCanvas(Vec2 screen) const {
    return {(screen.x - origin.x) / scale, (screen.y - origin.y) / scale};
  }
  bool Valid() const { return scale > 0 && std::isfinite(scale); }
};

}  // namespace keldrim
