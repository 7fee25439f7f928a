// Decoding a one-word speech response and mixing it. The MP3s are made at start with
// espeak-ng and lame, as the speech service's answers would look.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/common/decode_bench.h"
#include "platform/local/audio_mixer_core.h"

namespace {

namespace fs = std::filesystem;

// `word` spoken and encoded with the given lame options; empty when a tool is missing.
std::vector<std::uint8_t> SpokenMp3(const std::string& word, const std::string& lameOptions) {
  std::string pattern = (fs::temp_directory_path() / "keldrim-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return {};
  fs::path dir = pattern;
  std::ofstream(dir / "w.txt") << word;
  std::string d = dir.string();
  std::string command = "espeak-ng -w '" + d + "/w.wav' -f '" + d + "/w.txt' && lame --quiet " +
                        lameOptions + " '" + d + "/w.wav' '" + d + "/w.mp3'";
  std::vector<std::uint8_t> bytes;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(dir / "w.mp3", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  fs::remove_all(dir);
  return bytes;
}

void DecodeWord(benchmark::State& state, const std::string& lameOptions) {
  std::vector<std::uint8_t> mp3 = SpokenMp3("hello", lameOptions);
  if (!keldrim::bench::TimeDecode(state, mp3)) return;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * mp3.size()));
}

// The speech service's usual shape: low rate mono, resampled to 44100 Hz stereo here.
void BM_DecodeWord22k(benchmark::State& state) { DecodeWord(state, ""); }
BENCHMARK(BM_DecodeWord22k)->Unit(benchmark::kMicrosecond);

// Already at the mixer's rate: only the channel copy.
void BM_DecodeWord44k(benchmark::State& state) { DecodeWord(state, "--resample 44.1"); }
BENCHMARK(BM_DecodeWord44k)->Unit(benchmark::kMicrosecond);

// One device buffer (1024 frames) with `range(0)` overlapping words and the echo on.
void BM_RenderBuffer(benchmark::State& state) {
  keldrim::AudioMixerCore mixer;
  mixer.SetParameter("WetMix", 0.5f);
  auto clip = std::make_shared<keldrim::AudioClip>();
  clip->samples.assign(44100 * 2 * 60, 0.1f);  // long enough not to end during the run
  keldrim::SourceId source = mixer.CreateSource();
  for (int i = 0; i < state.range(0); ++i) mixer.PlayOneShot(source, clip, 1.0f);
  std::vector<float> buffer(1024 * 2);
  for (auto _ : state) {
    mixer.Render(buffer.data(), 1024);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_RenderBuffer)->Arg(0)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
