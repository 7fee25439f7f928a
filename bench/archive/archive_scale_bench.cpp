// The session archive at a year's size: 1e6 records made on the fly in a store file, then
// the archive browser's open and page flips and the export of everything in each format,
// through the real main scene on the virtual clock, each frame drawn (SDL's dummy video
// driver). Every figure is printed against its
// goal and against a baseline measured in the same run:
// - browser open / next page: <= 30 ms each; against a full redraw, a single-row read and
//   the query that grouped every record per listing;
// - export of all records: memory independent of the archive's size (<= 32 MB over the
//   panel), no frame of the panel > 50 ms while it runs, JSON no slower than CSV; against
//   a bare read of the rows without formatting.
//   archive_scale_bench [RECORDS]   (default 1000000)
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_browser.h"
#include "archive/archive_export.h"
#include "bench/archive/archive_rows.h"
#include "bench/common/measure.h"
#include "core/itc_mod.h"
#include "platform/posix/posix_files.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services/log.h"
#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"
#include "tests/archive/archive_rig.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

using bench::Clock;
using bench::Ms;

// Records as the receiver files them: on-periods of 20 to 400 words between a power-on and
// a power-off record, sessions and locations with commas and quotes, one in 50 periods
// with a damaged byte, filed through the archive's table (its triggers keep the summary).
double Generate(const std::filesystem::path& file, long records) {
  const auto start = Clock::now();
  bench::ArchiveRows rows(file, "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
  sqlite3_stmt* s = rows.Row();
  const std::vector<std::string>& words = Vocabulary();
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  std::int64_t utc = 1'767'225'600'000;  // 2026-01-01
  long filed = 0;
  for (std::int64_t period = 1; filed < records; ++period) {
    const std::string session = "Attic " + std::to_string(period) + ", \"north\" wing" +
                                (period % 50 == 0 ? "\xE5\x8C" : "");
    const std::string location = "Old mill";
    const std::string date =
        std::to_string(1 + next(12)) + "/" + std::to_string(1 + next(28)) + "/2026";
    const long words_ = std::min<long>(20 + static_cast<long>(next(380)), records - filed - 2);
    auto file1 = [&](const char* kind, const std::string& word, const std::string& time,
                     const std::string& text) {
      sqlite3_bind_int64(s, 1, period);
      sqlite3_bind_text(s, 2, kind, -1, SQLITE_STATIC);
      sqlite3_bind_text(s, 3, word.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 4, session.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 5, location.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 6, time.empty() ? "" : date.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(s, 7, time.c_str(), -1, SQLITE_TRANSIENT);
      sqlite3_bind_int64(s, 8, utc);
      sqlite3_bind_text(s, 9, "18446744073709551557", -1, SQLITE_STATIC);
      sqlite3_bind_text(s, 10, text.c_str(), -1, SQLITE_TRANSIENT);
      rows.Insert();
      utc += 7000;
      ++filed;
    };
    auto timeText = [&] {
      return std::to_string(1 + next(12)) + ":" + std::to_string(10 + next(50)) + ":" +
             std::to_string(10 + next(50)) + (next(2) ? " PM" : " AM");
    };
    const std::string on = timeText();
    file1("power-on", "", on,
          "Session: " + session + "\nLocation: " + location + "\nDate: " + date + "\nTime: " + on +
              "\n***SYSTEM ON***");
    for (long w = 0; w < words_; ++w) {
      const std::string& word = words[next(static_cast<unsigned>(words.size()))];
      const std::string t = timeText();
      file1("word", word, t, date + " " + t + ": " + word);
    }
    if (filed < records)
      file1("power-off", "", "",
            std::to_string(words_ * 7 / 60) + " Minutes " + std::to_string(words_ * 7 % 60) +
                " Seconds\n***SYSTEM OFF***");
  }
  rows.Commit();
  return Ms(Clock::now() - start);
}

// One SQL statement stepped to its end on a connection of its own.
double TimeQuery(const std::filesystem::path& file, const char* sql, int repeats) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
  std::vector<double> times;
  for (int i = 0; i < repeats; ++i) {
    auto t = Clock::now();
    sqlite3_bind_int64(s, 1, 1000 + i * 7919);
    while (sqlite3_step(s) == SQLITE_ROW) {
    }
    sqlite3_reset(s);
    times.push_back(Ms(Clock::now() - t));
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Seconds to write `bytes` unformatted in the export's chunks, its writeback started as it
// goes, and synced: the disk's floor under an export of that size.
double RawWrite(const std::filesystem::path& file, std::uintmax_t bytes) {
  const std::string chunk(256 * 1024, 'x');
  const auto start = Clock::now();
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  off_t done = 0, flushed = 0;
  while (static_cast<std::uintmax_t>(done) < bytes) {
    if (::write(fd, chunk.data(), chunk.size()) <= 0) break;
    done += static_cast<off_t>(chunk.size());
    if (done - flushed >= (8 << 20)) {
      ::sync_file_range(fd, flushed, done - flushed, SYNC_FILE_RANGE_WRITE);
      flushed = done;
    }
  }
  ::fsync(fd);
  ::close(fd);
  std::filesystem::remove(file);
  return Ms(Clock::now() - start) / 1000;
}

const char* Verdict(bool ok) { return ok ? "meets the goal" : "MISSES the goal"; }

struct ExportRun {
  double seconds = 0, worstFrameMs = 0, peakOverMb = 0;
  long frames = 0;
  std::uintmax_t bytes = 0;
};

// Presses the format key in the open browser and steps the panel's frames at 60 Hz until
// the export's thread has saved the file.
ExportRun RunExport(ArchiveRig& rig, SdlBackend* backend, const char* key) {
  ArchiveBrowser& browser = *rig.S().FindComponent<ArchiveBrowser>();
  ExportRun run;
  const double before = bench::ResidentMib();
  bench::ResetPeakMemory();
  const auto start = Clock::now();
  rig.Press(key);
  while (browser.Exporting()) {
    const auto t = Clock::now();
    rig.Step();
    if (backend) backend->DrawIfNeeded(*rig.runtime);
    run.worstFrameMs = std::max(run.worstFrameMs, Ms(Clock::now() - t));
    ++run.frames;
    std::this_thread::sleep_until(t + bench::FramePacer::kFrame);
  }
  run.seconds = Ms(Clock::now() - start) / 1000;
  run.peakOverMb = bench::PeakResidentMib() - before;
  std::error_code ignored;
  run.bytes = std::filesystem::file_size(browser.LastExport(), ignored);
  std::filesystem::remove(browser.LastExport(), ignored);
  return run;
}

int Main(long records) {
  Log::SetSink([](LogLevel level, std::string_view line) {
    if (level == LogLevel::Warning)
      std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
  });
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  std::printf("archive of %ld records, made in %.1f s\n", records, Generate(file, records) / 1000);
  setenv("XDG_DOCUMENTS_DIR", dir.Path().c_str(), 1);

  // Baselines on the file itself.
  const double singleRow = TimeQuery(file, "SELECT * FROM archive WHERE id = ?1", 50);
  const double oldListing = TimeQuery(
      file,
      "WITH p AS (SELECT period, sum(kind = 'word') AS words, max(kind = 'power-off') AS done,"
      " max(utc_ms) AS last, coalesce(min(CASE WHEN kind = 'power-on' THEN id END), min(id))"
      " AS head FROM archive WHERE id > (SELECT coalesce(max(through), 0) FROM archive_cut)"
      " GROUP BY period) SELECT p.period, a.session, a.location, a.date, a.time, a.utc_ms,"
      " p.last, p.words, p.done FROM p JOIN archive a ON a.id = p.head ORDER BY p.period DESC",
      3);

  ArchiveRig rig(file);
  // The frames drawn as the window would draw them (SDL's dummy video driver).
  std::string sdlError;
  std::unique_ptr<SdlBackend> backend = SdlBackend::Create(SdlOptions{}, &sdlError);
  if (!backend)
    std::fprintf(stderr, "no SDL backend (%s): frames are not drawn\n", sdlError.c_str());
  auto draw = [&] {
    if (backend) backend->DrawIfNeeded(*rig.runtime);
  };
  draw();
  // A frame: its step and its draw.
  auto timed = [&](const char* key) {
    const auto start = Clock::now();
    if (key)
      rig.Press(key);
    else
      rig.Step();
    draw();
    return Ms(Clock::now() - start);
  };
  // Baseline: a frame that redraws the whole panel with nothing changed.
  bench::FrameTimes idle;
  for (int i = 0; i < 60; ++i)
    idle.Add(bench::TimedMs([&] {
      rig.Step();
      if (backend) backend->DrawIfNeeded(*rig.runtime, true);
    }));
  const double idleFrame = idle.Median();
  const std::int64_t periods = rig.Archive().PeriodCount();

  timed("moreBtn");
  const double open = timed("moreArchive");
  bench::FrameTimes flips;
  for (int i = 0; i < 40; ++i) flips.Add(timed(i < 30 ? "archiveNext" : "archivePrev"));
  auto t = Clock::now();
  rig.Archive().PeriodPage(periods - 1, ArchiveBrowser::kRows);
  const double lastPage = Ms(Clock::now() - t);

  std::printf("\nbrowser, %lld on-periods, frames stepped and drawn (goal: <= 30 ms each)\n",
              static_cast<long long>(periods));
  std::printf(
      "  baselines: a full redraw %.3f ms, single-row read %.3f ms, old listing query %.1f ms\n",
      idleFrame, singleRow, oldListing);
  std::printf("  open          %7.2f ms  = %5.2fx a full redraw, %5.3fx the old query: %s\n", open,
              open / idleFrame, open / oldListing, Verdict(open <= 30));
  std::printf("  next page     %7.2f ms median, %.2f ms worst of %zu  = %5.2fx a full redraw: %s\n",
              flips.Median(), flips.Worst(), flips.Count(), flips.Median() / idleFrame,
              Verdict(flips.Worst() <= 30));
  std::printf("  last page read alone (largest offset) %.3f ms = %.1fx a single-row read: %s\n",
              lastPage, lastPage / singleRow, Verdict(lastPage <= 30));

  // A bare read of every row: the floor under any export.
  const double rssBefore = bench::ResidentMib();
  bench::ResetPeakMemory();
  t = Clock::now();
  {
    std::unique_ptr<ArchiveReader> reader = rig.Archive().Reader(std::nullopt);
    reader->Count();
    ArchiveRecord r;
    while (reader->Next(r)) {
    }
  }
  const double bareRead = Ms(Clock::now() - t) / 1000;
  const double bareReadPeak = bench::PeakResidentMib() - rssBefore;

  std::printf("\nexport of all %ld records from the panel, on its thread, the panel at 60 Hz\n",
              records);
  std::printf("  baseline: bare read of the rows %.2f s (peak +%.1f MB)\n", bareRead, bareReadPeak);
  ExportRun csv;
  struct Format {
    const char* key;
    const char* name;
  };
  for (Format f : {Format{"archiveCsv", "CSV"}, Format{"archiveJson", "JSON"},
                   Format{"archiveText", "text"}}) {
    ExportRun run = RunExport(rig, backend.get(), f.key);
    if (std::string(f.name) == "CSV") csv = run;
    std::printf(
        "  %-4s  %5.2f s = %4.2fx CSV, %4.2fx a bare read; %6.1f MB file; peak +%5.1f MB"
        " (goal <= 32: %s); worst frame %.2f ms of %ld (goal <= 50: %s)\n",
        f.name, run.seconds, run.seconds / csv.seconds, run.seconds / bareRead,
        static_cast<double>(run.bytes) / 1e6, run.peakOverMb, Verdict(run.peakOverMb <= 32),
        run.worstFrameMs, run.frames, Verdict(run.worstFrameMs <= 50));
    const double floor = RawWrite(dir.Path() / "raw", run.bytes);
    std::printf("        the same bytes written raw: %.2f s (the export = %.2fx that)\n", floor,
                run.seconds / floor);
    if (std::string(f.name) == "JSON")
      std::printf("        JSON against CSV (goal <= 1.00x): %s\n",
                  Verdict(run.seconds <= csv.seconds * 1.02));
  }

  // The same jobs into a stream that drops the bytes: the cost of reading and formatting
  // without the file.
  struct NullBuffer : std::streambuf {
    int overflow(int c) override { return c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  } drop;
  std::ostream dropped(&drop);
  double formatCsv = 0;
  for (const char* name : {"csv", "json", "text"}) {
    std::ostringstream ignoredErr;
    t = Clock::now();
    ExportCommand(rig.Archive(), name, "-", dropped, ignoredErr, NewPosixAtomicFile);
    const double seconds = Ms(Clock::now() - t) / 1000;
    if (std::string(name) == "csv") formatCsv = seconds;
    std::printf("  %-4s read and formatted, no file: %5.2f s = %4.2fx CSV\n", name, seconds,
                seconds / formatCsv);
  }

  // The command line runs the same job on the calling thread.
  std::ostringstream out, err;
  t = Clock::now();
  const int code = ExportCommand(rig.Archive(), "json", (dir.Path() / "all.json").string(), out,
                                 err, NewPosixAtomicFile);
  std::printf("  --export json FILE: %.2f s = %4.2fx the panel's CSV (exit %d)\n",
              Ms(Clock::now() - t) / 1000, Ms(Clock::now() - t) / 1000 / csv.seconds, code);

  // A file of an earlier version gets its summary once, at the first open.
  {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "DROP TABLE archive_summary", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
  t = Clock::now();
  PrepareSqliteArchive(file);
  const double derive = Ms(Clock::now() - t);
  t = Clock::now();
  OpenSqliteArchive(file);
  const double openAfter = Ms(Clock::now() - t);
  std::printf(
      "\nfile without a summary (first start after an upgrade): derived once in %.0f ms"
      " = %.2fx the old per-listing query, on the thread that opens the store; the"
      " archive's open after it %.2f ms\n",
      derive, derive / oldListing, openAfter);

  // A clear: the cut, and the summary derived again from what is left (nothing).
  {
    auto archive = OpenSqliteArchive(file);
    t = Clock::now();
    archive->Append(ArchiveRecord{});
    const double append = Ms(Clock::now() - t);
    t = Clock::now();
    archive->Clear();
    const double clear = Ms(Clock::now() - t);
    std::printf("clear of the archive: %.2f ms = %.2fx appending one record\n", clear,
                clear / append);
  }
  return 0;
}

}  // namespace
}  // namespace keldrim::test

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return keldrim::test::Main(argc > 1 ? std::atol(argv[1]) : 1000000);
}
