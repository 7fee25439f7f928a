/*
 * Gives audio tests numbers to compare: loudness and peak over a range, where sound begins and
 * ends, and how far an output strays from a clip. Positions are passed in frames and multiplied by
 * kCh to reach samples, so an onset noted in frames can be handed straight to these functions.
 * Frames past the end of the buffer are clipped off or count as silence.
 */
#pragma once
// Level measures over interleaved stereo float PCM, by frame range.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "platform/services/audio.h"

namespace keldrim::test {

inline constexpr std::size_t kCh = AudioClip::kChannels;

inline std::size_t FrameCount(const std::vector<float>& pcm) { return pcm.size() / kCh; }

inline double Rms(const std::vector<float>& pcm, std::size_t from, std::size_t to) {
  to = std::min(to, FrameCount(pcm));
  // An empty range returns 0 here, before the division by its sample count.
  if (from >= to) return 0;
  double sum = 0;
  for (std::size_t i = from * kCh; i < to * kCh; ++i) sum += double(pcm[i]) * pcm[i];
  return std::sqrt(sum / double((to - from) * kCh));
}

inline float Peak(const std::vector<float>& pcm, std::size_t from, std::size_t to) {
  to = std::min(to, FrameCount(pcm));
  float peak = 0;
  for (std::size_t i = from * kCh; i < to * kCh; ++i) peak = std::max(peak, std::fabs(pcm[i]));
  return peak;
}

// First and one-past-last frame holding a sample above `threshold`; empty when none.
struct Sounding {
  std::size_t first = 0;
  std::size_t end = 0;
  bool Empty() const { return end <= first; }
  std::size_t Frames() const { return Empty() ? 0 : end - first; }
  double Seconds() const { return double(Frames()) / AudioClip::kRate; }
};

inline Sounding FindSounding(const std::vector<float>& pcm, float threshold) {
  Sounding s;
  bool any = false;
  for (std::size_t f = 0; f < FrameCount(pcm); ++f) {
    if (std::fabs(pcm[f * kCh]) > threshold || std::fabs(pcm[f * kCh + 1]) > threshold) {
      if (!any) s.first = f;
      any = true;
      // The end moves with each loud frame, so pauses inside a word count as sounding: loud frames
      // 3 and 9 give first 3, end 10 and 7 frames.
      s.end = f + 1;
    }
  }
  return s;
}

// Largest difference between `pcm` from frame `at` and `clip` scaled by `gain`.
inline float MaxDeviation(const std::vector<float>& pcm, std::size_t at, const AudioClip& clip,
                          float gain) {
  float worst = 0;
  for (std::size_t i = 0; i < clip.samples.size(); ++i) {
    const std::size_t j = at * kCh + i;
    const float got = j < pcm.size() ? pcm[j] : 0.0f;
    worst = std::max(worst, std::fabs(got - gain * clip.samples[i]));
  }
  return worst;
}

}  // namespace keldrim::test
