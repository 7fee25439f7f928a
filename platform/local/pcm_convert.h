#pragma once
// Decoded PCM into the mixer's format (44100 Hz, stereo, float): resampled linearly,
// mono doubled onto both channels. Shared by every decoder of speech bodies.
#include <cstddef>
#include <vector>

namespace keldrim {

// Frames that `inFrames` frames at `rate` become at the mixer's rate.
std::size_t FramesAtMixerRate(long rate, std::size_t inFrames);
// Appends `inFrames` interleaved frames of `channels` (1 or 2) samples at `rate` to `out`.
void AppendAtMixerRate(const float* in, std::size_t inFrames, long rate, int channels,
                       std::vector<float>& out);

}  // namespace keldrim
