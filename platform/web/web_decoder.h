#pragma once
// The speech decoder of the page: the desktop's WAV-or-MPEG decoder, with a console line
// per answer saying what it decoded and how long that took (a browser's developer tools
// and the browser tests read it; the time is the main thread's, so it is a frame's cost).
#include <span>

#include "platform/services/audio.h"

namespace keldrim::web {

class LoggedDecoder final : public AudioDecoder {
 public:
  explicit LoggedDecoder(AudioDecoder& inner) : inner_(inner) {}
  ClipPtr DecodeMpeg(std::span<const std::uint8_t> bytes) override;

 private:
  AudioDecoder& inner_;
};

}  // namespace keldrim::web
