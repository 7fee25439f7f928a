// The archive browser reached from the more menu: on-periods newest first a page at a
// time, one opened to its words, the length the history gives, and an export on a thread
// whose place the panel shows, or stepped on the frame loop with its progress and cancel.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "archive/archive_browser.h"
#include "archive/archive_export.h"
#include "tests/archive/archive_rig.h"
#include "tests/backends/saved_environment.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

const std::string& TextOf(Scene& s, std::string_view name) {
  return static_cast<Label&>(Named(s, name)).Text();
}

TEST(ArchiveBrowser, ListsPeriodsNewestFirstOpensOneAndExportsIt) {
  TempDir dir;
  SavedEnvironment env{"XDG_DOCUMENTS_DIR"};
  PutEnv("XDG_DOCUMENTS_DIR", dir.Path().string());
  ArchiveRig rig(dir.Path() / "store.sqlite3");
  rig.SetUp("first", "cellar");
  rig.PowerOn();
  ASSERT_TRUE(rig.RunWords(2));
  rig.PowerOff();
  rig.Itc().sessionName = "second";
  rig.PowerOn();
  ASSERT_TRUE(rig.RunWords(1));

  rig.Press("moreBtn");
  rig.Press("moreArchive");
  Scene& s = rig.S();
  EXPECT_TRUE(Named(s, "archiveMenu").IsShown());
  EXPECT_FALSE(Named(s, "moreMenu").IsShown());
  EXPECT_NE(TextOf(s, "archiveRow0Text").find("1 word\nsecond  -  cellar"), std::string::npos)
      << TextOf(s, "archiveRow0Text");
  // A complete period shows the on time as the history does; the one still on says so.
  const ArchiveRecord& off =
      *std::find_if(rig.expected.begin(), rig.expected.end(),
                    [](const ArchiveRecord& r) { return r.kind == RecordKind::PowerOff; });
  const std::string onTime = off.text.substr(0, off.text.find('\n'));
  EXPECT_TRUE(onTime.ends_with(" Seconds")) << onTime;
  EXPECT_NE(TextOf(s, "archiveRow1Text").find("   " + onTime + "   2 words\nfirst  -  cellar"),
            std::string::npos)
      << TextOf(s, "archiveRow1Text");
  EXPECT_NE(TextOf(s, "archiveRow0Text").find("   not switched off   1 word"), std::string::npos);
  EXPECT_FALSE(Named(s, "archiveRow2").IsShown());

  rig.Press("archiveRow1");
  EXPECT_TRUE(Named(s, "archiveDetail").IsShown());
  EXPECT_TRUE(TextOf(s, "archiveDetailHead").ends_with("\nOn time " + onTime))
      << TextOf(s, "archiveDetailHead");
  std::string lines;
  for (const ArchiveRecord& r : rig.expected)
    if (r.period == 1 && r.kind == RecordKind::Word) lines += r.time + "   " + r.word + "\n";
  EXPECT_NE(TextOf(s, "archiveDetailText").find(lines), std::string::npos)
      << TextOf(s, "archiveDetailText");

  rig.Press("archiveJson");
  ArchiveBrowser& browser = *s.FindComponent<ArchiveBrowser>();
  EXPECT_TRUE(Named(s, "archiveCancel").IsShown());
  EXPECT_FALSE(Named(s, "archiveJson").IsShown());
  browser.WaitForExport();
  rig.Step();
  const std::string& status = TextOf(s, "archiveStatus");
  const std::filesystem::path file = browser.LastExport();
  EXPECT_EQ(file.parent_path(), dir.Path() / "keldrim-itc");
  // The name whole on a line of its own, the folder under it.
  EXPECT_TRUE(status.starts_with("Saved: " + file.filename().string() + "\nin ")) << status;
  EXPECT_FALSE(Named(s, "archiveCancel").IsShown());
  EXPECT_TRUE(Named(s, "archiveJson").IsShown());
  std::ifstream in(file);
  std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(saved, ExportArchive(rig.Archive().Records(1), ExportFormat::Json));

  rig.Press("archiveBack");
  EXPECT_TRUE(Named(s, "archiveList").IsShown());
  rig.Press("archiveClose");
  EXPECT_FALSE(Named(s, "archiveMenu").IsShown());
}

ArchiveRecord Filed(std::int64_t period, RecordKind kind, std::string word) {
  ArchiveRecord r;
  r.period = period;
  r.kind = kind;
  r.word = word;
  r.session = "s" + std::to_string(period);
  r.date = "12/24/2026";
  r.time = "1:02:03 AM";
  r.utcMillis = 1798156800000 + period * 60000;
  r.text = kind == RecordKind::PowerOff ? "1 Minutes 0 Seconds\n***SYSTEM OFF***" : word;
  return r;
}

// Thirteen periods in the file: three pages of six, flipped both ways and held at the ends.
TEST(ArchiveBrowser, PagesThroughPeriodsInTheFile) {
  TempDir dir;
  ArchiveRig rig(dir.Path() / "store.sqlite3");
  for (std::int64_t p = 1; p <= 13; ++p) {
    rig.Archive().Append(Filed(p, RecordKind::PowerOn, ""));
    rig.Archive().Append(Filed(p, RecordKind::Word, "w" + std::to_string(p)));
    rig.Archive().Append(Filed(p, RecordKind::PowerOff, ""));
  }
  rig.Press("moreBtn");
  rig.Press("moreArchive");
  Scene& s = rig.S();
  struct Flip {
    const char* key;
    std::string page;
    std::int64_t firstPeriod;
    int rows;
  };
  for (const Flip& f :
       {Flip{nullptr, "Page 1 of 3", 13, 6}, Flip{"archiveNext", "Page 2 of 3", 7, 6},
        Flip{"archiveNext", "Page 3 of 3", 1, 1}, Flip{"archiveNext", "Page 3 of 3", 1, 1},
        Flip{"archivePrev", "Page 2 of 3", 7, 6}}) {
    if (f.key) rig.Press(f.key);
    SCOPED_TRACE(f.page);
    EXPECT_TRUE(TextOf(s, "archivePage").starts_with(f.page)) << TextOf(s, "archivePage");
    EXPECT_NE(TextOf(s, "archiveRow0Text")
                  .find("1 Minutes 0 Seconds   1 word\ns" + std::to_string(f.firstPeriod)),
              std::string::npos)
        << TextOf(s, "archiveRow0Text");
    for (int i = 0; i < ArchiveBrowser::kRows; ++i)
      EXPECT_EQ(Named(s, "archiveRow" + std::to_string(i)).IsShown(), i < f.rows) << i;
  }
  rig.Press("archiveRow5");  // period 2
  EXPECT_NE(TextOf(s, "archiveDetailText").find("w2\n"), std::string::npos);
}

// Stepped on the frame loop two records a frame: the bar and the count follow each frame;
// CANCEL ends it with no file; run again it saves the file whole.
TEST(ArchiveBrowser, ExportProgressAndCancelFrameByFrame) {
  TempDir dir;
  SavedEnvironment env{"XDG_DOCUMENTS_DIR"};
  PutEnv("XDG_DOCUMENTS_DIR", dir.Path().string());
  ArchiveRig rig(dir.Path() / "store.sqlite3");
  for (std::int64_t p = 1; p <= 5; ++p) {
    rig.Archive().Append(Filed(p, RecordKind::PowerOn, ""));
    rig.Archive().Append(Filed(p, RecordKind::Word, "w"));
  }
  rig.Press("moreBtn");
  rig.Press("moreArchive");
  Scene& s = rig.S();
  ArchiveBrowser& browser = *s.FindComponent<ArchiveBrowser>();
  browser.exportRecordsPerFrame = 2;
  const auto& bar = static_cast<const FillImage&>(Named(s, "archiveProgressBar"));
  const std::filesystem::path folder = dir.Path() / "keldrim-itc";
  auto files = [&] {
    std::error_code ignored;
    return std::distance(std::filesystem::directory_iterator(folder, ignored),
                         std::filesystem::directory_iterator());
  };

  rig.Press("archiveCsv");  // the frame of the press writes the first two
  for (int written = 2; written <= 6; written += 2) {
    SCOPED_TRACE(written);
    EXPECT_EQ(TextOf(s, "archiveStatus"),
              "Exporting: " + std::to_string(written) + " of 10 records");
    EXPECT_FLOAT_EQ(bar.Fill(), static_cast<float>(written) / 10);
    EXPECT_TRUE(Named(s, "archiveProgress").IsShown());
    if (written < 6) rig.Step();
  }
  rig.Press("archiveCancel");
  EXPECT_EQ(TextOf(s, "archiveStatus"), "Export cancelled: no file was written");
  EXPECT_FALSE(Named(s, "archiveProgress").IsShown());
  EXPECT_FALSE(Named(s, "archiveCancel").IsShown());
  EXPECT_TRUE(Named(s, "archiveCsv").IsShown());
  EXPECT_EQ(files(), 0);

  // Closed while it runs: it goes on, and its notice waits for the panel to open again.
  rig.Press("archiveCsv");
  rig.Press("archiveClose");
  int frames = 2;
  while (browser.Exporting() && frames < 100) {
    rig.Step();
    ++frames;
  }
  EXPECT_EQ(frames, 6);  // five frames of two records, one that finds the end
  rig.Press("moreBtn");
  rig.Press("moreArchive");
  ASSERT_EQ(files(), 1);
  EXPECT_TRUE(TextOf(s, "archiveStatus").starts_with("Saved: keldrim-itc-"));
  std::ifstream in(browser.LastExport(), std::ios::binary);
  std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(saved, ExportArchive(rig.Archive().Records(std::nullopt), ExportFormat::Csv));
}

}  // namespace
}  // namespace keldrim::test
