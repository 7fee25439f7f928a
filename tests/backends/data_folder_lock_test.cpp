// The data folder's lock: one holder at a time, told apart from a folder that cannot hold
// a lock file, and free again once its holder goes.
#include "platform/sqlite/data_folder_lock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <string>

#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

TEST(DataFolderLockTest, OneHolderAtATime) {
  TempDir dir;
  const auto folder = dir.Path() / "data";  // made when missing
  auto first = std::make_unique<DataFolderLock>(folder);
  ASSERT_EQ(first->state(), DataFolderLock::State::Held) << first->Description();
  {
    // A second copy (a lock of its own on the same file counts as another holder).
    DataFolderLock second(folder);
    EXPECT_EQ(second.state(), DataFolderLock::State::HeldByOther);
    EXPECT_NE(second.Description().find("process " + std::to_string(getpid())), std::string::npos)
        << second.Description();
  }
  first.reset();
  DataFolderLock again(folder);
  EXPECT_EQ(again.state(), DataFolderLock::State::Held);

  std::ofstream(dir.Path() / "file") << "a file, not a folder";
  DataFolderLock none(dir.Path() / "file");
  EXPECT_EQ(none.state(), DataFolderLock::State::Unavailable);
  EXPECT_NE(none.Description(), "");
}

}  // namespace
}  // namespace keldrim::test
