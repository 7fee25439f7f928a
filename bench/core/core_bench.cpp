// ITCmod::Tick per frame, appending records, and loading a large history.
// main() is keldrim_bench_quiet_main's: the receiver's progress lines would swamp the figures.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "platform/runtime/scene.h"
#include "tests/common/temp_dir.h"
#include "tests/core/receiver_rig.h"

namespace keldrim::test {
namespace {

// The receiver on, between two steps of a word cycle: the frame step's common case.
void BM_TickWhileOn(benchmark::State& state) {
  TempDir dir;
  ReceiverRig rig(dir.Path() / "store.sqlite");
  rig.SetSession("bench");
  rig.random.QueueCycle(99, 0);
  rig.PowerOn();
  rig.Step(120);  // in the scan
  for (auto _ : state) rig.itc->Tick();
  state.SetLabel(rig.itc->isScan ? "scanning" : "not scanning");
}
BENCHMARK(BM_TickWhileOn);

// One whole runtime frame with the receiver on, for comparison.
void BM_FrameWhileOn(benchmark::State& state) {
  TempDir dir;
  ReceiverRig rig(dir.Path() / "store.sqlite");
  rig.SetSession("bench");
  rig.random.QueueCycle(99, 0);
  rig.PowerOn();
  rig.Step(120);
  for (auto _ : state) rig.Step();
}
BENCHMARK(BM_FrameWhileOn);

// 100,000 word records appended to the history (list and text), as the cycle does.
void BM_AddText100k(benchmark::State& state) {
  TempDir dir;
  ReceiverRig rig(dir.Path() / "store.sqlite");
  const std::string record = "03/07/2024 2:05:09 PM: Thanksgiving";
  for (auto _ : state) {
    state.PauseTiming();
    rig.itc->history.clear();
    rig.itc->historyText->SetText("");
    state.ResumeTiming();
    for (int i = 0; i < 100000; ++i) {
      rig.itc->history.push_back(record);
      rig.itc->AddText();
    }
    benchmark::DoNotOptimize(rig.itc->historyText->Text().size());
  }
}
BENCHMARK(BM_AddText100k)->Unit(benchmark::kMillisecond);

// A 50 MB history restored from the store file into the label.
void BM_LoadSession50MB(benchmark::State& state) {
  TempDir dir;
  ReceiverRig rig(dir.Path() / "store.sqlite");
  std::string text;
  const std::string line = "03/07/2024 2:05:09 PM: Thanksgiving\n";
  while (text.size() < 50u * 1000 * 1000) text += line;
  rig.store->SetString("All_History", text);
  for (auto _ : state) {
    rig.itc->LoadSession();
    benchmark::DoNotOptimize(rig.itc->historyText->Text().size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadSession50MB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keldrim::test
