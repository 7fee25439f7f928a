/*
 * Decodes a whole MPEG body in one call, with a libmpg123 handle that lives only for that call.
 * The body is fed at once and read back in blocks; each format the library announces opens a new
 * Segment, and the blocks that follow are added to it as floats. At the end the segments are
 * converted one after another to the mixer's rate and joined in one clip. The library itself is
 * initialised once per process, before any handle is made.
 */
#include "platform/mpg123/mpg123_decoder.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/local/pcm_convert.h"
#include "platform/services/log.h"

namespace keldrim {
namespace {

// Runs on every way out of DecodeMpeg, so the early returns need no cleanup of their own.
struct HandleDeleter {
  void operator()(mpg123_handle* h) const {
    mpg123_close(h);
    mpg123_delete(h);
  }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

// Samples of one stretch of the stream with a fixed format, at its own rate.
struct Segment {
  long rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, `channels` per frame
};

// The result of the one attempt is kept: after a failure there is no second try, and each
// DecodeMpeg call gives null.
bool InitLibrary() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = mpg123_init() == MPG123_OK; });
  return ok;
}

// Accepts every rate the library knows, mono or stereo, in `encoding` only.
bool AllowFormats(mpg123_handle* h, int encoding) {
  // Clears the library's default formats first, so that it cannot choose an encoding other than
  // the one the caller reads the buffer as.
  if (mpg123_format_none(h) != MPG123_OK) return false;
  const long* rates = nullptr;
  std::size_t count = 0;
  mpg123_rates(&rates, &count);
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) {
    any |= mpg123_format(h, rates[i], MPG123_MONO | MPG123_STEREO, encoding) == MPG123_OK;
  }
  return any;
}

// Decoded floats can go slightly beyond full scale, so 1.02 becomes 1; a value that is not finite
// becomes silence.
float Sanitize(float v) { return std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f; }

// Divides by the channel count, so it must not get a default Segment; DecodeMpeg adds only
// segments with 1 or 2 channels.
std::size_t ConvertedFrames(const Segment& s) {
  return FramesAtMixerRate(s.rate, s.samples.size() / static_cast<std::size_t>(s.channels));
}

}  // namespace

Mpg123Decoder::Mpg123Decoder() {
  if (!InitLibrary()) Log::Warning("audio: libmpg123 failed to initialise; speech stays silent");
}

Mpg123Decoder::~Mpg123Decoder() = default;

ClipPtr Mpg123Decoder::DecodeMpeg(std::span<const std::uint8_t> bytes) {
  if (bytes.empty() || !InitLibrary()) return nullptr;
  int err = MPG123_OK;
  Handle handle(mpg123_new(nullptr, &err));
  if (!handle) {
    Log::Warning(std::string("audio: cannot create an MPEG decoder: ") +
                 mpg123_plain_strerror(err) + "; no sound");
    return nullptr;
  }
  mpg123_handle* h = handle.get();
  // ADD_FLAGS, not FLAGS: replacing the flags would drop gapless trimming.
  mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Float is tried first; 16-bit is for a library built without float output. The choice also
  // decides how the buffer is read below.
  int encoding = MPG123_ENC_FLOAT_32;
  if (!AllowFormats(h, encoding)) {
    encoding = MPG123_ENC_SIGNED_16;
    if (!AllowFormats(h, encoding)) {
      Log::Warning("audio: the MPEG decoder offers no usable output format; no sound");
      return nullptr;
    }
  }
  // The whole body goes in here and nothing is fed later, which is why a request for more input
  // ends the loop.
  if (mpg123_open_feed(h) != MPG123_OK || mpg123_feed(h, bytes.data(), bytes.size()) != MPG123_OK) {
    Log::Warning(std::string("audio: cannot feed the MPEG decoder: ") + mpg123_strerror(h) +
                 "; no sound");
    return nullptr;
  }

  std::vector<Segment> segments;
  std::size_t nativeBudget = 0;  // frames still allowed in the current segment
  bool cut = false;
  std::vector<unsigned char> buffer(64 * 1024);
  for (;;) {
    std::size_t done = 0;
    int rc = mpg123_read(h, buffer.data(), buffer.size(), &done);
    if (rc == MPG123_NEW_FORMAT) {
      long rate = 0;
      int channels = 0;
      int enc = 0;
      mpg123_getformat(h, &rate, &channels, &enc);
      // An unusable format ends the reading, but the segments decoded before it still make the
      // clip.
      if (rate <= 0 || (channels != 1 && channels != 2) || enc != encoding) break;
      segments.push_back(Segment{rate, channels, {}});
      // The limit covers the whole body, while the budget counts frames at the new segment's rate.
      // After 20 seconds at 48000 Hz, a segment at 24000 Hz may hold (60 - 20) * 24000 = 960000
      // frames.
      double used = 0;
      for (const Segment& s : segments) {
        used += static_cast<double>(s.samples.size()) / s.channels / static_cast<double>(s.rate);
      }
      nativeBudget = static_cast<std::size_t>(std::max(0.0, kMaxClipSeconds - used) *
                                              static_cast<double>(rate));
      // The stream's length as far as the headers tell; saves regrowing the buffer.
      if (off_t length = mpg123_length(h); length > 0 && segments.size() == 1) {
        auto guessCap = static_cast<std::size_t>(10 * rate);  // a guess, not a promise
        // The smallest of the three wins, so a header that claims hours reserves at most 10
        // seconds, 441000 frames at 44100 Hz.
        auto expected = std::min({static_cast<std::size_t>(length), nativeBudget, guessCap});
        segments.back().samples.reserve(expected * static_cast<std::size_t>(channels));
      }
    }
    // Comes before the check of rc, because the last read can bring samples together with its end
    // code.
    if (done > 0 && !segments.empty()) {
      Segment& s = segments.back();
      // Bytes to frames: a full buffer of 65536 bytes in stereo float is 65536 / 4 / 2 = 8192
      // frames.
      std::size_t frames = done / (encoding == MPG123_ENC_FLOAT_32 ? sizeof(float) : 2) /
                           static_cast<std::size_t>(s.channels);
      // A body that ends exactly at the limit is not cut: the budget reaches 0, and only a further
      // frame sets the flag.
      if (frames > nativeBudget) {
        frames = nativeBudget;
        cut = true;
      }
      nativeBudget -= frames;
      std::size_t count = frames * static_cast<std::size_t>(s.channels);
      std::size_t offset = s.samples.size();
      s.samples.resize(offset + count);
      float* dst = s.samples.data() + offset;
      if (encoding == MPG123_ENC_FLOAT_32) {
        std::memcpy(dst, buffer.data(), count * sizeof(float));
        for (std::size_t i = 0; i < count; ++i) dst[i] = Sanitize(dst[i]);
      } else {
        for (std::size_t i = 0; i < count; ++i) {
          std::int16_t v;
          std::memcpy(&v, buffer.data() + i * sizeof v, sizeof v);
          dst[i] = static_cast<float>(v) / 32768.0f;
        }
      }
      if (cut) break;
    }
    if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) continue;
    // NEED_MORE: everything fed has been decoded. DONE or an error: the stream ends here.
    break;
  }
  if (cut) Log::Warning("audio: MPEG body longer than the longest clip; the rest is cut off");

  auto clip = std::make_shared<AudioClip>();
  std::size_t total = 0;
  // Adds up the converted lengths first, so that the clip's buffer is reserved once for all
  // segments.
  for (const Segment& s : segments) total += ConvertedFrames(s);
  clip->samples.reserve(total * AudioClip::kChannels);
  for (const Segment& s : segments) {
    AppendAtMixerRate(s.samples.data(), s.samples.size() / static_cast<std::size_t>(s.channels),
                      s.rate, s.channels, clip->samples);
  }
  // Also catches a body in which no format was ever found: there are no segments then, and the
  // clip is empty.
  if (clip->Seconds() < kMinClipSeconds) {
    Log::Warning("audio: a body of " + std::to_string(bytes.size()) +
                 " bytes holds no MPEG audio; no sound");
    return nullptr;
  }
  return clip;
}

}  // namespace keldrim
