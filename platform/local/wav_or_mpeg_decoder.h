#pragma once
// The speech decoder: a body in WAV form (the device voice's answer) is read here, every
// other body goes to the MPEG decoder. The receiver's speech steps stay as they are.
#include "platform/services/audio.h"

namespace keldrim {

class WavOrMpegDecoder final : public AudioDecoder {
 public:
  // `mpeg` may be null: then only WAV bodies sound.
  explicit WavOrMpegDecoder(AudioDecoder* mpeg) : mpeg_(mpeg) {}
  ClipPtr DecodeMpeg(std::span<const std::uint8_t> bytes) override;

 private:
  AudioDecoder* mpeg_;
};

}  // namespace keldrim
