#pragma once
// Canvas geometry: units are canvas pixels, origin bottom-left, y up.
#include <cmath>

namespace keldrim {

struct Vec2 {
  float x = 0;
  float y = 0;
  Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  bool operator==(const Vec2&) const = default;
};

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }
  static constexpr Color Yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
  static constexpr Color Blue() { return {0, 0, 1, 1}; }
  static constexpr Color Green() { return {0, 1, 0, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Rgb(int r, int g, int b, float a = 1) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a};
  }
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
