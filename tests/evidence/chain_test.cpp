// The archive's hash chain in a real SQLite file: written with every record, carried across
// reopening, started afresh by a clear, absent (unchained, not broken) for the rows of a
// file of an earlier version, and broken by a changed or removed row.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "platform/nettle/sha256.h"
#include "platform/services/record_chain.h"
#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"
#include "platform/sqlite/sqlite_writer.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

// The id is left alone, since the archive gives it when the record is appended. The time stamp
// moves only with the length of the word: "moon" adds 4 ms and an empty word adds nothing, so two
// records may share a time and the order must come from the ids.
ArchiveRecord Make(std::int64_t period, RecordKind kind, std::string word) {
  ArchiveRecord r;
  r.period = period;
  r.kind = kind;
  r.word = word;
  r.session = "night";
  r.location = "attic";
  r.date = "01/02/2026";
  r.time = "3:04:05 AM";
  r.utcMillis = 1767322000000 + static_cast<std::int64_t>(word.size());
  r.seed = 42;
  r.text = "01/02/2026 3:04:05 AM: " + word;
  if (kind == RecordKind::PowerOn) r.targets = "moon\nwater";
  return r;
}

// Works through a connection of its own, past the archive's code, so a test can lay out a file or
// change rows without the chain being kept up.
void Exec(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // An EXPECT, not an ASSERT, so that a failing statement still reaches sqlite3_close below.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// The live records of `archive` checked against its links, as a package check does.
ChainCheck Check(SessionArchive& archive, std::optional<std::int64_t> period = std::nullopt) {
  std::vector<ArchiveRecord> records = archive.Records(period);
  // Links are matched to records by id and not by position, because some records may have no link
  // and the two lists would then slip against each other.
  std::map<std::int64_t, ChainLink> byId;
  for (ChainLink& link : archive.ChainLinks(period)) byId[link.id] = link;
  std::vector<std::optional<ChainLink>> links;
  for (ArchiveRecord& r : records) {
    auto it = byId.find(r.id);
    if (it == byId.end()) {
      // An empty place keeps the list as long as the records. CheckChain can then tell which
      // record lacks its link.
      links.emplace_back();
      continue;
    }
    // The targets are stored with the link, so they are put back on the record before the check
    // compares the two.
    r.targets = it->second.targets;
    links.emplace_back(it->second);
  }
  return CheckChain(records, links, [](std::string_view bytes) { return Sha256Of(bytes); });
}

TEST(ArchiveChain, Sha256IsTheStandardOne) {
  // The well-known digest of "abc" ties the hash to the standard; the checks after it only compare
  // the code with itself.
  EXPECT_EQ(HashHex(Sha256Of("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Feeding "a" and then "bc" must give the same digest as "abc" in one piece.
  Sha256Stream stream;
  stream.Update("a");
  stream.Update("bc");
  EXPECT_EQ(stream.Finish(), Sha256Of("abc"));
  EXPECT_EQ(HashFromHex(HashHex(Sha256Of("x"))), Sha256Of("x"));
  EXPECT_EQ(HashFromHex("zz"), std::nullopt);
}

TEST(ArchiveChain, EveryRecordLinksToTheOneBeforeAcrossReopenAndAClearStartsAfresh) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  {
    // The scope closes the archive, so the next append has to pick up the last hash from the file
    // and not from memory.
    auto archive = OpenSqliteArchive(file);
    ASSERT_TRUE(archive->Append(Make(1, RecordKind::PowerOn, "")));
    ASSERT_TRUE(archive->Append(Make(1, RecordKind::Word, "moon")));
    ASSERT_TRUE(archive->Append(Make(1, RecordKind::PowerOff, "")));
  }
  auto archive = OpenSqliteArchive(file);
  ASSERT_TRUE(archive->Append(Make(2, RecordKind::PowerOn, "")));
  ASSERT_TRUE(archive->Append(Make(2, RecordKind::Word, "key")));
  std::vector<ChainLink> links = archive->ChainLinks(std::nullopt);
  ASSERT_EQ(links.size(), 5u);
  EXPECT_EQ(links[0].prev, kChainStart);
  EXPECT_EQ(links[0].targets, "moon\nwater");
  // The step at i = 3 is the one that crosses the reopening: the power-on of period 2 must name
  // the hash of the power-off of period 1.
  for (std::size_t i = 1; i < links.size(); ++i) EXPECT_EQ(links[i].prev, links[i - 1].hash);
  ChainCheck all = Check(*archive);
  EXPECT_TRUE(all.ok) << all.failure;
  EXPECT_EQ(all.chained, 5);
  EXPECT_EQ(all.chainStarts, 1);
  // One period on its own: its first link chains to the period before, which is fine.
  ChainCheck second = Check(*archive, 2);
  EXPECT_TRUE(second.ok) << second.failure;
  EXPECT_EQ(second.chained, 2);
  // No start is counted, because the first link shown carries a real hash from period 1 and not
  // kChainStart.
  EXPECT_EQ(second.chainStarts, 0);

  ASSERT_TRUE(archive->Clear());
  EXPECT_TRUE(archive->ChainLinks(std::nullopt).empty());
  ASSERT_TRUE(archive->Append(Make(3, RecordKind::PowerOn, "")));
  ASSERT_TRUE(archive->Append(Make(3, RecordKind::Word, "door")));
  // Clear hides the old records at once, while their rows may still be in the file. The calls to
  // Tidy give the erasing time to finish before the table is counted below.
  for (int i = 0; i < 10; ++i) archive->Tidy();
  archive.reset();
  archive = OpenSqliteArchive(file);
  links = archive->ChainLinks(std::nullopt);
  ASSERT_EQ(links.size(), 2u);
  // The chain starts afresh even though the file was closed and opened again after the clear.
  EXPECT_EQ(links[0].prev, kChainStart);
  EXPECT_EQ(links[1].prev, links[0].hash);
  ChainCheck after = Check(*archive);
  EXPECT_TRUE(after.ok) << after.failure;
  EXPECT_EQ(after.chainStarts, 1);
  // The erased records took their links with them.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* s = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM archive_chain", -1, &s, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(s), SQLITE_ROW);
  // Counted in the table itself, since ChainLinks was already empty right after Clear and so can't
  // show whether the rows are gone. The two left are the power-on and "door".
  EXPECT_EQ(sqlite3_column_int(s, 0), 2);
  sqlite3_finalize(s);
  sqlite3_close(db);
}

TEST(ArchiveChain, RecordsQueuedOnTheWriterAreLinkedInTheirFramesTransaction) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  OpenSqliteStore(file);  // the writer needs the file
  {
    // The writer is declared before the archive that holds a pointer to it, so it is destroyed
    // after the archive.
    SqliteWriter writer(file);
    SqliteOpenOptions options;
    options.writer = &writer;
    auto archive = OpenSqliteArchive(file, options);
    ASSERT_TRUE(archive->Append(Make(1, RecordKind::PowerOn, "")));
    ASSERT_TRUE(archive->Append(Make(1, RecordKind::Word, "moon")));
    // The seal falls between the second and third records, so the third must link to a hash from
    // before the seal.
    writer.Seal();
    ASSERT_TRUE(archive->Append(Make(1, RecordKind::Word, "key")));
    ChainCheck check = Check(*archive);  // reads wait for what was queued
    EXPECT_TRUE(check.ok) << check.failure;
    EXPECT_EQ(check.chained, 3);
    // Clear and the append after it go through the same writer, and the new record must not link
    // to a record queued before the clear.
    ASSERT_TRUE(archive->Clear());
    ASSERT_TRUE(archive->Append(Make(2, RecordKind::PowerOn, "")));
    std::vector<ChainLink> links = archive->ChainLinks(std::nullopt);
    ASSERT_EQ(links.size(), 1u);
    EXPECT_EQ(links[0].prev, kChainStart);
  }
  // Read only, as --export opens it: the same links, nothing written.
  std::string error;
  auto reading = OpenSqliteArchiveForReading(file, error);
  ASSERT_TRUE(reading) << error;
  EXPECT_EQ(reading->ChainLinks(std::nullopt).size(), 1u);
  EXPECT_TRUE(Check(*reading).ok);
}

TEST(ArchiveChain, RowsOfAnEarlierFileAreUnchainedAndLeftAsTheyWere) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  // The archive table as an earlier version made it, with two rows.
  Exec(file,
       "CREATE TABLE archive(id INTEGER PRIMARY KEY AUTOINCREMENT, period INTEGER NOT NULL,"
       " kind TEXT NOT NULL, word TEXT NOT NULL, session TEXT NOT NULL, location TEXT NOT NULL,"
       " date TEXT NOT NULL, time TEXT NOT NULL, utc_ms INTEGER NOT NULL, seed TEXT,"
       " record TEXT NOT NULL);"
       "CREATE INDEX archive_period ON archive(period);"
       "INSERT INTO archive VALUES(NULL, 1, 'power-on', '', 's', 'l', 'd', 't', 1, '7', 'on');"
       "INSERT INTO archive VALUES(NULL, 1, 'word', 'old', 's', 'l', 'd', 't', 2, '7', 'd t: "
       "old');");
  // Opening must accept a table without links and raise no notice. The new record gets id 3 and
  // the first link in the file.
  auto archive = OpenSqliteArchive(file);
  ASSERT_EQ(archive->Notice(), "");
  ASSERT_TRUE(archive->Append(Make(1, RecordKind::Word, "new")));
  ChainCheck check = Check(*archive);
  EXPECT_TRUE(check.ok) << check.failure;
  // Rows 1 and 2 come before the first link, so they count as unchained and the check still
  // passes. Row 3 starts the chain.
  EXPECT_EQ(check.unchained, 2);
  EXPECT_EQ(check.chained, 1);
  EXPECT_EQ(check.chainStarts, 1);
  std::vector<ArchiveRecord> records = archive->Records(std::nullopt);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1].word, "old");
  EXPECT_EQ(records[1].text, "d t: old");
  archive.reset();
  // Read only, a file without the chain's table has no links and nothing broken.
  const auto old = dir.Path() / "old.sqlite3";
  Exec(old,
       "CREATE TABLE archive(id INTEGER PRIMARY KEY AUTOINCREMENT, period INTEGER NOT NULL,"
       " kind TEXT NOT NULL, word TEXT NOT NULL, session TEXT NOT NULL, location TEXT NOT NULL,"
       " date TEXT NOT NULL, time TEXT NOT NULL, utc_ms INTEGER NOT NULL, seed TEXT,"
       " record TEXT NOT NULL);"
       "CREATE TABLE archive_cut(one INTEGER PRIMARY KEY CHECK(one = 1), through INTEGER NOT NULL);"
       "INSERT INTO archive VALUES(NULL, 1, 'word', 'old', 's', 'l', 'd', 't', 2, '7', 'd t: "
       "old');");
  std::string error;
  auto reading = OpenSqliteArchiveForReading(old, error);
  ASSERT_TRUE(reading) << error;
  ChainCheck readOnly = Check(*reading);
  EXPECT_TRUE(readOnly.ok) << readOnly.failure;
  EXPECT_EQ(readOnly.unchained, 1);
}

TEST(ArchiveChain, AChangedOrRemovedRowBreaksTheChain) {
  struct Case {
    const char* name;
    const char* sql;
    const char* failure;
  };
  // The ids are 1 for the power-on, 2 for "moon" and 3 for "key". Changing row 2 spoils its own
  // hash; removing it leaves row 3 naming a hash that is gone. A missing link on row 2 is an error
  // and not an unchained row, because row 1 before it is chained.
  for (const Case& c : {
           Case{"changed word", "UPDATE archive SET word = 'mood' WHERE id = 2", "does not match"},
           Case{"removed row", "DELETE FROM archive WHERE id = 2", "chain is broken"},
           Case{"changed link", "UPDATE archive_chain SET prev = zeroblob(32) WHERE id = 3",
                "chain is broken"},
           Case{"removed link",
                "DROP TRIGGER archive_chain_erase; DELETE FROM archive_chain WHERE id = 2",
                "no chain link"},
       }) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto file = dir.Path() / "store.sqlite3";
    {
      auto archive = OpenSqliteArchive(file);
      // The empty string stands for the power-on: its first character is the terminator, so *w is
      // false.
      for (const char* w : {"", "moon", "key"})
        ASSERT_TRUE(archive->Append(Make(1, *w ? RecordKind::Word : RecordKind::PowerOn, w)));
    }
    // The row is changed after the first archive is closed and before the second is opened, so the
    // check sees only what the file holds.
    Exec(file, c.sql);
    auto archive = OpenSqliteArchive(file);
    ChainCheck check = Check(*archive);
    EXPECT_FALSE(check.ok);
    EXPECT_NE(check.failure.find(c.failure), std::string::npos) << check.failure;
  }
}

}  // namespace
}  // namespace keldrim::test
