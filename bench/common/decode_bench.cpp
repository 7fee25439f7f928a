/*
 * Decodes the same MP3 bytes with one decoder on every timed pass, then reports the counters from
 * the last pass.
 */
#include "bench/common/decode_bench.h"

#include "platform/mpg123/mpg123_decoder.h"

namespace keldrim::bench {

bool TimeDecode(benchmark::State& state, const std::vector<std::uint8_t>& mp3) {
  if (mp3.empty()) {
    state.SkipWithError("espeak-ng or lame failed");
    return false;
  }
  Mpg123Decoder decoder;
  double seconds = 0;
  for (auto _ : state) {
    ClipPtr clip = decoder.DecodeMpeg(mp3);
    benchmark::DoNotOptimize(clip);
    // A decode that yields no clip gives a length of 0.
    seconds = clip ? clip->Seconds() : 0;
  }
  state.counters["clip_s"] = seconds;
  state.counters["mp3_bytes"] = static_cast<double>(mp3.size());
  return true;
}

}  // namespace keldrim::bench
