// Benchmarks of the panel's components. Goals: every main-scene component's frame step
// together under 2 us per frame; idle CPU at or under 1% of a core at 60 Hz with the clock
// and the battery shown; the microphone heard at most 25 ms after it captured.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/scenes.h"
#include "app/settings.h"
#include "core/itc_mod.h"
#include "platform/local/audio_mixer_core.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_battery.h"
#include "platform/sdl/sdl_microphone.h"
#include "platform/services/capture_ring.h"
#include "widgets/mic.h"

namespace keldrim {
namespace {

constexpr double kDt = 1.0 / 60;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The main scene with the real clock and battery backends, the receiver on or off.
struct MainScene {
  explicit MainScene(bool receiverOn) : runtime(Make()) {
    RegisterScenes(runtime, DefaultSettings());
    runtime.LoadScene("Main");
    runtime.Frame(kDt);
    if (receiverOn) {
      ITCmod& itc = *runtime.CurrentScene()->FindComponent<ITCmod>();
      itc.HideSession();
      itc.ClickedStart();
      for (int i = 0; i < 600; ++i) runtime.Frame(kDt);  // well into its word cycles
    }
  }
  Services Make() {
    Services s;
    s.battery = &battery;
    return s;
  }
  SdlBattery battery;
  Runtime runtime;
};

// Every component's frame step of the main scene, once each: one frame's worth.
void BM_MainSceneFrameSteps(benchmark::State& state) {
  MainScene main(state.range(0) != 0);
  const auto& components = main.runtime.CurrentScene()->Components();
  for (auto _ : state)
    for (Component* c : components)
      if (c->GetElement().IsShown()) c->Tick();
  state.counters["components"] = static_cast<double>(components.size());
}
BENCHMARK(BM_MainSceneFrameSteps)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// How often the main scene asks for a draw, over a minute of virtual frames: a label set
// to the text it has, or an element shown that is shown, asks for none.
void BM_MainSceneRedrawsPerSecond(benchmark::State& state) {
  MainScene main(state.range(0) != 0);
  for (auto _ : state) {
    int draws = 0;
    main.runtime.TakeRedraw();
    for (int i = 0; i < 3600; ++i) {
      main.runtime.Frame(kDt);
      draws += main.runtime.TakeRedraw() ? 1 : 0;
    }
    state.counters["redraws_per_s"] = draws / 60.0;
  }
}
BENCHMARK(BM_MainSceneRedrawsPerSecond)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The baseline of the same run: a whole runtime frame of a scene with one idle component.
void BM_BaselineEmptyFrame(benchmark::State& state) {
  Runtime runtime;
  runtime.RegisterScene("Empty", [](Runtime& rt) {
    auto scene = std::make_unique<Scene>(rt, "Empty");
    scene->Root().AddComponent<Component>();
    return scene;
  });
  runtime.LoadScene("Empty");
  runtime.Frame(kDt);
  for (auto _ : state) runtime.Frame(kDt);
}
BENCHMARK(BM_BaselineEmptyFrame)->Unit(benchmark::kMicrosecond);

// Run's 60 Hz loop over 10 s of the main scene in the headless window, with the clock and
// the battery on the panel; the receiver off (idle) or on (lamps and words change).
void BM_MainSceneIdleCpu(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);  // headless unless asked otherwise
  std::string error;
  auto backend = SdlBackend::Create(SdlOptions{}, &error);
  if (!backend) {
    state.SkipWithError(error.c_str());
    return;
  }
  MainScene main(state.range(0) != 0);
  backend->DrawIfNeeded(main.runtime, true);
  for (auto _ : state) {
    double cpu = CpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    const auto frames = main.runtime.Time().frame;
    backend->Run(main.runtime, 10);
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(wall.count());
    state.counters["cpu_percent"] = 100 * (CpuSeconds() - cpu) / wall.count();
    state.counters["fps"] = static_cast<double>(main.runtime.Time().frame - frames) / wall.count();
  }
}
BENCHMARK(BM_MainSceneIdleCpu)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// Capture to output through SDL's disk drivers: the capture device's block, the distance
// the mixer's reader keeps behind the capture (sampled while both devices run) and the
// output device's block. The disk drivers pace themselves in whole milliseconds, so the
// capture runs ahead of real time and the distance sits near its upper bound: a worst case.
void BM_MicLatencyThroughDiskDrivers(benchmark::State& state) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("keldrim-mic-" + std::to_string(getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / "in.raw", out = dir / "out.raw";
  {
    std::vector<float> capture(AudioClip::kRate * 3);
    for (std::size_t i = 0; i < capture.size(); ++i)
      capture[i] = 0.5f * static_cast<float>(std::sin(0.0627 * static_cast<double>(i)));
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(capture.data()),
               static_cast<std::streamsize>(capture.size() * sizeof(float)));
  }
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
  setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
  unsetenv("SDL_DISKAUDIODELAY");
  double sum = 0, worst = 0;
  int samples = 0;
  std::size_t granted = SdlAudioDevice::kBufferFrames;
  for (auto _ : state) {
    AudioMixerCore mixer;
    SdlAudioDevice device(mixer);
    if (!device.Open() || device.DriverName() != "disk") {
      state.SkipWithError("the disk driver did not open");
      break;
    }
    granted = static_cast<std::size_t>(device.BufferFrames());
    SdlMicrophone microphone;
    SourceId source = mixer.CreateSource();
    ClipPtr clip = microphone.Start(microphone.Devices().front(), true, 1, AudioClip::kRate);
    mixer.Play(source, clip, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 100; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(7));
      const double frames =
          static_cast<double>(CaptureRing::kCaptureBlockFrames + clip->live->LastDistance() +
                              static_cast<std::size_t>(device.BufferFrames()));
      sum += frames;
      worst = std::max(worst, frames);
      ++samples;
    }
    microphone.End(microphone.Devices().front());
    device.Close();
    state.SetIterationTime(sum / samples / AudioClip::kRate);
  }
  if (samples > 0) {
    state.counters["measured_mean_ms"] = 1000 * sum / samples / AudioClip::kRate;
    state.counters["measured_max_ms"] = 1000 * worst / AudioClip::kRate;
  }
  state.counters["buffered_ms"] =
      1000.0 * static_cast<double>(CaptureRing::NominalLatencyFrames(granted)) / AudioClip::kRate;
  state.counters["buffered_max_ms"] =
      1000.0 * static_cast<double>(CaptureRing::MaxLatencyFrames(granted)) / AudioClip::kRate;
  fs::remove_all(dir);
}
BENCHMARK(BM_MicLatencyThroughDiskDrivers)
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keldrim
