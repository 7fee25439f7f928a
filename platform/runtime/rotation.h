#pragma once
// Rotations of element transforms. Elements lie flat on the canvas, so only the part of a
// rotation about the screen axis (0, 0, 1), which points from the viewer into the screen,
// is drawn; a positive angle about it turns an element counter-clockwise as seen.
#include <cmath>
#include <numbers>

namespace keldrim {

struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool operator==(const Vec3&) const = default;
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;

  // `degrees` about `axis` (normalised here; a zero axis gives no rotation).
  static Quaternion AngleAxis(float degrees, Vec3 axis) {
    double n =
        std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y + double(axis.z) * axis.z);
    if (!(n > 0)) return {};
    double half = degrees * std::numbers::pi / 360.0;
    double s = std::sin(half) / n;
    return {float(axis.x * s), float(axis.y * s), float(axis.z * s), float(std::cos(half))};
  }
  // Euler angles in degrees, applied about z, then x, then y.
  static Quaternion Euler(float xDeg, float yDeg, float zDeg) {
    return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
  }
  Quaternion operator*(const Quaternion& o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // The twist about the screen axis, in degrees within (-180, 180].
  float ScreenAngle() const {
    double a = 2 * std::atan2(double(z), double(w)) * 180.0 / std::numbers::pi;
    if (a > 180) a -= 360;
    if (a <= -180) a += 360;
    return float(a);
  }
};

}  // namespace keldrim
