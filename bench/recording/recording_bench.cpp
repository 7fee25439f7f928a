// The main scene's frame step while REC records the microphone, against the same run with
// REC off: the worst and the mean frame over twenty seconds of frames. Goal: recording adds no
// frame longer than the run without it (the file is written on its own thread). The capture
// is a ring filled at the real rate, one frame's sound per step, paced in real time so the
// writer thread works as it does in the app.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/scenes.h"
#include "app/settings.h"
#include "core/itc_mod.h"
#include "platform/runtime/runtime.h"
#include "platform/services/capture_ring.h"
#include "platform/services/culture.h"
#include "platform/services/random.h"
#include "platform/sndfile/sndfile_recordings.h"
#include "recording/recorder.h"
#include "tests/recording/ring_microphone.h"

namespace keldrim::test {
namespace {

void FrameWhileRecording(benchmark::State& state) {
  const bool rec = state.range(0) != 0;
  const auto folder = std::filesystem::temp_directory_path() /
                      ("keldrim-recording-bench-" + std::to_string(getpid()));
  std::vector<double> times;
  for (auto _ : state) {
    test::RingMicrophone microphone;
    SndfileRecordings recordings(folder);
    FixedWallClock clock(LocalDateTime{2026, 12, 24, 2, 0, 0});
    SeededRandom random(99);
    Services services;
    services.clock = &clock;
    services.random = &random;
    services.microphone = &microphone;
    services.recordings = &recordings;
    Runtime runtime(services);
    FrameDriver driver(runtime);
    runtime.RegisterScene("Main", [](Runtime& rt) {
      AppSettings settings;
      settings.ttsHost = "127.0.0.1:9";
      return BuildMainScene(rt, settings, false);
    });
    runtime.LoadScene("Main");
    driver.Step();
    Scene& scene = *runtime.CurrentScene();
    ITCmod& itc = *scene.FindComponent<ITCmod>();
    if (rec) scene.FindComponent<Recorder>()->ClickedRec();
    runtime.SetTimeScale(30);
    itc.ClickedStart();
    while (!itc.isStarted) driver.Step();
    runtime.SetTimeScale(1);
    std::vector<float> block(AudioClip::kRate / 60, 0.25f);
    auto next = std::chrono::steady_clock::now();
    for (int i = 0; i < 60 * 20; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      driver.Step();
      const double us =
          std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
      times.push_back(us);
      microphone.Capture(block);
      next += std::chrono::microseconds(16667);
      std::this_thread::sleep_until(next);
    }
    itc.ClickedStart();
    driver.Step();
  }
  std::filesystem::remove_all(folder);
  std::sort(times.begin(), times.end());
  if (times.empty()) return;
  double total = 0;
  for (double t : times) total += t;
  state.counters["worst_frame_us"] = times.back();
  state.counters["p99_frame_us"] = times[times.size() * 99 / 100];
  state.counters["mean_frame_us"] = total / static_cast<double>(times.size());
}
BENCHMARK(FrameWhileRecording)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keldrim::test
