// Time from a shown word to the first audio sample of it leaving the mixer: the main
// scene's receiver shows the word (SetWords starts the speech sequence), the request goes
// to the local HTTPS speech server on a connection made by a warm-up request, the answer
// is decoded and played, and the bench thread renders the mixer after every frame.
//
// Reported per run (manual time = shown word to first sample):
//   frames       frames stepped until the first sample
//   answered_ms  shown word until the runtime's pump saw the answer
//   after_ms     answer seen until the first sample (one frame's wait plus the decode)
//   connections  TCP connections the server saw in all (1: every request reused it)
// BM_DecodeSpokenWord times the decode of the same answer alone (the timed loop is the
// one bench_web_audio uses for its words).
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "bench/common/decode_bench.h"
#include "bench/speech/shown_word.h"
#include "platform/runtime/scene.h"
#include "tests/speech/speech_rig.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace {

using keldrim::bench::ShowWordUntilFirstSample;
using keldrim::bench::TimeShownWord;
using keldrim::test::SpeechRig;

constexpr const char* kWord = "together";

struct Endpoint {
  keldrim::test::TtsTestServer server;
  std::unique_ptr<SpeechRig> rig;
  std::string error;
};

Endpoint& Shared() {
  static Endpoint* e = [] {
    auto* made = new Endpoint;
    if (!made->server.Running()) {
      made->error = "speech test server: " + made->server.StartError();
      return made;
    }
    keldrim::test::SpeechRigOptions o;
    o.ttsHost = "127.0.0.1:" + std::to_string(made->server.Port());
    o.web.caFile = made->server.CaFile();
    o.renderEachFrame = false;  // the bench renders itself, as fast as it can
    made->rig = std::make_unique<SpeechRig>(o);
    // Warm-up: makes the connection and has the server speak the word once.
    if (!ShowWordUntilFirstSample(*made->rig, kWord, {true}).ok) made->error = "warm-up failed";
    return made;
  }();
  return *e;
}

void ShownWordToFirstSample(benchmark::State& state, bool paced) {
  Endpoint& e = Shared();
  if (!e.error.empty()) {
    state.SkipWithError(e.error.c_str());
    return;
  }
  if (!TimeShownWord(state, *e.rig, kWord, {paced})) return;
  state.counters["connections"] = static_cast<double>(e.server.ConnectionsUsed());
}

void BM_ShownWordToFirstSample_60Hz(benchmark::State& state) {
  ShownWordToFirstSample(state, true);
}
void BM_ShownWordToFirstSample_Unpaced(benchmark::State& state) {
  ShownWordToFirstSample(state, false);
}

void BM_DecodeSpokenWord(benchmark::State& state) {
  keldrim::bench::TimeDecode(state, keldrim::test::MakeSpokenMp3(kWord));
}

BENCHMARK(BM_ShownWordToFirstSample_60Hz)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_ShownWordToFirstSample_Unpaced)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSpokenWord)->Unit(benchmark::kMillisecond);

}  // namespace
