// The archive browser reached from the more menu: on-periods newest first, one opened to
// its words, and an export whose place the panel shows.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/archive_export.h"
#include "tests/backends/saved_environment.h"
#include "tests/common/temp_dir.h"
#include "tests/companions/archive_rig.h"

namespace keldrim::test {
namespace {

// Fills a store through ArchiveRig with two on-periods, presses the panel's archive keys by
// element name, and compares the labels with the rig's expected records and the saved file with a
// direct export. TextOf casts without a check, so it may be given only the names of labels.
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
  // Period 1 now holds two words and period 2 one, so the word counts in the rows tell the periods
  // apart. The second period is still on while the browser is used.
  ASSERT_TRUE(rig.RunWords(1));

  rig.Press("moreBtn");
  rig.Press("moreArchive");
  Scene& s = rig.S();
  EXPECT_TRUE(Named(s, "archiveMenu").IsShown());
  EXPECT_FALSE(Named(s, "moreMenu").IsShown());
  EXPECT_NE(TextOf(s, "archiveRow0Text").find("1 word\nsecond  -  cellar"), std::string::npos)
      << TextOf(s, "archiveRow0Text");
  EXPECT_NE(TextOf(s, "archiveRow1Text").find("2 words\nfirst  -  cellar"), std::string::npos);
  EXPECT_FALSE(Named(s, "archiveRow2").IsShown());

  rig.Press("archiveRow1");
  EXPECT_TRUE(Named(s, "archiveDetail").IsShown());
  // Rebuilds the lines of period 1 alone, in recorded order, so the search also fails if the words
  // are listed in another order.
  std::string lines;
  for (const ArchiveRecord& r : rig.expected)
    if (r.period == 1 && r.kind == RecordKind::Word) lines += r.time + "   " + r.word + "\n";
  EXPECT_NE(TextOf(s, "archiveDetailText").find(lines), std::string::npos)
      << TextOf(s, "archiveDetailText");

  rig.Press("archiveJson");
  const std::string& status = TextOf(s, "archiveStatus");
  ASSERT_TRUE(status.starts_with("Saved to " + (dir.Path() / "keldrim-itc").string())) << status;
  // Skips the nine characters of 'Saved to ', leaving the path.
  std::ifstream in(status.substr(9));
  std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(saved, ExportArchive(rig.Archive().Records(1), ExportFormat::Json));

  rig.Press("archiveBack");
  EXPECT_TRUE(Named(s, "archiveList").IsShown());
  rig.Press("archiveClose");
  EXPECT_FALSE(Named(s, "archiveMenu").IsShown());
}

}  // namespace
}  // namespace keldrim::test
