#include "platform/draw/night_color.h"

#include <cmath>

namespace keldrim {
namespace {

// Surfaces (the body, keys, panels, screens) lie below kSurfaceTop and stay dim, with
// enough steps between them to keep their shapes; what is drawn to be read (legends,
// text, lit segments and lamps) lies above kTextBottom and comes out near full red. Pure
// red at full level is still dim light (a fifth of white's luminance), and the step
// between the two keeps text at a contrast ratio of 4.5 or more on any surface.
constexpr int kSurfaceTop = 92;
constexpr int kTextBottom = 104;
constexpr double kSurfaceRed = 36;  // at kSurfaceTop
constexpr double kTextRed = 245;    // at kTextBottom

}  // namespace

std::uint8_t NightRed(int brightness) {
  const double b = brightness;
  double red;
  if (b <= kSurfaceTop)
    red = kSurfaceRed * b / kSurfaceTop;
  else if (b < kTextBottom)
    red = kSurfaceRed + (kTextRed - kSurfaceRed) * (b - kSurfaceTop) / (kTextBottom - kSurfaceTop);
  else
    red = kTextRed + (255 - kTextRed) * (b - kTextBottom) / (255 - kTextBottom);
  return static_cast<std::uint8_t>(std::lround(red));
}

}  // namespace keldrim
