// Target words typed beside the session name go into the power-on record (and its chain
// link); the archive detail shows their hits against chance; PACKAGE writes the open
// on-period as a package that verifies, on a thread of its own.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "archive/archive_browser.h"
#include "evidence/chance.h"
#include "evidence/session_package.h"
#include "platform/elements/text_input.h"
#include "platform/zip/zip_package_tools.h"
#include "tests/archive/archive_rig.h"
#include "tests/backends/saved_environment.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

// The cast is unchecked, so the name has to belong to a Label; another kind of element here is
// undefined behaviour, not a failed test.
const std::string& TextOf(Scene& s, std::string_view name) {
  return static_cast<Label&>(Named(s, name)).Text();
}

TEST(ArchivePackage, TargetsReachThePowerOnRecordTheDetailAndThePackage) {
  TempDir dir;
  SavedEnvironment env{"XDG_DOCUMENTS_DIR"};
  PutEnv("XDG_DOCUMENTS_DIR", dir.Path().string());
  ArchiveRig rig(dir.Path() / "store.sqlite3");
  PackageTools tools = ZipPackageTools();
  tools.recordings = dir.Path() / "recordings";
  rig.runtime->Svc().packaging = &tools;
  // The field is filled before SetUp reads it. Of the four entries, case is folded, the unknown
  // word is dropped and the second "the" is ignored, which leaves "the\nof" in the order typed.
  static_cast<TextInput&>(Named(rig.S(), "targetsField")).SetText("The, OF, not-a-word, the");
  rig.SetUp("night", "attic");
  EXPECT_EQ(rig.Itc().targetWords, "the\nof");
  rig.PowerOn();
  ASSERT_TRUE(rig.RunWords(3));
  rig.PowerOff();
  std::vector<ChainLink> links = rig.Archive().ChainLinks(1);
  ASSERT_FALSE(links.empty());
  EXPECT_EQ(links.front().targets, "the\nof");

  rig.Press("moreBtn");
  rig.Press("moreArchive");
  rig.Press("archiveRow0");
  Scene& s = rig.S();
  std::vector<std::string> shown;
  // The expected figures are worked out from the words the archive really holds, because the words
  // drawn differ from what a test could write down beforehand.
  for (const ArchiveRecord& r : rig.Archive().Records(1))
    if (r.kind == RecordKind::Word) shown.push_back(r.word);
  const ChanceFigures f = Chance(shown, {"the", "of"}, Vocabulary(), kWordDrawRange);
  EXPECT_EQ(f.drawn, 3);
  std::string figures = ChanceText(f);
  // ChanceText parts its figures with "; " where the detail has line breaks. Each pass removes one
  // separator, so the loop ends when none is left.
  for (std::size_t at; (at = figures.find("; ")) != std::string::npos;)
    figures.replace(at, 2, "\n");
  EXPECT_TRUE(TextOf(s, "archiveDetailText").starts_with("Targets: the, of\n" + figures))
      << TextOf(s, "archiveDetailText");

  ASSERT_TRUE(Named(s, "archivePackage").IsShown());
  rig.Press("archivePackage");
  ArchiveBrowser& browser = *s.FindComponent<ArchiveBrowser>();
  EXPECT_TRUE(Named(s, "archiveCancel").IsShown());
  // The package is written on another thread, so the test waits for it and then runs one more step
  // before it reads the status and the cancel button.
  browser.WaitForExport();
  rig.Step();
  const std::filesystem::path file = browser.LastExport();
  EXPECT_EQ(file.parent_path(), dir.Path() / "keldrim-itc");
  EXPECT_TRUE(file.filename().string().starts_with("night-")) << file;
  EXPECT_EQ(file.extension(), ".zip");
  EXPECT_TRUE(TextOf(s, "archiveStatus").starts_with("Saved: " + file.filename().string()));
  EXPECT_FALSE(Named(s, "archiveCancel").IsShown());
  VerifyReport report;
  EXPECT_EQ(VerifyPackage(tools, file, report), "");
  // Five links: power-on, three words and power-off.
  EXPECT_EQ(report.chained, 5);
  EXPECT_NE(report.recording.find("none"), std::string::npos) << report.recording;
}

TEST(ArchivePackage, BinomialTailIsExact) {
  EXPECT_DOUBLE_EQ(BinomialAtLeast(10, 0, 0.3), 1.0);
  EXPECT_DOUBLE_EQ(BinomialAtLeast(3, 4, 0.3), 0.0);
  EXPECT_NEAR(BinomialAtLeast(3, 2, 0.5), 0.5, 1e-12);  // 3/8 + 1/8
  EXPECT_NEAR(BinomialAtLeast(10, 10, 0.5), 1.0 / 1024, 1e-15);
  // At least one hit is the complement of no hit in 2000 draws, which gives a closed form to
  // compare with.
  EXPECT_NEAR(BinomialAtLeast(2000, 1, 1.0 / 1444), 1 - std::pow(1443.0 / 1444, 2000), 1e-10);
  // A target listed twice in the drawn range counts twice.
  const std::vector<std::string> vocabulary = {"a", "b", "a", "c"};
  // With all four entries in range, "a" fills two of them, so a word hits with probability 2/4.
  // One of the three words hits, and the chance of at least one is 1 - 0.5^3 = 0.875.
  ChanceFigures f = Chance({"a", "c", "b"}, {"a"}, vocabulary, 4);
  EXPECT_EQ(f.targetEntries, 2);
  EXPECT_DOUBLE_EQ(f.perWord, 0.5);
  EXPECT_EQ(f.hits, 1);
  EXPECT_NEAR(f.pAtLeast, 1 - 0.125, 1e-12);
  std::vector<std::string> unknown;
  // Blanks and the line break around entries are ignored, "A" and "a" count once, and "zz" is
  // handed back through the last argument.
  EXPECT_EQ(ParseTargets(" A ,\nzz,a, c", vocabulary, &unknown),
            (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(unknown, std::vector<std::string>{"zz"});
}

}  // namespace
}  // namespace keldrim::test
