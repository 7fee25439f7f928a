#pragma once
// Decodes MPEG audio bodies (speech responses) held in memory with libmpg123's feed
// interface, and converts them to the mixer's format: 44100 Hz, stereo, float.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/services/audio.h"

namespace keldrim {

class Mpg123Decoder final : public AudioDecoder {
 public:
  // Longer bodies are cut here: a speech clip is a few seconds at most.
  static constexpr double kMaxClipSeconds = 60.0;

  Mpg123Decoder();
  ~Mpg123Decoder() override;
  Mpg123Decoder(const Mpg123Decoder&) = delete;
  Mpg123Decoder& operator=(const Mpg123Decoder&) = delete;

  // Null when the bytes hold no MPEG audio, or less than kMinClipSeconds of it.
  ClipPtr DecodeMpeg(std::span<const std::uint8_t> bytes) override;
};

}  // namespace keldrim
