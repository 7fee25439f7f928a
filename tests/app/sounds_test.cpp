// The synthesised panel sounds: audible, of their length, click-free and moving the way
// each is meant to (a rising sweep, a two-tone chirp, a falling tone).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "app/sounds.h"

namespace keldrim::test {
namespace {

// Zero crossings per second of the left channel over [from, to) (fractions of the clip):
// a stand-in for the pitch.
double CrossingRate(const AudioClip& clip, double from, double to) {
  const std::size_t n = clip.Frames();
  const auto a = static_cast<std::size_t>(from * static_cast<double>(n));
  const auto b = static_cast<std::size_t>(to * static_cast<double>(n));
  int crossings = 0;
  for (std::size_t i = a + 1; i < b; ++i) {
    float prev = clip.samples[2 * (i - 1)], cur = clip.samples[2 * i];
    if ((prev < 0) != (cur < 0)) ++crossings;
  }
  return crossings / (static_cast<double>(b - a) / AudioClip::kRate);
}

double Rms(const AudioClip& clip) {
  double sum = 0;
  for (float s : clip.samples) sum += static_cast<double>(s) * s;
  return std::sqrt(sum / static_cast<double>(clip.samples.size()));
}

struct Case {
  const char* name;
  std::function<ClipPtr()> make;
  double seconds;
  int direction;  // +1 rising, -1 falling
};

TEST(PanelSounds, AreAudibleTimedAndClickFree) {
  const Case cases[] = {
      {"plates opening", SynthPlatesOpening, kPlatesOpeningSeconds, +1},
      {"power on", SynthPowerOn, kPowerOnSeconds, +1},
      {"power off", SynthPowerOff, kPowerOffSeconds, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipPtr clip = c.make();
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->samples.size() % AudioClip::kChannels, 0u);
    EXPECT_NEAR(clip->Seconds(), c.seconds, 0.002);
    EXPECT_GT(clip->Seconds(), kMinClipSeconds);
    EXPECT_GT(Rms(*clip), 0.05);
    float peak = 0;
    for (float s : clip->samples) peak = std::max(peak, std::fabs(s));
    EXPECT_LE(peak, 1.0f);
    // Fades at both ends: the first and last frames are (almost) silent.
    for (std::size_t ch = 0; ch < 2; ++ch) {
      EXPECT_LT(std::fabs(clip->samples[ch]), 0.01f);
      EXPECT_LT(std::fabs(clip->samples[clip->samples.size() - 2 + ch]), 0.01f);
    }
    // No jump between neighbouring samples larger than a loud tone at its highest pitch
    // would make: a click would.
    float maxStep = 0;
    for (std::size_t i = 2; i < clip->samples.size(); ++i)
      maxStep = std::max(maxStep, std::fabs(clip->samples[i] - clip->samples[i - 2]));
    EXPECT_LT(maxStep, 0.25f);

    const double early = CrossingRate(*clip, 0.05, 0.4);
    const double late = CrossingRate(*clip, 0.6, 0.95);
    if (c.direction > 0)
      EXPECT_GT(late, early * 1.3);
    else
      EXPECT_LT(late, early / 1.3);
  }
}

}  // namespace
}  // namespace keldrim::test
