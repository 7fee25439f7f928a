// The session archive: one record written durably, export of 1e5 records, and the frames
// of the running receiver with a 1e5-row archive in the store file (worst and mean frame,
// against the same run with the archive in memory), and the frame of a clear.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "archive/archive_export.h"
#include "bench/archive/archive_rows.h"
#include "bench/common/measure.h"
#include "platform/services/log.h"
#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"
#include "tests/archive/archive_rig.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

constexpr int kRows = 100000;
using bench::TimedMs;

ArchiveRecord Sample(int i) {
  ArchiveRecord r;
  r.period = 1 + i / 200;
  r.kind = i % 200 == 0 ? RecordKind::PowerOn : RecordKind::Word;
  r.word = "lantern";
  r.session = "Attic, \"north\" wing";
  r.location = "Old mill";
  r.date = "12/24/2026";
  r.time = "11:59:59 PM";
  r.utcMillis = 1798156799000 + i * 1000LL;
  r.seed = 42;
  r.text = "12/24/2026 11:59:59 PM: lantern";
  return r;
}

// A store file whose archive holds `rows` records, written in one transaction.
void Fill(const std::filesystem::path& file, int rows) {
  bench::ArchiveRows filed(file, "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, '42', ?9)");
  sqlite3_stmt* s = filed.Row();
  for (int i = 0; i < rows; ++i) {
    ArchiveRecord r = Sample(i);
    sqlite3_bind_int64(s, 1, r.period);
    std::string kind(RecordKindName(r.kind));
    sqlite3_bind_text(s, 2, kind.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, r.word.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 4, r.session.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 5, r.location.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 6, r.date.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 7, r.time.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 8, r.utcMillis);
    sqlite3_bind_text(s, 9, r.text.c_str(), -1, SQLITE_TRANSIENT);
    filed.Insert();
  }
}

// One record appended (one transaction, synced) to an archive of 1e5 rows.
void BM_ArchiveAppendPerRecord(benchmark::State& state) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  Fill(file, kRows);
  auto archive = OpenSqliteArchive(file);
  int i = kRows;
  for (auto _ : state) benchmark::DoNotOptimize(archive->Append(Sample(i++)));
}
BENCHMARK(BM_ArchiveAppendPerRecord)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading 1e5 records from the file and formatting them.
void BM_Export1e5(benchmark::State& state) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  Fill(file, kRows);
  auto archive = OpenSqliteArchive(file);
  const auto format = static_cast<ExportFormat>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::string out = ExportArchive(archive->Records(std::nullopt), format);
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(std::string(ExportExtension(format)));
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_Export1e5)
    ->Arg(static_cast<int>(ExportFormat::Csv))
    ->Arg(static_cast<int>(ExportFormat::Json))
    ->Arg(static_cast<int>(ExportFormat::Text))
    ->Unit(benchmark::kMillisecond);

// The receiver running with short scans for 5 minutes of frames: the worst and the mean
// frame, with a 1e5-row archive in the file (range 1) or an archive in memory (range 0).
// Then the frame of a confirmed clear of the log, and the worst of the 600 frames after it.
void BM_FramesWithArchive(benchmark::State& state) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  const bool onFile = state.range(0) != 0;
  if (onFile) Fill(file, kRows);
  double worst = 0, total = 0, clear = 0, tidy = 0;
  long frames = 0;
  for (auto _ : state) {
    ArchiveRig rig(onFile ? file : std::filesystem::path());
    rig.SetUp("bench", "here");
    rig.Itc().sensitivityFill->SetFill(0.01f);
    rig.PowerOn();
    for (int f = 0; f < 60 * 300; ++f) {
      const double ms = TimedMs([&] { rig.Step(); });
      worst = std::max(worst, ms);
      if (std::getenv("ARCHIVE_BENCH_TRACE") && ms > 3)
        std::fprintf(stderr, "frame %d: %.1f ms, %zu records\n", f, ms, rig.expected.size());
      total += ms;
      ++frames;
    }
    rig.Press("historyBtn");
    rig.Press("historyClear");
    clear = TimedMs([&] { rig.Press("clearYes"); });
    // The cleared rows leave the file a slice a frame.
    for (int f = 0; f < 600; ++f) tidy = std::max(tidy, TimedMs([&] { rig.Step(); }));
  }
  state.SetLabel(onFile ? "1e5 rows in the file" : "archive in memory");
  state.counters["worst_ms"] = worst;
  state.counters["mean_ms"] = total / static_cast<double>(std::max(1L, frames));
  state.counters["clear_ms"] = clear;
  state.counters["after_clear_worst_ms"] = tidy;
}
BENCHMARK(BM_FramesWithArchive)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace keldrim::test
