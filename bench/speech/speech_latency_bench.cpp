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
// BM_ShownWordToDevice_60Hz counts to the device instead: SDL's disk driver, paced in real
// time, pulls from the mixer through the app's audio device with its own buffer size, and
// the time is taken when the first buffer that carries the word's voice is handed over
// (the clip's own leading silence and the echo of the last word do not count).
// BM_DecodeSpokenWord times the decode of the same answer alone (the timed loop is the
// one bench_web_audio uses for its words).
#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "bench/common/decode_bench.h"
#include "bench/speech/shown_word.h"
#include "platform/runtime/scene.h"
#include "platform/sdl/sdl_audio_device.h"
#include "tests/speech/speech_rig.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;
using keldrim::test::SpeechRig;

constexpr const char* kWord = "together";
constexpr auto kFrame = std::chrono::duration<double>(1.0 / 60);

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
    if (!keldrim::bench::ShowWordUntilFirstSample(*made->rig, kWord, {true}).ok)
      made->error = "warm-up failed";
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
  if (!keldrim::bench::TimeShownWord(state, *e.rig, kWord, {paced})) return;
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

// The app's device on the disk driver (to /dev/null, paced as a sound card would be),
// opened on the rig's mixer; the tap notes the first buffer the word's voice is mixed into.
struct DeviceOutput {
  explicit DeviceOutput(keldrim::AudioMixerCore& mixer) : device(mixer) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    device.SetTap([this, &mixer](const float*, std::size_t) {
      if (armed.load() && mixer.ActiveVoices() > 0) {
        heard.store(Clock::now().time_since_epoch().count());
        armed.store(false);
      }
    });
    ok = device.Open();
  }
  keldrim::SdlAudioDevice device;
  std::atomic<bool> armed{false};
  std::atomic<Clock::rep> heard{0};
  bool ok = false;
};

void BM_ShownWordToDevice_60Hz(benchmark::State& state) {
  Endpoint& e = Shared();
  if (!e.error.empty()) {
    state.SkipWithError(e.error.c_str());
    return;
  }
  DeviceOutput out(e.rig->mixer);
  if (!out.ok) {
    state.SkipWithError("the disk audio driver did not open");
    return;
  }
  keldrim::ITCmod& itc = e.rig->Itc();
  double frames = 0;
  for (auto _ : state) {
    while (e.rig->mixer.ActiveVoices() > 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    itc.history.clear();
    itc.i1 = 1;
    itc.w1 = kWord;
    out.heard.store(0);
    out.armed.store(true);
    const auto start = Clock::now();
    itc.SetWords();
    auto nextFrame = start;
    int n = 0;
    while (out.heard.load() == 0 && Clock::now() < start + std::chrono::seconds(10)) {
      nextFrame += std::chrono::duration_cast<Clock::duration>(kFrame);
      std::this_thread::sleep_until(nextFrame);
      e.rig->Step();
      ++n;
    }
    while (out.heard.load() == 0 && Clock::now() < start + std::chrono::seconds(10))
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (out.heard.load() == 0) {
      state.SkipWithError("the word never reached the device");
      return;
    }
    const Clock::time_point heard{Clock::duration(out.heard.load())};
    state.SetIterationTime(std::chrono::duration<double>(heard - start).count());
    frames += n;
  }
  state.counters["frames"] = frames / static_cast<double>(state.iterations());
  state.counters["buffer_frames"] = out.device.BufferFrames();
  state.counters["slow_buffers"] = static_cast<double>(out.device.SlowCallbacks());
  state.counters["late_buffers"] = static_cast<double>(out.device.LateCallbacks());
  state.counters["buffers"] = static_cast<double>(out.device.Callbacks());
}

BENCHMARK(BM_ShownWordToDevice_60Hz)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ShownWordToFirstSample_60Hz)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_ShownWordToFirstSample_Unpaced)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeSpokenWord)->Unit(benchmark::kMillisecond);

}  // namespace
