// The archive in the store file: the same answers as the memory archive, kept across
// reopening, beside the kv table, and a table it cannot use left alone; its period summary
// paged, kept across cuts and other writers and derived for a file that has none; readers
// that stream a snapshot.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/archive.h"
#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

ArchiveRecord Make(std::int64_t period, RecordKind kind, std::int64_t utc, std::string text) {
  ArchiveRecord r;
  r.period = period;
  r.kind = kind;
  r.word = kind == RecordKind::Word ? text : "";
  r.session = "s" + std::to_string(period);
  r.location = "l" + std::to_string(period);
  r.date = kind == RecordKind::PowerOff ? "" : "01/02/2026";
  r.time = kind == RecordKind::PowerOff ? "" : "3:04:05 AM";
  r.utcMillis = utc;
  r.seed = period == 2 ? std::nullopt : std::optional<std::uint64_t>(18446744073709551615ull);
  r.text = std::move(text);
  return r;
}

// Period 1 complete, period 2 cleared before its power-on was seen (words only), period 3
// still on.
const std::vector<ArchiveRecord> kRecords = {
    Make(1, RecordKind::PowerOn, 1000, "on"),  Make(1, RecordKind::Word, 2000, "be"),
    Make(1, RecordKind::Word, 3000, "it"),     Make(1, RecordKind::PowerOff, 9000, "off"),
    Make(2, RecordKind::Word, 12000, "moon"),  Make(2, RecordKind::PowerOff, 15000, "off"),
    Make(3, RecordKind::PowerOn, 20000, "on"), Make(3, RecordKind::Word, 21000, "x\ny"),
};

TEST(SqliteArchive, AnswersAsTheMemoryArchiveAndKeepsRowsAcrossReopening) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  auto store = OpenSqliteStore(file);
  MemoryArchive memory;
  {
    auto archive = OpenSqliteArchive(file);
    EXPECT_EQ(archive->Notice(), "");
    EXPECT_EQ(archive->LastPeriod(), 0);
    for (const ArchiveRecord& r : kRecords) {
      EXPECT_TRUE(archive->Append(r));
      memory.Append(r);
    }
  }
  auto archive = OpenSqliteArchive(file);
  EXPECT_EQ(archive->Records(std::nullopt), memory.Records(std::nullopt));
  EXPECT_EQ(archive->Records(2), memory.Records(2));
  EXPECT_EQ(archive->Periods(), memory.Periods());
  EXPECT_EQ(archive->LastPeriod(), 3);

  std::vector<PeriodSummary> periods = archive->Periods();
  ASSERT_EQ(periods.size(), 3u);
  EXPECT_EQ(periods[0].period, 3);  // newest first
  EXPECT_FALSE(periods[0].complete);
  EXPECT_EQ(periods[1].words, 1);
  EXPECT_EQ(periods[1].firstUtcMillis, 12000);  // no power-on: from its first record
  EXPECT_EQ(periods[2].lastUtcMillis - periods[2].firstUtcMillis, 8000);
  EXPECT_TRUE(periods[2].complete);

  // The kv table beside it is untouched, and a clear empties only the archive.
  EXPECT_TRUE(store->SetString("All_History", "text"));
  EXPECT_TRUE(archive->Clear());
  EXPECT_TRUE(archive->Records(std::nullopt).empty());
  EXPECT_EQ(OpenSqliteStore(file)->GetString("All_History", ""), "text");
}

int RowsInFile(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, "SELECT count(*) FROM archive", -1, &s, nullptr);
  sqlite3_step(s);
  int n = sqlite3_column_int(s, 0);
  sqlite3_finalize(s);
  sqlite3_close(db);
  return n;
}

// A clear hides every row from every reader at once; the rows leave the file a slice per
// Tidy(), also after a relaunch in between, and what is filed after the clear stays.
TEST(SqliteArchive, ClearIsImmediateForReadersAndErasedInSlices) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  auto store = OpenSqliteStore(file);
  {
    auto archive = OpenSqliteArchive(file);
    for (int i = 0; i < 2500; ++i) archive->Append(kRecords[static_cast<std::size_t>(i) % 8]);
  }
  auto archive = OpenSqliteArchive(file);
  auto reader = OpenSqliteArchive(file);
  EXPECT_TRUE(archive->Clear());
  EXPECT_TRUE(reader->Records(std::nullopt).empty());
  EXPECT_TRUE(reader->Periods().empty());
  EXPECT_EQ(reader->LastPeriod(), 0);
  ArchiveRecord after = Make(4, RecordKind::PowerOn, 30000, "on");
  EXPECT_TRUE(archive->Append(after));
  archive->Tidy();
  EXPECT_EQ(RowsInFile(file), 2301);
  archive.reset();
  archive = OpenSqliteArchive(file);
  for (int i = 0; i < 13; ++i) archive->Tidy();
  EXPECT_EQ(RowsInFile(file), 1);
  std::vector<ArchiveRecord> rows = reader->Records(std::nullopt);
  ASSERT_EQ(rows.size(), 1u);
  after.id = rows[0].id;
  EXPECT_EQ(rows[0], after);
  EXPECT_GT(rows[0].id, 2500);
}

TEST(SqliteArchive, UnusableTableOrFolderGivesAMemoryArchiveAndTouchesNothing) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "CREATE TABLE archive(note TEXT); INSERT INTO archive VALUES('mine')",
                     nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
  }
  auto archive = OpenSqliteArchive(file);
  EXPECT_NE(archive->Notice(), "");
  EXPECT_TRUE(archive->Append(kRecords[0]));  // kept for this run
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT group_concat(note) FROM archive", -1, &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), "mine");
  sqlite3_finalize(s);
  sqlite3_close(db);

  EXPECT_NE(OpenSqliteArchive(dir.Path() / "no" / "folder" / "store.sqlite3")->Notice(), "");
}

void Exec(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Every page of every size equals the slice of the memory archive's list, through clears
// (a period cut in the middle starts again from its first later record), records filed by
// another connection and a file of an earlier version without a summary.
TEST(SqliteArchive, PagesOfThePeriodSummaryEqualTheMemoryArchive) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  auto store = OpenSqliteStore(file);
  auto archive = OpenSqliteArchive(file);
  MemoryArchive memory;
  auto both = [&](const ArchiveRecord& r) {
    EXPECT_TRUE(archive->Append(r));
    memory.Append(r);
  };
  auto expectSame = [&](const char* when) {
    SCOPED_TRACE(when);
    const std::vector<PeriodSummary> all = memory.Periods();
    EXPECT_EQ(archive->Periods(), all);
    EXPECT_EQ(archive->PeriodCount(), static_cast<std::int64_t>(all.size()));
    EXPECT_EQ(archive->LastPeriod(), memory.LastPeriod());
    for (int size : {1, 2, 6})
      for (std::int64_t offset = 0; offset <= static_cast<std::int64_t>(all.size()) + 1;
           offset += size)
        EXPECT_EQ(archive->PeriodPage(offset, size), memory.PeriodPage(offset, size))
            << offset << "+" << size;
  };
  for (int round = 0; round < 3; ++round)
    for (const ArchiveRecord& r : kRecords) {
      ArchiveRecord copy = r;
      copy.period += round * 3;
      both(copy);
    }
  expectSame("filed");
  std::vector<PeriodSummary> periods = archive->Periods();
  EXPECT_EQ(periods.back().onTime, "off");  // the power-off record's first line
  EXPECT_EQ(periods.front().onTime, "");    // still on

  // Cut in the middle of period 10: what follows has no power-on, its head is its first.
  both(Make(10, RecordKind::PowerOn, 40000, "on"));
  both(Make(10, RecordKind::Word, 41000, "one"));
  EXPECT_TRUE(archive->Clear());
  EXPECT_TRUE(memory.Clear());
  expectSame("cleared");
  both(Make(10, RecordKind::Word, 42000, "two"));
  both(Make(10, RecordKind::PowerOff, 43000, "1 Minutes 2 Seconds\n***SYSTEM OFF***"));
  both(Make(11, RecordKind::Word, 50000, "no power-on"));
  both(Make(11, RecordKind::PowerOn, 51000, "late power-on"));
  expectSame("after the cut");
  EXPECT_EQ(archive->Periods()[1].onTime, "1 Minutes 2 Seconds");

  // Another connection's inserts reach the summary too.
  Exec(file,
       "INSERT INTO archive(period, kind, word, session, location, date, time, utc_ms, seed,"
       " record) VALUES(12, 'power-on', '', 's12', 'l12', '01/02/2026', '3:04:05 AM', 60000,"
       " NULL, 'on')");
  memory.Append([] {
    ArchiveRecord r = Make(12, RecordKind::PowerOn, 60000, "on");
    r.seed.reset();
    return r;
  }());
  expectSame("written by another connection");

  // A file of an earlier version: no summary; it is derived ahead of the open (on the
  // thread that opens the store), or else at the open.
  for (bool ahead : {true, false}) {
    archive.reset();
    Exec(file,
         "DROP TRIGGER archive_summary_add; DROP TRIGGER archive_summary_cut;"
         " DROP TRIGGER archive_summary_recut; DROP TABLE archive_summary;");
    if (ahead) {
      PrepareSqliteArchive(file);
      Exec(file, "INSERT INTO archive_summary SELECT * FROM archive_summary WHERE 0");
    }
    archive = OpenSqliteArchive(file);
    expectSame(ahead ? "derived ahead" : "derived at the open");
  }
  EXPECT_EQ(archive->Notice(), "");
  both(Make(12, RecordKind::Word, 61000, "after"));
  expectSame("derived, then filed");
}

// A reader counts and hands out the records of the moment it began, on a thread of its
// own, while the archive is appended to and cleared on another.
TEST(SqliteArchive, ReaderStreamsASnapshotWhileTheArchiveIsWritten) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  auto store = OpenSqliteStore(file);
  auto archive = OpenSqliteArchive(file);
  for (const ArchiveRecord& r : kRecords) archive->Append(r);
  const std::vector<ArchiveRecord> before = archive->Records(std::nullopt);
  struct Case {
    std::optional<std::int64_t> period;
    std::size_t count;
  };
  for (const Case& c : {Case{std::nullopt, 8}, Case{1, 4}, Case{3, 2}, Case{99, 0}}) {
    std::unique_ptr<ArchiveReader> reader = archive->Reader(c.period);
    std::vector<ArchiveRecord> read;
    std::int64_t count = -2;
    std::thread t([&] {
      count = reader->Count();
      ArchiveRecord r;
      while (reader->Next(r)) read.push_back(r);
    });
    t.join();
    EXPECT_EQ(count, static_cast<std::int64_t>(c.count));
    EXPECT_EQ(read, archive->Records(c.period));
    EXPECT_EQ(reader->Error(), "");
  }

  std::unique_ptr<ArchiveReader> reader = archive->Reader(std::nullopt);
  ASSERT_EQ(reader->Count(), 8);
  ArchiveRecord r;
  ASSERT_TRUE(reader->Next(r));
  EXPECT_TRUE(archive->Append(Make(4, RecordKind::PowerOn, 30000, "on")));
  EXPECT_TRUE(archive->Clear());
  for (int i = 0; i < 20; ++i) archive->Tidy();
  std::vector<ArchiveRecord> read = {r};
  while (reader->Next(r)) read.push_back(r);
  EXPECT_EQ(read, before);
  EXPECT_EQ(reader->Error(), "");

  // A file that is not there: the reader says so.
  auto missing = OpenSqliteArchive(dir.Path() / "gone.sqlite3");
  std::filesystem::remove(dir.Path() / "gone.sqlite3");
  std::unique_ptr<ArchiveReader> lost = missing->Reader(std::nullopt);
  EXPECT_EQ(lost->Count(), -1);
  EXPECT_NE(lost->Error(), "");
}

}  // namespace
}  // namespace keldrim::test
