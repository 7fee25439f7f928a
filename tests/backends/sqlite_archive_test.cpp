// The archive in the store file: the same answers as the memory archive, kept across
// reopening, beside the kv table, and a table it cannot use left alone.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>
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

}  // namespace
}  // namespace keldrim::test
