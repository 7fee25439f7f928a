// The session archive as the main scene fills it: rows equal the receiver's records field
// by field across power-ons, clears, relaunches, a quit while on and a SIGKILL.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "archive/archive_export.h"
#include "archive/session_archiver.h"
#include "platform/services/log.h"
#include "platform/sqlite/sqlite_writer.h"
#include "tests/archive/archive_rig.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

// Field by field, so that a failure names the field; ids must increase.
void ExpectRows(const std::vector<ArchiveRecord>& rows, const std::vector<ArchiveRecord>& want) {
  ASSERT_EQ(rows.size(), want.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i) + ": " + want[i].text);
    const ArchiveRecord &a = rows[i], &b = want[i];
    EXPECT_EQ(a.period, b.period);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.word, b.word);
    EXPECT_EQ(a.session, b.session);
    EXPECT_EQ(a.location, b.location);
    EXPECT_EQ(a.date, b.date);
    EXPECT_EQ(a.time, b.time);
    EXPECT_EQ(a.utcMillis, b.utcMillis);
    EXPECT_EQ(a.seed, b.seed);
    EXPECT_EQ(a.text, b.text);
    if (i > 0) {
      EXPECT_GT(a.id, rows[i - 1].id);
    }
  }
}

const std::string kSession =
    "Attic, \"north\"\nwing \xE5\x8C\x97\xE3\x81\xAE\xE9\x83\xA8\xE5\xB1\x8B";
const std::string kLocation = "Kyiv, \xD0\x9A\xD0\xB8\xD1\x97\xD0\xB2\nLocation: ghost";

TEST(SessionArchiver, RowsEqualTheRecordsAcrossClearsRelaunchesAndAQuitWhileOn) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  std::vector<ArchiveRecord> kept;
  std::int64_t period = 0;
  {
    ArchiveRig rig(file);
    // A second connection reads what is in the file.
    std::unique_ptr<SessionArchive> reader = OpenSqliteArchive(file);
    rig.SetUp(kSession, kLocation);
    rig.PowerOn();
    ASSERT_TRUE(rig.RunWords(3));
    // Every record is in the file in the frame it appeared.
    EXPECT_EQ(reader->Records(std::nullopt).size(), rig.expected.size());
    ExpectRows(reader->Records(std::nullopt), rig.expected);
    // Filed records leave the journal: the history keeps their text.
    EXPECT_LE(rig.Itc().journal.Records().size(), 1u);

    // A clear while on empties the archive at once; the run goes on in the same period.
    rig.Press("historyBtn");
    rig.Press("historyClear");
    rig.Press("clearYes");
    rig.ExpectClear();
    EXPECT_TRUE(reader->Records(std::nullopt).empty());
    ASSERT_TRUE(rig.RunWords(2));
    rig.PowerOff();
    ExpectRows(reader->Records(std::nullopt), rig.expected);
    // The plain-text export is the history text as it stands.
    EXPECT_EQ(ExportArchive(reader->Records(std::nullopt), ExportFormat::Text),
              rig.Itc().historyText->Text());

    // A second on-period, ended by quitting while on: the word appended in the last frame,
    // after the archive's late step, is filed as the scene goes.
    rig.PowerOn();
    ASSERT_TRUE(rig.RunWords(1));
    ITCmod& c = rig.Itc();
    c.i1 = 1;
    c.w1 = "lantern";
    c.SetWords();
    ASSERT_EQ(c.currentWord, "lantern");
    rig.Watch();
    kept = rig.expected;
    period = rig.period;
    EXPECT_EQ(kept.back().period, 2);
  }
  std::unique_ptr<SessionArchive> reader = OpenSqliteArchive(file);
  ExpectRows(reader->Records(std::nullopt), kept);

  // A relaunch goes on with the next period; the stored text shows, no clear is seen.
  ArchiveRig rig(file);
  rig.period = period;
  rig.expected = kept;
  rig.SetUp("second", "");
  rig.PowerOn();
  ASSERT_TRUE(rig.RunWords(1));
  rig.PowerOff();
  ExpectRows(reader->Records(std::nullopt), rig.expected);
  EXPECT_EQ(reader->LastPeriod(), 3);

  // A clear with nothing of this run in the list, only the loaded text, clears too.
  ArchiveRig again(file);
  again.Press("historyBtn");
  again.Press("historyClear");
  again.Press("clearYes");
  EXPECT_TRUE(reader->Records(std::nullopt).empty());
}

TEST(SessionArchiver, ClosingTheClearPanelKeepsTheArchive) {
  ArchiveRig rig({});
  rig.SetUp("s", "l");
  rig.PowerOn();
  rig.Press("historyBtn");
  rig.Press("historyClear");
  rig.Press("clearNo");
  ASSERT_TRUE(rig.RunWords(1));
  ExpectRows(rig.Archive().Records(std::nullopt), rig.expected);
}

// "HISTORY ONLY" empties the history (and its saved copy) as a clear does, and leaves the
// archive whole: the records that follow go on in it. "EXPORT FIRST" opens the archive
// browser over the prompt, which waits under it.
TEST(SessionArchiver, ClearingTheHistoryOnlyKeepsTheArchive) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  ArchiveRig rig(file);
  rig.SetUp("s", "l");
  rig.PowerOn();
  ASSERT_TRUE(rig.RunWords(2));
  rig.Press("historyBtn");
  rig.Press("historyClear");
  rig.Press("clearExport");
  EXPECT_TRUE(Named(rig.S(), "archiveMenu").IsShown());
  EXPECT_TRUE(rig.Itc().clearMenu->IsShown());
  rig.Press("archiveClose");
  const std::vector<ArchiveRecord> before = rig.expected;
  rig.Press("clearHistoryOnly");
  rig.ExpectClear();
  rig.expected = before;  // the archive keeps them
  EXPECT_EQ(rig.Itc().historyText->Text(), "");
  EXPECT_FALSE(rig.Itc().clearMenu->IsShown());
  EXPECT_EQ(OpenSqliteStore(file)->GetString("All_History", "none"), "");
  ExpectRows(rig.Archive().Records(std::nullopt), rig.expected);
  ASSERT_TRUE(rig.RunWords(1));
  rig.PowerOff();
  ExpectRows(rig.Archive().Records(std::nullopt), rig.expected);
  EXPECT_EQ(rig.Archive().Periods().size(), 1u);
  // The next clear asks again (the history is still open): with the archive, it goes too.
  ASSERT_TRUE(rig.Itc().historyText->IsShown());
  rig.Press("historyClear");
  rig.Press("clearYes");
  EXPECT_TRUE(rig.Archive().Records(std::nullopt).empty());
}

// Through the app's writer, the saved history and the archive never disagree after any
// frame: a power-off saves the history with the archive's power-off record, a confirmed
// clear saves the emptied history with the archive's cut, each in one transaction.
TEST(SessionArchiver, PowerOffAndClearEachCommitInOneTransaction) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  ArchiveRig rig(file, true);
  SqliteOpenOptions reading;
  reading.readOnly = true;
  LogCapture quiet;  // the read-only opens say so
  // Power-off marks in the saved history and power-off records in the archive, as another
  // process would read them now.
  auto counts = [&] {
    rig.Writer()->Flush();
    const std::string saved = OpenSqliteStore(file, reading)->GetString("All_History", "");
    std::size_t marks = 0;
    for (std::size_t at = saved.find("***SYSTEM OFF***"); at != std::string::npos;
         at = saved.find("***SYSTEM OFF***", at + 1))
      ++marks;
    std::string error;
    auto archive = OpenSqliteArchiveForReading(file, error);
    std::size_t filed = 0;
    for (const ArchiveRecord& r : archive->Records(std::nullopt))
      filed += r.kind == RecordKind::PowerOff;
    return std::pair(marks, filed);
  };
  rig.SetUp("s", "l");
  rig.PowerOn();
  ASSERT_TRUE(rig.RunWords(1));
  // Frame by frame from the press (the power-off may complete in the press's own frame):
  // the frame whose writes bring the power-off commits once.
  rig.Writer()->Flush();
  std::uint64_t before = rig.Writer()->Commits();
  rig.Press("start");
  auto [marks, filed] = counts();
  std::uint64_t inFrame = rig.Writer()->Commits() - before;
  for (int i = 0; i < 10 * 60 && marks == 0; ++i) {
    ASSERT_EQ(marks, filed) << "frame " << i;
    before = rig.Writer()->Commits();
    rig.Step();
    std::tie(marks, filed) = counts();
    inFrame = rig.Writer()->Commits() - before;
  }
  ASSERT_EQ(marks, filed);
  EXPECT_EQ(inFrame, 1u);  // the power-off's frame
  using Counts = std::pair<std::size_t, std::size_t>;
  EXPECT_EQ(counts(), Counts(1, 1));

  rig.Press("historyBtn");
  rig.Press("historyClear");
  rig.Writer()->Flush();
  before = rig.Writer()->Commits();
  rig.Press("clearYes");
  EXPECT_EQ(counts(), Counts(0, 0));
  EXPECT_EQ(rig.Writer()->Commits() - before, 1u);
}

// The child runs the receiver and files records until it is killed; what the file holds
// afterwards is, row for row, the start of the same run made here in memory.
TEST(SessionArchiver, SigkillBetweenRecordsLosesNothingFiled) {
  TempDir dir;
  const auto file = dir.Path() / "store.sqlite3";
  auto drive = [](ArchiveRig& rig, const std::function<bool()>& stop) {
    rig.SetUp(kSession, kLocation);
    for (int periods = 0; !stop(); ++periods) {
      rig.PowerOn();
      for (int w = 0; w < 3 && !stop(); ++w) rig.RunWords(1);
      rig.PowerOff();
    }
  };
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    {
      ArchiveRig rig(file);
      drive(rig, [] { return false; });
    }
    _exit(0);
  }
  std::unique_ptr<KeyValueStore> store = OpenSqliteStore(file);
  std::unique_ptr<SessionArchive> reader = OpenSqliteArchive(file);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (reader->Records(std::nullopt).size() < 9 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  kill(child, SIGKILL);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));

  std::vector<ArchiveRecord> rows = OpenSqliteArchive(file)->Records(std::nullopt);
  ASSERT_GE(rows.size(), 9u);
  ArchiveRig reference({});
  drive(reference, [&] { return reference.expected.size() >= rows.size(); });
  reference.expected.resize(rows.size());
  ExpectRows(rows, reference.expected);
}

}  // namespace
}  // namespace keldrim::test
