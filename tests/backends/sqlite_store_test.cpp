// The SQLite store on real files: durability across reopen, damaged files, unusable paths.
#include "platform/sqlite/sqlite_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/local/quit_signals.h"
#include "platform/services/log.h"
#include "tests/common/file_bytes.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;

// The generator is seeded, so a run with the same size and seed repeats the same bytes. Tests
// compare against the string they kept, not against fixed literals.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string bytes(size, '\0');
  // The distribution draws int because the standard does not allow char as its type; the cast then
  // narrows 0..255 to one byte.
  for (char& b : bytes) b = static_cast<char>(byte(engine));
  return bytes;
}

// Files in `dir` whose names start with `prefix`.
std::vector<fs::path> FilesStartingWith(const fs::path& dir, const std::string& prefix) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    // rfind with start position 0 can match only at the very beginning, which makes it a prefix
    // test.
    if (entry.path().filename().string().rfind(prefix, 0) == 0) found.push_back(entry.path());
  }
  // Directory iteration has no fixed order. Sorting makes indexes usable: a name comes before the
  // same name with "-journal" added, which the garbage-file test relies on.
  std::sort(found.begin(), found.end());
  return found;
}

// Picks out the texts of warning-level entries only, in log order, so entries at other levels do
// not upset the tests that expect an exact number of warnings.
std::vector<std::string> Warnings(const LogCapture& log) {
  std::vector<std::string> warnings;
  for (const LogEntry& entry : log.Entries()) {
    if (entry.level == LogLevel::Warning) warnings.push_back(entry.text);
  }
  return warnings;
}

// About 8 MB of history-like text: several lines, multi-byte characters, quotes and SQL.
std::string BigHistory() {
  // The quote and parenthesis would end a string literal and run the DROP if a value were ever
  // pasted into the SQL text.
  std::string line = "03/07/2026 12:05:09 AM  Wörd «ghost» 幽霊 شبح '); DROP TABLE kv; --\n";
  std::string text;
  // The loop stops at the first size of 8 MiB or more, so it overshoots by less than one line;
  // reserving one extra line avoids any reallocation.
  text.reserve(8 * 1024 * 1024 + line.size());
  while (text.size() < 8 * 1024 * 1024) text += line;
  return text;
}

// The first store is destroyed at the end of the inner scope, so the second round of reads can
// only be answered from the file.
TEST(SqliteStoreTest, ValuesSurviveReopenOfTheSameFile) {
  TempDir dir;
  fs::path file = dir.Path() / "nested" / "data" / "store.sqlite3";  // folders are created
  const std::string big = BigHistory();
  {
    LogCapture log;
    auto store = OpenSqliteStore(file);
    EXPECT_TRUE(store->SetString("All_History", big));
    EXPECT_TRUE(store->SetString("empty", ""));
    EXPECT_TRUE(store->SetString("", "empty key"));
    EXPECT_TRUE(store->SetString("quote'\"key", "line one\nline two\r\n\ttab"));
    EXPECT_EQ(store->GetString("All_History", "x"), big);
    EXPECT_TRUE(Warnings(log).empty());
  }
  ASSERT_TRUE(fs::is_regular_file(file));
  LogCapture log;
  auto store = OpenSqliteStore(file);
  EXPECT_EQ(store->GetString("All_History", "x"), big);
  // A stored empty value must come back as empty. Getting "fallback" would mean that it was
  // confused with a missing key.
  EXPECT_EQ(store->GetString("empty", "fallback"), "");
  EXPECT_EQ(store->GetString("", "fallback"), "empty key");
  EXPECT_EQ(store->GetString("quote'\"key", ""), "line one\nline two\r\n\ttab");
  EXPECT_TRUE(Warnings(log).empty());
  EXPECT_TRUE(FilesStartingWith(file.parent_path(), "store.sqlite3.corrupt").empty());
}

TEST(SqliteStoreTest, MissingKeyGivesTheFallback) {
  TempDir dir;
  auto store = OpenSqliteStore(dir.Path() / "store.sqlite3");
  EXPECT_EQ(store->GetString("All_History", ""), "");
  // Asking for the same key again with another fallback shows that the first read did not store
  // its own.
  EXPECT_EQ(store->GetString("All_History", "default text"), "default text");
  ASSERT_TRUE(store->SetString("other", "value"));
  EXPECT_EQ(store->GetString("All_History", "default text"), "default text");
  // "othe" is a prefix of the stored "other", so this fails if keys are matched by anything looser
  // than equality.
  EXPECT_EQ(store->GetString("othe", "no prefix match"), "no prefix match");
}

TEST(SqliteStoreTest, OverwritingAKeyKeepsOnlyTheLastValue) {
  TempDir dir;
  fs::path file = dir.Path() / "store.sqlite3";
  const std::string big = BigHistory();
  {
    auto store = OpenSqliteStore(file);
    ASSERT_TRUE(store->SetString("All_History", big));
    // The value shrinks from about 8 MB to 5 bytes and then grows to 23, so leftovers of a longer
    // value or a cut at an earlier length would show.
    ASSERT_TRUE(store->SetString("All_History", "short"));
    EXPECT_EQ(store->GetString("All_History", ""), "short");
    ASSERT_TRUE(store->SetString("All_History", "shorter and then longer"));
  }
  auto store = OpenSqliteStore(file);
  EXPECT_EQ(store->GetString("All_History", ""), "shorter and then longer");

  // The rows are counted through a separate SQLite connection because GetString returns one value
  // and would not reveal stale rows behind it. Read-only access keeps the check from changing the
  // file.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* count = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM kv", -1, &count, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(count, 0), 1);
  // The statement has to be finalized first: sqlite3_close refuses to close a connection that
  // still has one open.
  sqlite3_finalize(count);
  sqlite3_close(db);
}

TEST(SqliteStoreTest, GarbageFileIsMovedAsideIntactAndAFreshStoreStarts) {
  TempDir dir;
  fs::path file = dir.Path() / "store.sqlite3";
  const std::string garbage = RandomBytes(64 * 1024, 7);
  // SQLite takes a file named like the database plus "-journal" as its rollback journal. Left in
  // place, it would be paired with the fresh database, so it must move along with the damaged
  // file.
  const std::string staleJournal = RandomBytes(5000, 8);
  WriteFile(file, garbage);
  WriteFile(file.string() + "-journal", staleJournal);

  LogCapture log;
  auto store = OpenSqliteStore(file);
  EXPECT_EQ(store->GetString("All_History", "fallback"), "fallback");

  std::vector<fs::path> aside = FilesStartingWith(dir.Path(), "store.sqlite3.corrupt-");
  ASSERT_EQ(aside.size(), 2u);  // the file and its journal, under the same new name
  EXPECT_EQ(ReadFile(aside[0]), garbage);
  EXPECT_EQ(aside[1].string(), aside[0].string() + "-journal");
  EXPECT_EQ(ReadFile(aside[1]), staleJournal);

  std::vector<std::string> warnings = Warnings(log);
  ASSERT_EQ(warnings.size(), 1u);
  // The new name starts with the old path, so a search for the path alone would also match inside
  // it. The trailing space requires the original path to be named by itself.
  EXPECT_NE(warnings[0].find(file.string() + " "), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find(aside[0].string()), std::string::npos) << warnings[0];

  // The fresh store is a real file again.
  ASSERT_TRUE(store->SetString("All_History", "after"));
  // Closes the store first, so the reopened one reads from the file.
  store.reset();
  auto reopened = OpenSqliteStore(file);
  EXPECT_EQ(reopened->GetString("All_History", ""), "after");
  // Still two: the reopen found the fresh file sound and set nothing more aside.
  EXPECT_EQ(FilesStartingWith(dir.Path(), "store.sqlite3.corrupt-").size(), 2u);
}

TEST(SqliteStoreTest, AMovedAsideFileIsNeverOverwritten) {
  TempDir dir;
  fs::path file = dir.Path() / "store.sqlite3";
  std::vector<std::string> garbages = {RandomBytes(3000, 1), RandomBytes(9000, 2),
                                       RandomBytes(100, 3)};
  // Each round damages the same path again, and its store is closed at the end of the loop body.
  // Three moves in quick succession must therefore yield three different names.
  for (const std::string& garbage : garbages) {
    WriteFile(file, garbage);
    LogCapture log;
    auto store = OpenSqliteStore(file);
    EXPECT_EQ(Warnings(log).size(), 1u);
  }
  std::vector<fs::path> aside = FilesStartingWith(dir.Path(), "store.sqlite3.corrupt-");
  ASSERT_EQ(aside.size(), garbages.size());
  // The sort order of the names need not follow the order of the moves, so the files are matched
  // by content.
  std::vector<std::string> contents;
  for (const fs::path& path : aside) contents.push_back(ReadFile(path));
  for (const std::string& garbage : garbages) {
    EXPECT_NE(std::find(contents.begin(), contents.end(), garbage), contents.end());
  }
}

TEST(SqliteStoreTest, DamagedPagesBehindAValidHeaderAreFound) {
  TempDir dir;
  fs::path file = dir.Path() / "store.sqlite3";
  {
    auto store = OpenSqliteStore(file);
    // 200 values of 300 bytes make 60,000 bytes, which fill more than fourteen pages of 4096, so
    // the page overwritten below is one in use.
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(store->SetString("key" + std::to_string(i), std::string(300, 'a' + i % 26)));
    }
  }
  std::string bytes = ReadFile(file);
  ASSERT_GT(bytes.size(), 3u * 4096);
  std::string noise = RandomBytes(4096, 11);
  // The noise is exactly as long as what it replaces, so the file size and the header on the first
  // page stay right. Only a check that reads beyond the header can notice the damage.
  bytes.replace(4096, noise.size(), noise);  // the page after the schema page
  WriteFile(file, bytes);

  LogCapture log;
  auto store = OpenSqliteStore(file);
  std::vector<fs::path> aside = FilesStartingWith(dir.Path(), "store.sqlite3.corrupt-");
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), bytes);
  EXPECT_EQ(Warnings(log).size(), 1u);
  // Nothing is salvaged from the damaged file: key1 was stored there, yet the new store gives the
  // fallback.
  EXPECT_EQ(store->GetString("key1", "fresh"), "fresh");
  EXPECT_TRUE(store->SetString("key1", "new"));
}

TEST(SqliteStoreTest, AnEmptyFileIsAnEmptyStore) {
  TempDir dir;
  fs::path file = dir.Path() / "store.sqlite3";
  // SQLite itself treats a zero-length file as a valid empty database, so this must not be handled
  // as damage.
  WriteFile(file, "");
  LogCapture log;
  {
    auto store = OpenSqliteStore(file);
    EXPECT_EQ(store->GetString("All_History", "none"), "none");
    EXPECT_TRUE(store->SetString("All_History", "kept"));
  }
  EXPECT_TRUE(Warnings(log).empty());
  EXPECT_TRUE(FilesStartingWith(dir.Path(), "store.sqlite3.corrupt").empty());
  EXPECT_GT(fs::file_size(file), 0u);
  EXPECT_EQ(OpenSqliteStore(file)->GetString("All_History", ""), "kept");
}

TEST(SqliteStoreTest, AFolderInThePlaceOfTheFileGivesAMemoryStore) {
  TempDir dir;
  fs::path file = dir.Path() / "store.sqlite3";
  fs::create_directory(file);
  // A folder with something in it shows that the store neither removes nor renames what stands at
  // its path.
  WriteFile(file / "inside.txt", "keep me");

  LogCapture log;
  auto store = OpenSqliteStore(file);
  ASSERT_NE(store, nullptr);
  EXPECT_EQ(store->GetString("All_History", "none"), "none");
  EXPECT_TRUE(store->SetString("All_History", "in memory"));
  EXPECT_EQ(store->GetString("All_History", "none"), "in memory");

  std::vector<std::string> warnings = Warnings(log);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(file.string()), std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("memory"), std::string::npos) << warnings[0];
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(ReadFile(file / "inside.txt"), "keep me");
  EXPECT_TRUE(FilesStartingWith(dir.Path(), "store.sqlite3.corrupt").empty());
}

TEST(SqliteStoreTest, AFileInThePlaceOfTheFolderGivesAMemoryStore) {
  TempDir dir;
  // A regular file named "data" makes it impossible to create the parent folder, so the failure
  // comes before any database file could exist.
  WriteFile(dir.Path() / "data", "a file, not a folder");
  LogCapture log;
  auto store = OpenSqliteStore(dir.Path() / "data" / "store.sqlite3");
  EXPECT_TRUE(store->SetString("k", "v"));
  EXPECT_EQ(store->GetString("k", ""), "v");
  EXPECT_EQ(Warnings(log).size(), 1u);
  EXPECT_EQ(ReadFile(dir.Path() / "data"), "a file, not a folder");
}

TEST(SqliteStoreTest, AFailedWriteReturnsFalseWarnsAndKeepsTheOldValue) {
  TempDir dir;
  fs::path file = dir.Path() / "store.sqlite3";
  // With a zero timeout, a write that meets a lock fails at once instead of holding up the test.
  auto store = OpenSqliteStore(file, std::chrono::milliseconds(0));
  ASSERT_TRUE(store->SetString("All_History", "old"));

  // Another connection holds the write lock, and the store does not wait for it.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
  // EXCLUSIVE takes the lock right here; a plain BEGIN would wait until the first statement that
  // needs it.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  {
    LogCapture log;
    EXPECT_FALSE(store->SetString("All_History", "new"));
    std::vector<std::string> warnings = Warnings(log);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("All_History"), std::string::npos) << warnings[0];
  }
  ASSERT_EQ(sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(other);

  // The same store object is used again after the lock is gone: one failed write must not leave it
  // stuck or switch it to memory.
  EXPECT_EQ(store->GetString("All_History", ""), "old");
  EXPECT_TRUE(store->SetString("All_History", "new"));
  EXPECT_EQ(store->GetString("All_History", ""), "new");
}

// A kv table the store cannot use as its own (an older or foreign file) is set aside like
// a damaged file; tables that keep one row per key are used as they are.
TEST(SqliteStoreTest, AForeignKvTableIsMovedAside) {
  struct Case {
    std::string schema;
    bool usable;
  };
  constexpr const char* kRow = "INSERT INTO kv(key, value) VALUES('All_History', 'older');";
  const std::string row = kRow;
  // A table is usable only if a key can have one row at most. UNIQUE(key, value) still allows two
  // rows with one key and different values, and the partial index skips 'All_History', since 'A'
  // sorts before 'm'.
  const Case cases[] = {
      {"CREATE TABLE kv(key TEXT, value TEXT);" + row, false},  // no unique key: a row per save
      {"CREATE TABLE kv(key TEXT, value TEXT, UNIQUE(key, value));" + row, false},
      {"CREATE TABLE kv(key TEXT PRIMARY KEY, val TEXT)", false},
      {"CREATE TABLE kv(key TEXT, value TEXT);" + row +
           "CREATE UNIQUE INDEX some ON kv(key) WHERE key > 'm'",
       false},
      // A table that takes no row of ours: found by the write check.
      {"CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT, owner TEXT NOT NULL);", false},
      {"CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);" + row, true},
      {"CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;" + row, true},
      {"CREATE TABLE kv(key TEXT UNIQUE, value TEXT);" + row, true},
  };
  for (const Case& c : cases) {
    // Adds the schema to any failure message, since all cases share the same assertions.
    SCOPED_TRACE(c.schema);
    TempDir dir;
    fs::path file = dir.Path() / "store.sqlite3";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, c.schema.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
    const std::string bytes = ReadFile(file);

    LogCapture log;
    auto store = OpenSqliteStore(file);
    std::vector<fs::path> aside = FilesStartingWith(dir.Path(), "store.sqlite3.corrupt-");
    // Empty in both outcomes: after a move the fresh store can be written, so there is nothing to
    // tell the user.
    EXPECT_EQ(store->Notice(), "");
    if (c.usable) {
      EXPECT_TRUE(aside.empty());
      EXPECT_TRUE(Warnings(log).empty());
      EXPECT_EQ(store->GetString("All_History", ""), "older");
      // Saving twice and reading through a new store shows that the second save replaced the row.
      ASSERT_TRUE(store->SetString("All_History", "newer\n"));
      ASSERT_TRUE(store->SetString("All_History", "newest\n"));
      EXPECT_EQ(OpenSqliteStore(file)->GetString("All_History", ""), "newest\n");
      continue;
    }
    ASSERT_EQ(aside.size(), 1u);
    // The moved file must match byte for byte, so checking whether the table takes a row may leave
    // no trace in it.
    EXPECT_EQ(ReadFile(aside[0]), bytes);
    std::vector<std::string> warnings = Warnings(log);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(aside[0].string()), std::string::npos) << warnings[0];
    EXPECT_EQ(store->GetString("All_History", "fresh"), "fresh");
    ASSERT_TRUE(store->SetString("All_History", "a"));
    ASSERT_TRUE(store->SetString("All_History", "b"));
    EXPECT_EQ(OpenSqliteStore(file)->GetString("All_History", ""), "b");
  }
}

// Under a file-size limit nothing can be written: that shows at the start, the stored
// values are kept in memory for the run, and the file stays as it was.
TEST(SqliteStoreTest, AStoreThatCannotBeWrittenIsFoundAtTheStart) {
  TempDir dir;
  fs::path file = dir.Path() / "store.sqlite3";
  ASSERT_TRUE(OpenSqliteStore(file)->SetString("All_History", "kept\n"));
  const std::string bytes = ReadFile(file);

  InstallQuitSignals();  // ignores SIGXFSZ: a write past the limit fails instead of killing
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit tight = before;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without privileges.
  tight.rlim_cur = 1;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  LogCapture log;
  std::unique_ptr<KeyValueStore> store = OpenSqliteStore(file);
  // The limit covers the whole process, so it is lifted before the checks, once the store has been
  // opened under it.
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);

  EXPECT_NE(store->Notice(), "");
  std::vector<std::string> warnings = Warnings(log);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("cannot be written"), std::string::npos) << warnings[0];
  EXPECT_EQ(store->GetString("All_History", ""), "kept\n");
  // The limit is already gone, yet the save still goes to memory: the decision made at opening
  // holds for the life of this store, as the unchanged bytes below confirm.
  EXPECT_TRUE(store->SetString("All_History", "kept\nthis run\n"));
  EXPECT_EQ(store->GetString("All_History", ""), "kept\nthis run\n");
  EXPECT_EQ(ReadFile(file), bytes);
  EXPECT_TRUE(FilesStartingWith(dir.Path(), "store.sqlite3.corrupt").empty());
  EXPECT_EQ(OpenSqliteStore(file)->GetString("All_History", ""), "kept\n");
}

// A write that meets the file-size limit mid-save fails and is reported; the process
// lives on and the old value stays whole.
TEST(SqliteStoreTest, AWritePastTheFileSizeLimitFailsWithoutKillingTheApp) {
  TempDir dir;
  fs::path file = dir.Path() / "store.sqlite3";
  auto store = OpenSqliteStore(file);
  ASSERT_TRUE(store->SetString("All_History", "old"));
  InstallQuitSignals();
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit tight = before;
  // Leaves room for 4096 more bytes, while the value saved below is 1,048,576 bytes long, so the
  // write starts and then runs into the limit.
  tight.rlim_cur = static_cast<rlim_t>(fs::file_size(file)) + 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
  // Declared outside the scope so that the result is checked only after the limit has been
  // restored.
  bool saved = true;
  {
    LogCapture log;
    saved = store->SetString("All_History", std::string(1 << 20, 'x'));
    // Ties the log to the result: a failed save gives exactly one warning, a successful one none.
    EXPECT_EQ(Warnings(log).size(), saved ? 0u : 1u);
  }
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &before), 0);
  EXPECT_FALSE(saved);
  EXPECT_EQ(store->GetString("All_History", ""), "old");
  // A second store reads the file itself, so the old value is shown to be on disk and not just
  // remembered by the first store.
  EXPECT_EQ(OpenSqliteStore(file)->GetString("All_History", ""), "old");
}

}  // namespace
}  // namespace keldrim::test
