// The power-off save with a 50 MB history, on the main scene stepped frame by frame (no
// window): the longest frame from the power press until the power-off completed, against
// the longest of ten seconds of frames while on (no save) in the same run, once with the store
// writing in the frame (each write commits in its call) and once through the app's writer
// thread (a frame's writes commit together after it). Prints each figure and its ratio.
//
//   power_off_save_bench [MEGABYTES]   (default 50)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/measure.h"
#include "core/itc_mod.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"
#include "platform/sqlite/sqlite_writer.h"
#include "tests/app/main_scene_rig.h"
#include "tests/app/offline_main_scene.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

using bench::Clock;
using bench::Ms;

// Sessions as the receiver writes them, to about `bytes`.
std::string MakeHistory(std::size_t bytes) {
  std::string text;
  text.reserve(bytes + 256);
  for (int session = 1; text.size() < bytes; ++session) {
    text += "Session: Attic " + std::to_string(session) +
            "\nLocation: North wing\nDate: 3/7/2024\nTime: 2:05:09 PM\n***SYSTEM ON***\n";
    for (int i = 0; i < 300; ++i)
      text += "3/7/2024 2:" + std::to_string(10 + i % 50) + ":09 PM: lantern" + std::to_string(i) +
              "\n";
    text += "12 Minutes 4 Seconds\n***SYSTEM OFF***\n";
  }
  return text;
}

struct Figures {
  double quietMs = 0;  // longest frame without a save
  double saveMs = 0;   // longest frame from the press to the completed power-off
  double afterMs = 0;  // until the file holds the new value (the writer's share)
};

Figures Run(const std::string& history, bool throughWriter) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  {
    auto seed = OpenSqliteStore(file);
    seed->SetString("All_History", history);
    OpenSqliteArchive(file);  // WAL, as the app leaves the file
  }
  std::unique_ptr<SqliteWriter> writer;
  SqliteOpenOptions options;
  if (throughWriter) options.writer = (writer = std::make_unique<SqliteWriter>(file)).get();
  auto store = OpenSqliteStore(file, options);
  auto archive = OpenSqliteArchive(file, options);
  FixedWallClock clock(LocalDateTime{2026, 12, 24, 23, 0, 0});
  SeededRandom random(7);
  Services services;
  services.store = store.get();
  services.archive = archive.get();
  services.clock = &clock;
  services.random = &random;
  Runtime runtime(services);
  RegisterOfflineMainScene(runtime);
  runtime.LoadScene("Main");
  FrameDriver driver(runtime);
  auto frame = [&] {
    const auto start = Clock::now();
    driver.Step();
    if (writer) writer->Seal();  // as the app's loop does after every frame
    return Ms(Clock::now() - start);
  };
  frame();
  ITCmod& c = Receiver(*runtime.CurrentScene());
  c.sessionText->SetText("bench");
  c.SetSession();
  c.ClickedStart();
  for (int i = 0; i < 60 * 10 && !c.isStarted; ++i) frame();
  Figures f;
  // Frames while on, without a save: words come, are shown and are filed.
  for (int i = 0; i < 600; ++i) f.quietMs = std::max(f.quietMs, frame());
  c.ClickedStart();
  int frames = 0;
  while (!c.startBtn->IsShown() && frames < 60 * 20) {
    f.saveMs = std::max(f.saveMs, frame());
    ++frames;
  }
  const auto saved = Clock::now();
  if (writer) writer->Flush();
  f.afterMs = Ms(Clock::now() - saved);
  if (OpenSqliteStore(file)->GetString("All_History", "").find("bench") == std::string::npos)
    std::fprintf(stderr, "power_off_save_bench: the history was not saved\n");
  return f;
}

}  // namespace
}  // namespace keldrim::test

int main(int argc, char** argv) {
  using namespace keldrim::test;
  keldrim::Log::SetSink([](keldrim::LogLevel, std::string_view) {});
  const std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
  const std::string history = MakeHistory(megabytes * 1000 * 1000);
  std::printf("history: %.1f MB\n", history.size() / 1e6);
  {
    // The main thread's share of a save through the writer, against a plain copy of the
    // value: the best and the worst of five each (a loaded machine spreads them).
    TempDir dir;
    const auto file = dir.Path() / "store.sqlite3";
    keldrim::OpenSqliteStore(file)->SetString("All_History", "");
    keldrim::SqliteWriter writer(file);
    keldrim::SqliteOpenOptions options;
    options.writer = &writer;
    auto store = keldrim::OpenSqliteStore(file, options);
    double copyMs = 1e9, queueMs = 1e9, copyWorst = 0, queueWorst = 0;
    for (int i = 0; i < 5; ++i) {
      auto start = Clock::now();
      { std::string copy(history); }
      copyMs = std::min(copyMs, Ms(Clock::now() - start));
      copyWorst = std::max(copyWorst, Ms(Clock::now() - start));
      start = Clock::now();
      store->SetString("All_History", history);
      queueMs = std::min(queueMs, Ms(Clock::now() - start));
      queueWorst = std::max(queueWorst, Ms(Clock::now() - start));
      writer.Flush();
    }
    std::printf(
        "SetString through the writer %.1f ms (worst %.1f), a std::string copy %.1f ms (worst "
        "%.1f): %.2fx\n",
        queueMs, queueWorst, copyMs, copyWorst, queueMs / copyMs);
  }
  const Figures inFrame = Run(history, false);
  const Figures writer = Run(history, true);
  auto line = [](const char* name, const Figures& f) {
    std::printf(
        "%-22s longest frame with the save %7.1f ms, without %6.1f ms: %6.1fx"
        "  (file written %.0f ms after the power-off)\n",
        name, f.saveMs, f.quietMs, f.saveMs / std::max(f.quietMs, 1e-3), f.afterMs);
  };
  line("written in the frame:", inFrame);
  line("through the writer:", writer);
  std::printf("longest save frame, writer against in the frame: %.2fx\n",
              writer.saveMs / std::max(inFrame.saveMs, 1e-3));
  return 0;
}
