// Where the data folder is found.
#include "platform/sqlite/data_dir.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/backends/saved_environment.h"

namespace keldrim::test {
namespace {

// Checks how the data folder is chosen from XDG_DATA_HOME and HOME, and where the store file lies
// inside it. The fixture records both variables before each test body runs and puts them back when
// it is destroyed, so a test may set or remove them freely through Put().
class DataDirTest : public ::testing::Test {
 protected:
  static void Put(const char* name, const std::optional<std::string>& value) {
    PutEnv(name, value);
  }

 private:
  SavedEnvironment saved_{"XDG_DATA_HOME", "HOME"};
};

TEST_F(DataDirTest, PrefersXdgDataHomeThenTheHomeFolder) {
  Put("HOME", "/home/someone");
  Put("XDG_DATA_HOME", "/var/xdg");
  EXPECT_EQ(DefaultDataDir(), std::filesystem::path("/var/xdg/keldrim-itc"));
  // Empty counts as unset: the result is the same as after the removal below.
  Put("XDG_DATA_HOME", "");
  EXPECT_EQ(DefaultDataDir(), std::filesystem::path("/home/someone/.local/share/keldrim-itc"));
  Put("XDG_DATA_HOME", std::nullopt);
  EXPECT_EQ(DefaultDataDir(), std::filesystem::path("/home/someone/.local/share/keldrim-itc"));
  Put("XDG_DATA_HOME", "relative/dir");  // relative values do not count
  EXPECT_EQ(DefaultDataDir(), std::filesystem::path("/home/someone/.local/share/keldrim-itc"));
}

TEST_F(DataDirTest, StoreFileLivesInTheDataFolder) {
  EXPECT_EQ(StoreFileIn("/var/xdg/keldrim-itc"),
            std::filesystem::path("/var/xdg/keldrim-itc/store.sqlite3"));
}

}  // namespace
}  // namespace keldrim::test
