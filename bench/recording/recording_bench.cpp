// The main scene's frame step while REC records the microphone, against the same run with
// REC off: the worst and the mean frame over twenty seconds of frames. Goal: recording adds no
// frame longer than the run without it (the file is written on its own thread). The capture
// is a ring filled at the real rate, one frame's sound per step, paced in real time so the
// writer thread works as it does in the app.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <memory>
#include <vector>

#include "bench/common/measure.h"
#include "core/itc_mod.h"
#include "platform/runtime/runtime.h"
#include "platform/services/capture_ring.h"
#include "platform/services/culture.h"
#include "platform/services/random.h"
#include "platform/sndfile/sndfile_recordings.h"
#include "recording/recorder.h"
#include "tests/app/offline_main_scene.h"
#include "tests/recording/ring_microphone.h"

namespace keldrim::test {
namespace {

void FrameWhileRecording(benchmark::State& state) {
  const bool rec = state.range(0) != 0;
  const auto folder = std::filesystem::temp_directory_path() /
                      ("keldrim-recording-bench-" + std::to_string(getpid()));
  bench::FrameTimes times;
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
    Scene& scene = StartOfflineMainScene(runtime, driver);
    ITCmod& itc = *scene.FindComponent<ITCmod>();
    if (rec) scene.FindComponent<Recorder>()->ClickedRec();
    runtime.SetTimeScale(30);
    itc.ClickedStart();
    while (!itc.isStarted) driver.Step();
    runtime.SetTimeScale(1);
    std::vector<float> block(AudioClip::kRate / 60, 0.25f);
    bench::FramePacer pacer;
    for (int i = 0; i < 60 * 20; ++i) {
      times.Add(bench::TimedMs([&] { driver.Step(); }) * 1000);
      microphone.Capture(block);
      pacer.Wait();
    }
    itc.ClickedStart();
    driver.Step();
  }
  std::filesystem::remove_all(folder);
  if (times.Count() == 0) return;
  state.counters["worst_frame_us"] = times.Worst();
  state.counters["p99_frame_us"] = times.Percentile(99);
  state.counters["mean_frame_us"] = times.Mean();
}
BENCHMARK(FrameWhileRecording)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keldrim::test
