/*
 * Shows how long the current recording has run and how loud its newest input is. Tick asks the
 * recording callback for the state, notes the real time when it turns on, and while it stays on
 * fills the label and the level bar. RecordedTime and InputLevel are free functions that keep no
 * state, so they can be tested without a scene.
 */
#include "widgets/recording_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

#include "platform/runtime/runtime.h"

namespace keldrim {

std::string RecordedTime(int seconds) {
  seconds = std::max(seconds, 0);
  char text[32];
  if (seconds < 3600)
    std::snprintf(text, sizeof text, "%02d:%02d", seconds / 60, seconds % 60);
  else
    std::snprintf(text, sizeof text, "%d:%02d:%02d", seconds / 3600 % 1000, seconds / 60 % 60,
                  seconds % 60);
  return text;
}

float InputLevel(const CaptureRing& ring) {
  constexpr std::size_t kFrames = 2205;  // 50 ms at 44100 Hz
  const std::uint64_t written = ring.Written();
  // Starts at the later of the ring's own bound and 50 ms back; the comparison keeps the unsigned
  // subtraction from wrapping early in a capture.
  const std::uint64_t from = std::max(ring.Held(), written > kFrames ? written - kFrames : 0);
  if (written <= from) return 0;
  std::vector<float> samples(static_cast<std::size_t>(written - from));
  ring.CopyOut(from, samples.data(), samples.size());
  float peak = 0;
  // Samples that are not finite count as silence, so one NaN cannot spoil the peak.
  for (float v : samples) peak = std::max(peak, std::isfinite(v) ? std::fabs(v) : 0.0f);
  if (peak <= 0) return 0;
  // The scale spans 60 dB: a peak of 0.1 is -20 dB and gives 2/3, and 0.001 or less gives 0.
  const float db = 20 * std::log10(std::min(peak, 1.0f));
  return std::clamp(1 + db / 60, 0.0f, 1.0f);
}

RecordingMeter::RecordingMeter(std::function<bool()> recording, RingReader ring, Element& panel,
                               Label& time, FillImage& level)
    : recording_(std::move(recording)),
      ring_(std::move(ring)),
      panel_(panel),
      time_(time),
      level_(level) {}

void RecordingMeter::Tick() {
  const bool on = recording_();
  // Only the change from off to on sets the start, so each recording counts from zero.
  if (on && !wasOn_) began_ = GetRuntime().Time().realTime;
  wasOn_ = on;
  panel_.SetShown(on);
  if (!on) return;
  const int whole = static_cast<int>(GetRuntime().Time().realTime - began_);
  timeText_.Show(time_, whole, [whole] { return RecordedTime(whole); });
  // Holding the shared pointer keeps the ring alive while it is read; without a ring the level is
  // 0.
  const std::shared_ptr<const CaptureRing> ring = ring_();
  const float level = ring ? InputLevel(*ring) : 0;
  const float stepped = std::round(level * kLevelSteps) / kLevelSteps;
  if (stepped != level_.Fill()) level_.SetFill(stepped);
}

}  // namespace keldrim
