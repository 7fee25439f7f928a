// The store file's writes made on the writer's thread, a frame's writes in one transaction,
// and a file that can be read but not written (a full disk at the start, another copy of
// the app) shown as it is, never as empty.
#include "platform/sqlite/sqlite_writer.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/local/quit_signals.h"
#include "platform/services/archive.h"
#include "platform/services/log.h"
#include "platform/sqlite/sqlite_archive.h"
#include "platform/sqlite/sqlite_store.h"
#include "tests/common/file_bytes.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;

ArchiveRecord Record(std::int64_t period, RecordKind kind, std::string text) {
  ArchiveRecord r;
  r.period = period;
  r.kind = kind;
  r.word = kind == RecordKind::Word ? text : "";
  r.session = "s";
  r.utcMillis = 1000 * period;
  r.text = std::move(text);
  return r;
}

std::vector<std::string> Texts(SessionArchive& archive) {
  std::vector<std::string> texts;
  for (const ArchiveRecord& r : archive.Records(std::nullopt)) texts.push_back(r.text);
  return texts;
}

// A store file as the app leaves it (the archive has put it in WAL mode) holding a
// history and one on-period.
void MakeStoreFile(const fs::path& file) {
  auto store = OpenSqliteStore(file);
  auto archive = OpenSqliteArchive(file);
  ASSERT_TRUE(store->SetString("All_History", "on\nbe\noff\n"));
  for (auto r : {Record(1, RecordKind::PowerOn, "on"), Record(1, RecordKind::Word, "be"),
                 Record(1, RecordKind::PowerOff, "off")})
    ASSERT_TRUE(archive->Append(r));
}

// Sets the file size limit for its lifetime (SIGXFSZ ignored: a write past it fails).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    InstallQuitSignals();
    getrlimit(RLIMIT_FSIZE, &before_);
    rlimit tight = before_;
    tight.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &tight);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before_); }

 private:
  rlimit before_{};
};

// With no room for SQLite's side files at the start the file still reads whole: the
// history and the archive show what they hold, say that nothing is saved, and the export's
// reader gets every record. Nothing in the file changes.
TEST(SqliteReadOnly, AFullDiskAtTheStartShowsWhatTheFileHolds) {
  TempDir dir;
  const fs::path file = dir.Path() / "store.sqlite3";
  MakeStoreFile(file);
  ASSERT_FALSE(fs::exists(file.string() + "-wal"));  // folded in at close
  const std::string bytes = ReadFile(file);
  std::unique_ptr<KeyValueStore> store;
  std::unique_ptr<SessionArchive> archive, reader;
  std::string error;
  {
    LogCapture log;
    FileSizeLimit full(1);
    store = OpenSqliteStore(file);
    archive = OpenSqliteArchive(file);
    reader = OpenSqliteArchiveForReading(file, error);
  }
  EXPECT_EQ(store->GetString("All_History", ""), "on\nbe\noff\n");
  EXPECT_NE(store->Notice(), "");
  EXPECT_EQ(Texts(*archive), (std::vector<std::string>{"on", "be", "off"}));
  EXPECT_EQ(archive->LastPeriod(), 1);
  EXPECT_NE(archive->Notice(), "");
  // This run's records are kept in memory after the file's, never written to it.
  ASSERT_TRUE(archive->Append(Record(2, RecordKind::PowerOn, "this run")));
  EXPECT_EQ(Texts(*archive), (std::vector<std::string>{"on", "be", "off", "this run"}));
  EXPECT_EQ(archive->LastPeriod(), 2);
  ASSERT_EQ(archive->Periods().size(), 2u);
  EXPECT_EQ(archive->Periods().front().period, 2);
  const std::vector<ArchiveRecord> all = archive->Records(std::nullopt);
  EXPECT_GT(all.back().id, all[2].id);
  EXPECT_EQ(archive->Records(2).size(), 1u);
  {
    LogCapture log;  // a clear holds for the run only, and says so
    EXPECT_TRUE(archive->Clear());
    EXPECT_EQ(log.Entries().size(), 1u);
  }
  EXPECT_TRUE(archive->Records(std::nullopt).empty());
  EXPECT_EQ(archive->LastPeriod(), 0);
  ASSERT_NE(reader, nullptr) << error;
  EXPECT_EQ(Texts(*reader), (std::vector<std::string>{"on", "be", "off"}));
  EXPECT_EQ(reader->Periods().size(), 1u);
  store.reset();
  archive.reset();
  reader.reset();
  EXPECT_EQ(ReadFile(file), bytes);
}

// Reading only (an export, a second copy of the app): a damaged or foreign file is refused
// and left where it is, never set aside or replaced by an empty one.
TEST(SqliteReadOnly, AFileThatCannotBeReadIsRefusedAndLeftAlone) {
  TempDir dir;
  const fs::path garbage = dir.Path() / "garbage.sqlite3";
  std::ofstream(garbage) << "not a database at all, but someone's file";
  const fs::path missing = dir.Path() / "missing.sqlite3";
  const fs::path kvOnly = dir.Path() / "kv.sqlite3";
  ASSERT_TRUE(OpenSqliteStore(kvOnly)->SetString("All_History", "x"));

  std::string error;
  EXPECT_EQ(OpenSqliteArchiveForReading(garbage, error), nullptr);
  EXPECT_NE(error, "");
  EXPECT_EQ(OpenSqliteArchiveForReading(missing, error), nullptr);
  EXPECT_FALSE(fs::exists(missing));
  // A store without an archive yet holds no records.
  auto none = OpenSqliteArchiveForReading(kvOnly, error);
  ASSERT_NE(none, nullptr) << error;
  EXPECT_TRUE(none->Records(std::nullopt).empty());

  SqliteOpenOptions readOnly;
  readOnly.readOnly = true;
  readOnly.readOnlyNotice = "Another copy of the app uses this data folder: nothing is saved";
  LogCapture log;
  auto store = OpenSqliteStore(garbage, readOnly);
  EXPECT_EQ(store->Notice(), readOnly.readOnlyNotice);
  EXPECT_TRUE(store->SetString("All_History", "this run"));  // kept in memory
  EXPECT_EQ(ReadFile(garbage), "not a database at all, but someone's file");
  EXPECT_EQ(OpenSqliteStore(kvOnly, readOnly)->GetString("All_History", ""), "x");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// A history saved and the archive's record of it, queued in one frame, commit in one
// transaction on the writer's thread; reads see what was queued before them.
TEST(SqliteWriterTest, AFramesWritesCommitTogether) {
  TempDir dir;
  const fs::path file = dir.Path() / "store.sqlite3";
  MakeStoreFile(file);
  SqliteWriter writer(file);
  SqliteOpenOptions options;
  options.writer = &writer;
  auto store = OpenSqliteStore(file, options);
  auto archive = OpenSqliteArchive(file, options);
  ASSERT_EQ(store->Notice(), "");

  // A confirmed clear: the emptied history and the archive's cut.
  ASSERT_TRUE(store->SetString("All_History", ""));
  ASSERT_TRUE(archive->Clear());
  archive->Tidy();
  writer.Seal();
  // A power-off: the history with its record, and the archive's power-off record.
  ASSERT_TRUE(archive->Append(Record(2, RecordKind::PowerOn, "on")));
  ASSERT_TRUE(store->SetString("All_History", "on\noff\n"));
  ASSERT_TRUE(archive->Append(Record(2, RecordKind::PowerOff, "off")));
  archive->Tidy();
  writer.Seal();
  writer.Flush();
  EXPECT_EQ(writer.Commits(), 2u);
  EXPECT_EQ(Texts(*archive), (std::vector<std::string>{"on", "off"}));
  EXPECT_EQ(archive->LastPeriod(), 2);
  EXPECT_EQ(OpenSqliteStore(file)->GetString("All_History", ""), "on\noff\n");
  EXPECT_EQ(writer.Notice(), "");

  // A long history is copied aside for the thread (into huge pages where it can): the value
  // read back is the one given, byte for byte.
  std::string longHistory;
  for (int i = 0; longHistory.size() < (12u << 20); ++i)
    longHistory += "3/7/2026 2:05:09 AM: W\xC3\xB6rd " + std::to_string(i) + "\n";
  ASSERT_TRUE(store->SetString("All_History", longHistory));
  longHistory += "changed after the save";
  writer.Seal();
  writer.Flush();
  longHistory.resize(longHistory.size() - std::string("changed after the save").size());
  EXPECT_TRUE(OpenSqliteStore(file)->GetString("All_History", "") == longHistory);
}

// A transaction that fails (the disk fills mid-write) leaves both stores as they were, and
// says "Disk full" until a later one commits. What is queued at exit is committed.
TEST(SqliteWriterTest, AFailedFrameChangesNothingAndAQuitLosesNothing) {
  TempDir dir;
  const fs::path file = dir.Path() / "store.sqlite3";
  MakeStoreFile(file);
  {
    SqliteWriter writer(file);
    SqliteOpenOptions options;
    options.writer = &writer;
    auto store = OpenSqliteStore(file, options);
    auto archive = OpenSqliteArchive(file, options);
    {
      LogCapture log;
      FileSizeLimit full(static_cast<rlim_t>(fs::file_size(file)) + 4096);
      store->SetString("All_History", std::string(1 << 20, 'x'));
      archive->Append(Record(2, RecordKind::PowerOn, "lost"));
      writer.Flush();
      ASSERT_EQ(log.Entries().size(), 1u);
      EXPECT_NE(log.Entries()[0].text.find("not saved"), std::string::npos);
    }
    EXPECT_EQ(store->Notice(), "Disk full: not saved");
    EXPECT_EQ(archive->Notice(), "Disk full: not saved");
    EXPECT_EQ(Texts(*archive), (std::vector<std::string>{"on", "be", "off"}));
    EXPECT_EQ(store->GetString("All_History", ""), "on\nbe\noff\n");

    store->SetString("All_History", "saved at quit\n");
    archive->Append(Record(2, RecordKind::PowerOff, "off at quit"));
    writer.Flush();
    EXPECT_EQ(store->Notice(), "");
    store->SetString("All_History", "queued at quit\n");
    archive->Append(Record(3, RecordKind::PowerOn, "queued"));
    // Unsealed when the app ends: the writer commits it on its way out.
  }
  EXPECT_EQ(OpenSqliteStore(file)->GetString("All_History", ""), "queued at quit\n");
  auto archive = OpenSqliteArchive(file);
  EXPECT_EQ(Texts(*archive),
            (std::vector<std::string>{"on", "be", "off", "off at quit", "queued"}));
}

TEST(SqliteWriterTest, FailuresAreToldAsAFullDiskWhenTheDiskIsFull) {
  const struct {
    int code, systemErrno;
    bool full;
  } cases[] = {
      {SQLITE_FULL, 0, true},
      {SQLITE_IOERR_WRITE, ENOSPC, true},
      {SQLITE_IOERR_WRITE, EDQUOT, true},
      {SQLITE_IOERR_WRITE, EFBIG, true},
      {SQLITE_IOERR_WRITE, EIO, false},
      {SQLITE_READONLY, 0, false},
      {SQLITE_BUSY, 0, false},
  };
  for (const auto& c : cases) {
    const std::string notice = WriteFailureNotice(c.code, c.systemErrno);
    EXPECT_EQ(notice == "Disk full: not saved", c.full) << c.code << " " << c.systemErrno;
    EXPECT_NE(notice, "");
  }
}

}  // namespace
}  // namespace keldrim::test
