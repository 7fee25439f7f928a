#include "app/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace keldrim {
namespace {

constexpr double kRate = AudioClip::kRate;
constexpr double kFadeSeconds = 0.008;

std::size_t FramesFor(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kRate));
}

// A tone whose frequency moves from f0 to f1 exponentially, written phase-continuously
// into `out` from frame `first`, with its own fade in and out.
void AddSweep(std::vector<float>& out, std::size_t first, double seconds, double f0, double f1,
              double amplitude) {
  const std::size_t n = FramesFor(seconds);
  const std::size_t fade = std::min(FramesFor(kFadeSeconds), n / 2);
  double phase = 0;
  for (std::size_t i = 0; i < n && first + i < out.size(); ++i) {
    double t = static_cast<double>(i) / static_cast<double>(n);
    double f = f0 * std::pow(f1 / f0, t);
    phase += 2 * std::numbers::pi * f / kRate;
    double env = 1;
    if (i < fade) env = static_cast<double>(i) / static_cast<double>(fade);
    if (n - 1 - i < fade) env = std::min(env, static_cast<double>(n - 1 - i) / fade);
    // A touch of the second harmonic makes it sound like a panel buzzer, not a test tone.
    double v = std::sin(phase) + 0.25 * std::sin(2 * phase);
    out[first + i] += static_cast<float>(amplitude * env * v);
  }
}

// Mono to interleaved stereo, `pan` from -1 (left) to 1 (right) along the clip.
ClipPtr ToStereo(const std::vector<float>& mono, float panFrom, float panTo) {
  auto clip = std::make_shared<AudioClip>();
  clip->samples.resize(mono.size() * AudioClip::kChannels);
  const std::size_t n = mono.size();
  for (std::size_t i = 0; i < n; ++i) {
    float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.f;
    float pan = panFrom + (panTo - panFrom) * t;
    float angle = (pan + 1) * static_cast<float>(std::numbers::pi) / 4;
    clip->samples[2 * i] = mono[i] * std::cos(angle) * std::numbers::sqrt2_v<float>;
    clip->samples[2 * i + 1] = mono[i] * std::sin(angle) * std::numbers::sqrt2_v<float>;
  }
  return clip;
}

}  // namespace

ClipPtr SynthPlatesOpening() {
  std::vector<float> mono(FramesFor(kPlatesOpeningSeconds));
  AddSweep(mono, 0, kPlatesOpeningSeconds, 140, 720, 0.32);
  // Filtered noise under the sweep: the plates scraping along their rails.
  std::uint32_t state = 0x9e3779b9u;
  float lowpass = 0;
  const std::size_t n = mono.size();
  const std::size_t fade = FramesFor(kFadeSeconds * 4);
  for (std::size_t i = 0; i < n; ++i) {
    state = state * 1664525u + 1013904223u;
    float white = static_cast<float>(state >> 8) / static_cast<float>(1u << 24) * 2 - 1;
    lowpass += 0.12f * (white - lowpass);
    float t = static_cast<float>(i) / static_cast<float>(n);
    float env = std::sin(static_cast<float>(std::numbers::pi) * t);  // swells and dies away
    if (i < fade) env *= static_cast<float>(i) / static_cast<float>(fade);
    if (n - 1 - i < fade) env *= static_cast<float>(n - 1 - i) / static_cast<float>(fade);
    mono[i] += 0.22f * env * lowpass;
  }
  return ToStereo(mono, -0.35f, 0.35f);
}

ClipPtr SynthPowerOn() {
  std::vector<float> mono(FramesFor(kPowerOnSeconds));
  AddSweep(mono, 0, 0.14, 860, 900, 0.35);
  AddSweep(mono, FramesFor(0.15), 0.15, 1290, 1350, 0.35);
  return ToStereo(mono, 0, 0);
}

ClipPtr SynthPowerOff() {
  std::vector<float> mono(FramesFor(kPowerOffSeconds));
  AddSweep(mono, 0, kPowerOffSeconds, 1000, 220, 0.38);
  return ToStereo(mono, 0, 0);
}

}  // namespace keldrim
