/*
 * Passes each call straight to the wrapped decoder and hands its clip back unchanged, adding one
 * log line about the outcome.
 */
#include "platform/web/web_decoder.h"

#include <chrono>
#include <cstdio>
#include <string>

#include "platform/local/wav.h"
#include "platform/services/log.h"

namespace keldrim::web {

ClipPtr LoggedDecoder::DecodeMpeg(std::span<const std::uint8_t> bytes) {
  const auto start = std::chrono::steady_clock::now();
  ClipPtr clip = inner_.DecodeMpeg(bytes);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  // Judged for the log line alone, after the time was taken: whatever does not look like WAV is
  // called MP3, even bytes that decode to nothing.
  const char* kind = LooksLikeWav(bytes) ? "WAV" : "MP3";
  char line[160];
  if (clip) {
    std::snprintf(line, sizeof line,
                  "speech: %s of %zu bytes decoded to %.2f s of sound in %.1f ms", kind,
                  bytes.size(), static_cast<double>(clip->Frames()) / AudioClip::kRate, ms);
  } else {
    std::snprintf(line, sizeof line, "speech: %s of %zu bytes gave no sound", kind, bytes.size());
  }
  Log::Info(line);
  return clip;
}

}  // namespace keldrim::web
