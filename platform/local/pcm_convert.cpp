/*
 * Converts decoded samples to the mixer's rate and channel count by linear interpolation; the
 * frame count is worked out first, so the output grows once.
 */
#include "platform/local/pcm_convert.h"

#include <algorithm>
#include <cmath>

#include "platform/services/audio.h"

namespace keldrim {

std::size_t FramesAtMixerRate(long rate, std::size_t inFrames) {
  if (inFrames == 0 || rate <= 0) return 0;
  if (rate == AudioClip::kRate) return inFrames;
  const double step = static_cast<double>(rate) / AudioClip::kRate;
  // The last output position must not pass the last input frame: 3 frames at 22050 give step 0.5
  // and floor(2 / 0.5) + 1 = 5 frames, at positions 0, 0.5, 1, 1.5 and 2.
  return static_cast<std::size_t>(std::floor(static_cast<double>(inFrames - 1) / step)) + 1;
}

void AppendAtMixerRate(const float* in, std::size_t inFrames, long rate, int channels,
                       std::vector<float>& out) {
  const std::size_t outFrames = FramesAtMixerRate(rate, inFrames);
  if (outFrames == 0 || (channels != 1 && channels != 2)) return;
  const auto ch = static_cast<std::size_t>(channels);
  const std::size_t right = ch - 1;  // mono: both channels read the one sample
  std::size_t offset = out.size();
  // This may move the buffer, so `in` must not point into `out`.
  out.resize(offset + outFrames * 2);
  float* dst = out.data() + offset;
  if (rate == AudioClip::kRate) {
    for (std::size_t f = 0; f < inFrames; ++f) {
      dst[2 * f] = in[f * ch];
      dst[2 * f + 1] = in[f * ch + right];
    }
    return;
  }
  const double step = static_cast<double>(rate) / AudioClip::kRate;
  for (std::size_t i = 0; i < outFrames; ++i) {
    double pos = static_cast<double>(i) * step;
    auto a = static_cast<std::size_t>(pos);
    // The last input frame has no next one, so b stays on it.
    std::size_t b = std::min(a + 1, inFrames - 1);
    auto t = static_cast<float>(pos - static_cast<double>(a));
    float l0 = in[a * ch];
    float r0 = in[a * ch + right];
    dst[2 * i] = l0 + (in[b * ch] - l0) * t;
    dst[2 * i + 1] = r0 + (in[b * ch + right] - r0) * t;
  }
}

}  // namespace keldrim
