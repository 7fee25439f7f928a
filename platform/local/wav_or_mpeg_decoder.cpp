/*
 * Chooses by the first 12 bytes alone, so a damaged WAV body is not retried as MPEG.
 */
#include "platform/local/wav_or_mpeg_decoder.h"

#include "platform/local/wav.h"

namespace keldrim {

ClipPtr WavOrMpegDecoder::DecodeMpeg(std::span<const std::uint8_t> bytes) {
  if (LooksLikeWav(bytes)) return DecodeWav(bytes);
  return mpeg_ ? mpeg_->DecodeMpeg(bytes) : nullptr;
}

}  // namespace keldrim
