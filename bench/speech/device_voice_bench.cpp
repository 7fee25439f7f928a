// The device voice (espeak-ng on its own thread) behind the receiver's unchanged speech
// steps: the main scene shows a word, the request is answered on the device with a WAV
// body, decoded and played; the bench renders the mixer after every frame.
//
//   BM_DeviceVoice_ShownWordToFirstSample/<order>   shown word to the first non-zero
//       sample out of the mixer (manual time), frames paced at 60 Hz. <order> 0: the
//       runtime's pump as it stands (after the frame's steps: an answer seen there resumes
//       its waiter a frame later); 1: the web client pumped before each frame's steps as
//       well, as a runtime that pumps at the start of the frame does.
//       counters: frames, answered_ms (shown word to answer seen by a pump), after_ms
//   BM_DeviceVoice_FrameWhileSpeaking/<speech>   the receiver powered on, a word shown
//       every two seconds, frames back to back; 0: speech off (baseline), 1: device voice.
//       counters: worst_ms, p99_ms, mean_ms of one frame (runtime step + mixer render)
//   BM_DeviceVoice_EveryVocabularyWord   all 1444 words shown and heard once each.
//       counters: silent (words with no sound: must be 0), mean_ms and worst_ms shown
//       word to first sample (order 1), shortest_s (shortest word heard)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/speech/shown_word.h"
#include "platform/runtime/scene.h"
#include "tests/speech/speech_rig.h"

namespace {

using Clock = std::chrono::steady_clock;
using keldrim::bench::FirstSample;
using keldrim::bench::ShowWordUntilFirstSample;
using keldrim::bench::TimeShownWord;
using keldrim::test::SpeechRig;

SpeechRig& DeviceRig() {
  static SpeechRig* rig = [] {
    keldrim::test::SpeechRigOptions o;
    o.ttsHost = "127.0.0.1:9";  // never reached: the device voice answers
    o.deviceVoice = true;
    o.renderEachFrame = false;
    return new SpeechRig(o);
  }();
  return *rig;
}

void BM_DeviceVoice_ShownWordToFirstSample(benchmark::State& state) {
  SpeechRig& rig = DeviceRig();
  if (!ShowWordUntilFirstSample(rig, "together", {true}).ok) {  // warm-up: voice ready
    state.SkipWithError("the device voice never sounded");
    return;
  }
  TimeShownWord(state, rig, "together", {true});
}

void BM_DeviceVoice_FrameWhileSpeaking(benchmark::State& state) {
  const bool speech = state.range(0) == 1;
  keldrim::test::SpeechRigOptions o;
  o.ttsHost = "127.0.0.1:9";
  o.deviceVoice = true;
  SpeechRig rig(o);
  keldrim::ITCmod& itc = rig.Itc();
  if (!speech) itc.ClickedTTS();
  const auto& words = keldrim::Vocabulary();
  for (int i = 0; i < 40; ++i) rig.random.QueueWord(i * 31 % static_cast<int>(words.size()));
  if (!rig.PowerOn()) {
    state.SkipWithError("the receiver did not come on");
    return;
  }
  std::vector<double> frames;
  for (auto _ : state) {
    frames.clear();
    // 20 s of frames: ten words, each spoken while the frames go on.
    for (int f = 0; f < 60 * 20; ++f) {
      const auto t0 = Clock::now();
      rig.Step();
      frames.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
  }
  std::sort(frames.begin(), frames.end());
  double sum = 0;
  for (double f : frames) sum += f;
  state.counters["worst_ms"] = frames.back();
  state.counters["p99_ms"] = frames[frames.size() * 99 / 100];
  state.counters["mean_ms"] = sum / static_cast<double>(frames.size());
  state.counters["spoken"] = itc._as->OneShotCount();
}

void BM_DeviceVoice_EveryVocabularyWord(benchmark::State& state) {
  SpeechRig& rig = DeviceRig();
  for (auto _ : state) {
    int silent = 0;
    double sum = 0, worst = 0, shortest = 1e9;
    for (const std::string& word : keldrim::Vocabulary()) {
      FirstSample l = ShowWordUntilFirstSample(rig, word, {true});
      if (!l.ok || l.clipSeconds < 0.05) {
        ++silent;
        continue;
      }
      sum += l.total;
      worst = std::max(worst, l.total);
      shortest = std::min(shortest, l.clipSeconds);
    }
    const double heard = static_cast<double>(keldrim::Vocabulary().size() - silent);
    state.counters["silent"] = silent;
    state.counters["mean_ms"] = 1e3 * sum / std::max(1.0, heard);
    state.counters["worst_ms"] = 1e3 * worst;
    state.counters["shortest_s"] = shortest;
  }
}

BENCHMARK(BM_DeviceVoice_ShownWordToFirstSample)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);
BENCHMARK(BM_DeviceVoice_FrameWhileSpeaking)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_DeviceVoice_EveryVocabularyWord)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
