// Benchmarks of the app on SDL's dummy video driver (the same software renderer as on
// screen). Targets: peak RSS <= 25 MB, idle CPU <= 1% of a core. Start-up (launch to the
// first presented frame) is bench/startup/startup_bench, measured from outside.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/scenes.h"
#include "app/settings.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"
#include "platform/elements/scroll_bar.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/sdl/sdl_backend.h"

namespace keldrim::test {
namespace {

constexpr double kDt = 1.0 / 60;

std::unique_ptr<SdlBackend> OpenBackend() {
  std::string error;
  auto backend = SdlBackend::Create(SdlOptions{}, &error);
  if (!backend) std::abort();
  return backend;
}

double CpuSeconds(const rusage& u) {
  return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Frames of the loading scene, restarted whenever it hands over. With `fullDraw` each
// frame redraws everything; without, it draws only what changed (the usual frame).
void LoadingSceneFrames(benchmark::State& state, bool fullDraw) {
  auto backend = OpenBackend();
  Runtime runtime;
  RegisterScenes(runtime, DefaultSettings());
  runtime.LoadScene("Loading");
  runtime.Frame(kDt);
  for (auto _ : state) {
    runtime.Frame(kDt);
    backend->DrawIfNeeded(runtime, fullDraw);
    if (runtime.CurrentScene()->Name() != "Loading") {
      state.PauseTiming();
      runtime.LoadScene("Loading");
      runtime.Frame(kDt);
      state.ResumeTiming();
    }
  }
}
void BM_LoadingSceneFrame(benchmark::State& state) { LoadingSceneFrames(state, true); }
BENCHMARK(BM_LoadingSceneFrame)->Unit(benchmark::kMillisecond);
void BM_LoadingSceneTickOnly(benchmark::State& state) { LoadingSceneFrames(state, false); }
BENCHMARK(BM_LoadingSceneTickOnly)->Unit(benchmark::kMicrosecond);

// A full draw of the main scene; /1 through the night tint.
void BM_MainSceneDraw(benchmark::State& state) {
  auto backend = OpenBackend();
  backend->SetNight(state.range(0) == 1);
  Runtime runtime;
  RegisterScenes(runtime, DefaultSettings());
  runtime.LoadScene("Main");
  runtime.Frame(kDt);
  for (auto _ : state) backend->DrawIfNeeded(runtime, true);
}
BENCHMARK(BM_MainSceneDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Scrolling a label of 100000 lines: one bar move and one draw.
void BM_ScrollHugeLabel(benchmark::State& state) {
  auto backend = OpenBackend();
  Runtime runtime;
  runtime.RegisterScene("Log", [](Runtime& rt) {
    auto scene = std::make_unique<Scene>(rt, "Log");
    auto& label = scene->Root().AddChild<Label>("log");
    label.SetRect(40, 40, 900, 1800);
    label.SetAlignment(HAlign::Left, VAlign::Bottom);
    label.SetFontSize(32);
    std::string text;
    for (int i = 0; i < 100000; ++i)
      text += "01/02/2024 3:04:05 PM word " + std::to_string(i) + "\n";
    label.SetText(std::move(text));
    auto& bar = scene->Root().AddChild<ScrollBar>("bar");
    bar.SetRect(960, 40, 60, 1800);
    label.BindScrollBar(&bar);
    return scene;
  });
  runtime.LoadScene("Log");
  runtime.Frame(kDt);
  auto& bar = runtime.CurrentScene()->FindAs<ScrollBar>("bar");
  float value = 0;
  for (auto _ : state) {
    value += 0.0007f;
    if (value > 1) value = 0;
    bar.SetValue(value);
    runtime.Frame(kDt);
    backend->DrawIfNeeded(runtime);
  }
}
BENCHMARK(BM_ScrollHugeLabel)->Unit(benchmark::kMillisecond);

// CPU used by Run's loop over 10 s of a scene that does not change (it sleeps once the
// scene has been still for half a second).
void BM_IdleCpu(benchmark::State& state) {
  auto backend = OpenBackend();
  Runtime runtime;
  runtime.RegisterScene("Still", [](Runtime& rt) {
    auto scene = std::make_unique<Scene>(rt, "Still");
    auto& plate = scene->Root().AddChild<Image>("plate");
    plate.SetRect(90, 300, 900, 1300);
    plate.SetShape(Shape::RoundedRect, 40);
    auto& label = scene->Root().AddChild<Label>("label");
    label.SetRect(90, 900, 900, 200);
    label.SetText("KELDRIM ITC");
    label.SetColor(Color::Black());
    return scene;
  });
  runtime.LoadScene("Still");
  double seconds = 10;
  for (auto _ : state) {
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    auto start = std::chrono::steady_clock::now();
    backend->Run(runtime, seconds);
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    getrusage(RUSAGE_SELF, &after);
    state.SetIterationTime(wall.count());
    state.counters["cpu_percent"] = 100 * (CpuSeconds(after) - CpuSeconds(before)) / wall.count();
    state.counters["frames"] = static_cast<double>(runtime.Time().frame);
    state.counters["fps"] = runtime.Time().frame / wall.count();
  }
}
BENCHMARK(BM_IdleCpu)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// The real binary, headless, from start through the loading scene into the main scene:
// its peak resident memory and the CPU it used; with argument 1, the advertising variant.
void BM_AppPeakRss(benchmark::State& state) {
  std::string binary = std::string(KELDRIM_BINARY_DIR) + "/keldrim-itc";
  if (!std::filesystem::exists(binary)) {
    state.SkipWithError("the app binary is not built");
    return;
  }
  std::string dir = (std::filesystem::temp_directory_path() / "keldrim-bench-XXXXXX").string();
  if (!mkdtemp(dir.data())) {
    state.SkipWithError("no temporary folder");
    return;
  }
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid == 0) {
      execl(binary.c_str(), binary.c_str(), "--quit-after", "8", "--data-dir", dir.c_str(),
            state.range(0) ? "--ads" : "--no-ads", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(wall.count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the app failed");
    state.counters["peak_rss_MB"] = usage.ru_maxrss / 1024.0;
    state.counters["cpu_percent"] = 100 * CpuSeconds(usage) / wall.count();
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AppPeakRss)
    ->ArgName("ads")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace keldrim::test

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  rusage self{};
  getrusage(RUSAGE_SELF, &self);
  std::printf("peak RSS of this benchmark process: %.1f MB\n", self.ru_maxrss / 1024.0);
  return 0;
}
