// Where the data folder is found.
#include "platform/sqlite/data_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace keldrim {
namespace {

class DataDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedXdg_ = Get("XDG_DATA_HOME");
    savedHome_ = Get("HOME");
  }
  void TearDown() override {
    Put("XDG_DATA_HOME", savedXdg_);
    Put("HOME", savedHome_);
  }
  static std::optional<std::string> Get(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
  }
  static void Put(const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }

 private:
  std::optional<std::string> savedXdg_, savedHome_;
};

TEST_F(DataDirTest, PrefersXdgDataHomeThenTheHomeFolder) {
  Put("HOME", "/home/someone");
  Put("XDG_DATA_HOME", "/var/xdg");
  EXPECT_EQ(DefaultDataDir(), std::filesystem::path("/var/xdg/keldrim-itc"));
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
}  // namespace keldrim
