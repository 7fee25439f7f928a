// Where the app finds its data folder: beside an installed binary, in the build tree, or
// nowhere.
#include "app/data_paths.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;

TEST(DataPathsTest, InstalledShareFolderThenBuildCopyThenNothing) {
  TempDir tmp;
  const fs::path prefix = tmp.Path() / "prefix";
  const fs::path bin = prefix / "bin";
  fs::create_directories(bin);
  EXPECT_EQ(AppDataDirFor(bin), fs::path());
  EXPECT_EQ(AppDataDirFor(fs::path()), fs::path());

  fs::create_directories(bin / "data");
  EXPECT_EQ(AppDataDirFor(bin), bin / "data");

  // An installed tree wins over a stray data folder beside the binary.
  fs::create_directories(prefix / "share" / "keldrim-itc");
  EXPECT_EQ(AppDataDirFor(bin), fs::canonical(prefix / "share" / "keldrim-itc"));

  // A moved tree is found at its new place: nothing depends on where it was installed.
  const fs::path moved = tmp.Path() / "elsewhere";
  fs::rename(prefix, moved);
  EXPECT_EQ(AppDataDirFor(moved / "bin"), fs::canonical(moved / "share" / "keldrim-itc"));
}

TEST(DataPathsTest, ExecutableDirIsThisBinarysFolder) {
  const fs::path dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_TRUE(fs::is_regular_file(dir / "app_data_paths_test"));
}

TEST(DataPathsTest, FileUrlEncodesWhatAUrlCannotHold) {
  EXPECT_EQ(FileUrl("/usr/share/keldrim-itc/help/index.html"),
            "file:///usr/share/keldrim-itc/help/index.html");
  EXPECT_EQ(FileUrl("/tmp/a b/\xC3\xA9#?%.html"), "file:///tmp/a%20b/%C3%A9%23%3F%25.html");
}

}  // namespace
}  // namespace keldrim::test
