// The main scene with a 50 MB history, headless on SDL's dummy video driver: loading it
// from the store file to the first drawn frame of the open history panel, frames of that
// panel, and full draws of the scene. Targets: every frame of the scene load < 150 ms (on
// the app's own path, BM_SceneLoadLongestFrame), a frame of the open history panel < 2 ms.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/scenes.h"
#include "bench/common/measure.h"
#include "core/itc_mod.h"
#include "navigation/menu_controller1.h"
#include "platform/local/prefetching_store.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services/log.h"
#include "platform/sqlite/data_dir.h"
#include "platform/sqlite/sqlite_store.h"
#include "tests/app/offline_main_scene.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

constexpr double kDt = 1.0 / 60;
constexpr std::size_t kHistoryBytes = 50u * 1000 * 1000;

using bench::Clock;
using bench::Ms;

// A history as the receiver writes it: sessions that open with the power-on record,
// then word records "date time: word", and close with the power-off record.
std::string MakeHistory(std::size_t bytes) {
  const std::vector<std::string>& words = Vocabulary();
  std::string text;
  text.reserve(bytes + 256);
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  int session = 0;
  while (text.size() < bytes) {
    ++session;
    int month = 1 + static_cast<int>(next(12)), day = 1 + static_cast<int>(next(28));
    int hour = 1 + static_cast<int>(next(12)), minute = static_cast<int>(next(60));
    std::string date = std::to_string(month) + "/" + std::to_string(day) + "/2024";
    const char* half = next(2) ? "PM" : "AM";
    text += "Session: Attic " + std::to_string(session) + "\nLocation: North wing\nDate: " + date +
            "\nTime: " + std::to_string(hour) + ":" + (minute < 10 ? "0" : "") +
            std::to_string(minute) + ":07 " + half + "\n***SYSTEM ON***\n";
    int records = 20 + static_cast<int>(next(400));
    for (int i = 0; i < records; ++i) {
      int second = static_cast<int>(next(60));
      minute = (minute + static_cast<int>(next(2))) % 60;
      text += date + " " + std::to_string(hour) + ":" + (minute < 10 ? "0" : "") +
              std::to_string(minute) + ":" + (second < 10 ? "0" : "") + std::to_string(second) +
              " " + half + ": " + words[next(static_cast<unsigned>(words.size()))] + "\n";
    }
    text += std::to_string(next(90)) + " Minutes " + std::to_string(next(60)) +
            " Seconds\n***SYSTEM OFF***\n";
  }
  return text;
}

// A data folder whose store file holds the 50 MB history, made once per process.
const std::filesystem::path& HistoryStoreFile() {
  static TempDir dir;
  static std::filesystem::path file = [] {
    std::filesystem::path f = StoreFileIn(dir.Path());
    auto store = OpenSqliteStore(f);
    if (!store->SetString("All_History", MakeHistory(kHistoryBytes)))
      throw std::runtime_error("cannot write the history");
    return f;
  }();
  return file;
}

std::unique_ptr<SdlBackend> OpenBackend() {
  std::string error;
  auto backend = SdlBackend::Create(SdlOptions{}, &error);
  if (!backend) throw std::runtime_error("no SDL backend: " + error);
  return backend;
}

// The app's main scene over the store file: built and started by its first frame (or,
// without `start`, left for the caller's first frame).
struct MainApp {
  explicit MainApp(const std::filesystem::path& storeFile) : MainApp(OpenSqliteStore(storeFile)) {}
  explicit MainApp(std::unique_ptr<KeyValueStore> opened, bool start = true)
      : store(std::move(opened)) {
    Services s;
    s.store = store.get();
    runtime = std::make_unique<Runtime>(s);
    RegisterOfflineMainScene(*runtime);
    runtime->LoadScene("Main");
    if (start) Started();
  }
  void Started() {
    if (!runtime->CurrentScene()) runtime->Frame(kDt);
    itc = runtime->CurrentScene()->FindComponent<ITCmod>();
    menu = runtime->CurrentScene()->FindComponent<MenuController1>();
  }
  // A session named, as a user does before anything else, and the history panel opened.
  void OpenHistory() {
    itc->sessionText->SetText("Bench");
    itc->SetSession();
    menu->ClickedHistory();
    runtime->Frame(kDt);
  }

  std::unique_ptr<KeyValueStore> store;
  std::unique_ptr<Runtime> runtime;
  ITCmod* itc = nullptr;
  MenuController1* menu = nullptr;
};

// From opening the store file to the first drawn frame with the history panel open:
// the scene is built, its first frame runs LoadSession, the panel opens and is drawn.
void BM_LoadHistoryAndFirstDraw(benchmark::State& state) {
  const auto& file = HistoryStoreFile();
  double open = 0, load = 0, draw = 0;
  std::size_t lines = 0;
  for (auto _ : state) {
    // A new window each time, so that no text or font is at hand from the last round.
    state.PauseTiming();
    auto backend = OpenBackend();
    state.ResumeTiming();
    auto t0 = Clock::now();
    auto store = OpenSqliteStore(file);
    auto tOpen = Clock::now();
    MainApp app(std::move(store));
    app.OpenHistory();
    auto t1 = Clock::now();
    backend->DrawIfNeeded(*app.runtime);
    auto t2 = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    open += Ms(tOpen - t0);
    load += Ms(t1 - tOpen);
    draw += Ms(t2 - t1);
    lines = app.itc->historyText->LineCount();
    state.PauseTiming();
    {
      MainApp gone = std::move(app);  // teardown outside the figure
      backend.reset();
    }
    state.ResumeTiming();
  }
  double n = static_cast<double>(state.iterations());
  state.counters["store_open_ms"] = open / n;
  state.counters["scene_and_load_ms"] = load / n;
  state.counters["first_draw_ms"] = draw / n;
  state.counters["lines"] = static_cast<double>(lines);
}
BENCHMARK(BM_LoadHistoryAndFirstDraw)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The app's own path: the store opened and the history read ahead while the loading
// screen shows (PrefetchingStore, as main() does), then the main scene loaded in a new
// window and its frames run and drawn until the scene has settled. The figure is the
// longest single frame (goal: every frame under 150 ms).
void BM_SceneLoadLongestFrame(benchmark::State& state) {
  const auto& file = HistoryStoreFile();
  double longest = 0;
  for (auto _ : state) {
    auto backend = OpenBackend();
    auto store = std::make_unique<PrefetchingStore>([&file] { return OpenSqliteStore(file); },
                                                    std::string(kHistoryStoreKey));
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the loading screen's time
    MainApp app(std::move(store), false);
    double worst = 0;
    for (int frame = 0; frame < 10; ++frame) {
      auto t0 = Clock::now();
      app.runtime->Frame(kDt);
      backend->DrawIfNeeded(*app.runtime);
      worst = std::max(worst, Ms(Clock::now() - t0));
    }
    state.SetIterationTime(worst / 1e3);
    longest = std::max(longest, worst);
    app.Started();
    if (app.itc->historyText->LineCount() < 1000) state.SkipWithError("the history did not load");
  }
  state.counters["longest_frame_ms"] = longest;
}
BENCHMARK(BM_SceneLoadLongestFrame)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Only LoadSession of the 50 MB history from the store file into the label.
void BM_LoadSessionOnly(benchmark::State& state) {
  MainApp app(HistoryStoreFile());
  for (auto _ : state) {
    state.PauseTiming();
    app.itc->historyText->SetText("");
    state.ResumeTiming();
    app.itc->LoadSession();
    benchmark::DoNotOptimize(app.itc->historyText->LineCount());
  }
}
BENCHMARK(BM_LoadSessionOnly)->Iterations(5)->Unit(benchmark::kMillisecond);

// A frame with the history panel open: one lamp under the panel toggled, the frame step
// and the draw the change asks for.
void BM_HistoryFrameLampToggle(benchmark::State& state) {
  auto backend = OpenBackend();
  MainApp app(HistoryStoreFile());
  app.OpenHistory();
  backend->DrawIfNeeded(*app.runtime, true);
  bool lit = false;
  for (auto _ : state) {
    lit = !lit;
    app.itc->blueL->SetShown(lit);
    app.runtime->Frame(kDt);
    if (!backend->DrawIfNeeded(*app.runtime)) state.SkipWithError("the change drew nothing");
  }
}
BENCHMARK(BM_HistoryFrameLampToggle)->Unit(benchmark::kMicrosecond);

// A frame with the history panel open, scrolled by a wheel notch over the log.
void BM_HistoryFrameScroll(benchmark::State& state) {
  auto backend = OpenBackend();
  MainApp app(HistoryStoreFile());
  app.OpenHistory();
  backend->DrawIfNeeded(*app.runtime, true);
  Vec2 corners[4];
  app.itc->historyText->WorldCorners(corners);
  Vec2 over{(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
  int step = 0;
  for (auto _ : state) {
    // Up through the newest few thousand lines and back, so new lines keep coming in view.
    app.runtime->PostWheel(over, (step++ / 1000) % 2 ? -1.0f : 1.0f);
    app.runtime->Frame(kDt);
    if (!backend->DrawIfNeeded(*app.runtime)) state.SkipWithError("the scroll drew nothing");
  }
}
BENCHMARK(BM_HistoryFrameScroll)->Unit(benchmark::kMicrosecond);

// A frame with the history panel open in which nothing changes.
void BM_HistoryFrameIdle(benchmark::State& state) {
  auto backend = OpenBackend();
  MainApp app(HistoryStoreFile());
  app.OpenHistory();
  backend->DrawIfNeeded(*app.runtime, true);
  for (auto _ : state) {
    app.runtime->Frame(kDt);
    backend->DrawIfNeeded(*app.runtime);
  }
}
BENCHMARK(BM_HistoryFrameIdle)->Unit(benchmark::kMicrosecond);

// A full draw of the main scene as it starts (session panel up) and with the history
// panel open over the 50 MB history.
void BM_MainFullDraw(benchmark::State& state) {
  auto backend = OpenBackend();
  MainApp app(HistoryStoreFile());
  if (state.range(0)) app.OpenHistory();
  for (auto _ : state) backend->DrawIfNeeded(*app.runtime, true);
  state.SetLabel(state.range(0) ? "history open" : "at start");
}
BENCHMARK(BM_MainFullDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A knob turned a little every frame (what a drag does), each frame drawn.
void BM_KnobDragFrame(benchmark::State& state) {
  auto backend = OpenBackend();
  MainApp app(HistoryStoreFile());
  app.itc->sessionText->SetText("Bench");
  app.itc->SetSession();
  app.runtime->Frame(kDt);
  backend->DrawIfNeeded(*app.runtime, true);
  float fill = 0;
  for (auto _ : state) {
    fill += 0.01f;
    if (fill > 1) fill = 0;
    app.itc->volumeFill->SetFill(fill);
    app.runtime->Frame(kDt);
    if (!backend->DrawIfNeeded(*app.runtime)) state.SkipWithError("the turn drew nothing");
  }
}
BENCHMARK(BM_KnobDragFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace keldrim::test

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  keldrim::Log::SetSink([](keldrim::LogLevel, std::string_view) {});
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
