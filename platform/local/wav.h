#pragma once
// WAV bodies (RIFF/WAVE): the device voice answers a speech request with one, and the
// speech decoder plays it beside MPEG. Samples are 16-bit PCM or 32-bit IEEE float, mono
// or stereo, at any rate.
#include <cstdint>
#include <span>
#include <string>

#include "platform/services/audio.h"

namespace keldrim {

// True when the bytes start like a RIFF/WAVE file (nothing more is checked).
bool LooksLikeWav(std::span<const std::uint8_t> bytes);
// A 16-bit PCM WAV file of interleaved `samples`.
std::string EncodeWav(std::span<const std::int16_t> samples, int rate, int channels);
// The clip in a WAV body at the mixer's format; null (with a warning) when the bytes are
// not a WAV file this reads, or hold less than kMinClipSeconds. Longer than
// kMaxWavSeconds is cut there.
inline constexpr double kMaxWavSeconds = 60.0;
ClipPtr DecodeWav(std::span<const std::uint8_t> bytes);

}  // namespace keldrim
