#pragma once
// Canvas geometry: units are canvas pixels, origin bottom-left, y up. Colours are plain
// values that the service interfaces use too (platform/services/color.h).
#include <cmath>

#include "platform/services/color.h"

namespace keldrim {

struct Vec2 {
  float x = 0;
  float y = 0;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vec2&) const = default;
};

// An element's rectangle in its parent's space: the lower-left corner relative to the
// parent's lower-left corner, the size, a pivot (fraction of the size) that is the
// element's position and its centre of rotation, and a rotation in degrees
// counter-clockwise about the pivot.
struct RectTransform {
  float x = 0, y = 0, w = 0, h = 0;
  Vec2 pivot{0.5f, 0.5f};
  float rotation = 0;
};

}  // namespace keldrim
