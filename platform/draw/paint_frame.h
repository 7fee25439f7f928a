#pragma once
// An element's local space as the painter draws it: origin at its lower-left corner on
// the canvas, axes turned by its world rotation.
#include <cmath>
#include <numbers>

#include "platform/runtime/element.h"

namespace keldrim {

struct PaintFrame {
  Vec2 origin;  // canvas
  float cosA = 1, sinA = 0, degrees = 0;
  Vec2 ToCanvas(Vec2 local) const {
    return {origin.x + local.x * cosA - local.y * sinA, origin.y + local.x * sinA + local.y * cosA};
  }
};

inline PaintFrame FrameOf(const Element& e) {
  Vec2 corners[4];
  e.WorldCorners(corners);
  PaintFrame f;
  f.origin = corners[0];
  f.degrees = e.WorldRotation();
  float rad = f.degrees * std::numbers::pi_v<float> / 180;
  f.cosA = std::cos(rad);
  f.sinA = std::sin(rad);
  return f;
}

}  // namespace keldrim
