#pragma once
// The night panel's colours: each day colour turned into dim red on black by its
// brightness, so blue and green parts stay as legible as white ones.
#include <algorithm>
#include <cstdint>

namespace keldrim {

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb8&) const = default;
};

// Mostly the strongest channel, a little of the luma: pure blue and green stay readable,
// and parts that differ only in hue keep some difference. Inline: the tint runs it on
// every pixel it turns.
inline int NightBrightness(int r, int g, int b) {
  const int strongest = std::max({r, g, b});
  const int luma = (r * 77 + g * 150 + b * 29) >> 8;
  return (strongest * 3 + luma) / 4;
}

// The red level of a brightness (0..255).
std::uint8_t NightRed(int brightness);

// The night colour of one day colour.
inline Rgb8 NightColor(Rgb8 day) { return {NightRed(NightBrightness(day.r, day.g, day.b)), 0, 0}; }

}  // namespace keldrim
