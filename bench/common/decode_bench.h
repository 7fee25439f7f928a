#pragma once
// The timed decode of an MP3 answer, shared by the benchmarks that look at speech.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace keldrim::bench {

// Times Mpg123Decoder::DecodeMpeg on `mp3` and reports the clip's length ("clip_s") and the
// input size ("mp3_bytes"). An empty `mp3` (the tools that make it were missing) skips the
// run with an error; returns false then.
bool TimeDecode(benchmark::State& state, const std::vector<std::uint8_t>& mp3);

}  // namespace keldrim::bench
