// The settings file on disk: read with inih, replaced whole by a rename, damaged files
// kept aside byte for byte, the XDG config folder.
#include "platform/inih/ini_settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "platform/services/log.h"
#include "tests/backends/saved_environment.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;

// Saves and loads settings in temporary folders, then checks the values read back as well as what
// lies on disk. ReadText() and Listing() look at the folder without going through IniSettingsFile,
// so they reveal leftover temporary files and damaged files set aside, which Load() does not
// return. In the fixture the settings path lies in a subfolder that does not exist at first, so
// the first Save() has to make it.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<fs::path> Listing(const fs::path& dir) {
  std::vector<fs::path> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  // A directory iterator gives entries in no set order, so they are sorted before tests compare
  // them.
  std::sort(out.begin(), out.end());
  return out;
}

class IniSettingsFileTest : public ::testing::Test {
 protected:
  // The order of these members matters: path is built from dir, and file from path.
  TempDir dir;
  fs::path path = dir.Path() / "conf" / "settings.ini";
  IniSettingsFile file{path};
};

TEST_F(IniSettingsFileTest, MissingFileGivesNoValuesAndNoWarning) {
  LogCapture log;
  EXPECT_TRUE(file.Load().empty());
  EXPECT_TRUE(log.Entries().empty());
  // Loading must not create the file.
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(IniSettingsFileTest, SavedValuesReadBackAndTheFolderIsMade) {
  const SettingValues values = {
      {"display.night", "on"}, {"speech.voice", "device"}, {"window.size", "500x889"}};
  ASSERT_TRUE(file.Save(values));
  EXPECT_EQ(file.Load(), values);
  EXPECT_EQ(Listing(path.parent_path()), std::vector<fs::path>{"settings.ini"})
      << "no temporary file is left";
  const std::string text = ReadText(path);
  // The part of the key before the dot becomes the section: speech.voice is written as voice under
  // [speech].
  EXPECT_NE(text.find("[speech]\nvoice = device\n"), std::string::npos) << text;
}

TEST_F(IniSettingsFileTest, SaveReplacesTheWholeFile) {
  ASSERT_TRUE(file.Save({{"speech.voice", "device"}, {"future.key", "kept"}}));
  // The second save does not name future.key, so that key is gone afterwards. A caller must pass
  // every value it wants to keep.
  ASSERT_TRUE(file.Save({{"speech.voice", "online"}}));
  EXPECT_EQ(file.Load(), (SettingValues{{"speech.voice", "online"}}));
}

TEST_F(IniSettingsFileTest, ValuesThatWouldNotReadBackAreLeftOut) {
  LogCapture log;
  // Each of these entries is skipped with one log entry. The save still succeeds and writes the
  // others.
  const SettingValues unwritable = {
      {"speech.voice", "a\nb"},
      {"nosection", "x"},
      {"sp.:name", "device"},  // ':' separates a name from its value
      {"display.a:b", "x"},
      {"display.pad", " x"},  // inih strips spaces at the ends
      {"display.pad2", "x\t"},
      {"display. name", "x"},
      {"window.", "x"},
      {"window.long", std::string(200, 'x')},  // longer than a line inih reads
      {std::string(200, 's') + ".k", "x"},
  };
  // A copy, so that the size of unwritable stays the expected number of log entries.
  SettingValues values = unwritable;
  values["display.night"] = "on";
  values["a.b.c"] = "dotted: fine";  // reads back as the same key
  ASSERT_TRUE(file.Save(values));
  EXPECT_EQ(file.Load(), (SettingValues{{"display.night", "on"}, {"a.b.c", "dotted: fine"}}));
  EXPECT_EQ(log.Entries().size(), unwritable.size());
}

TEST_F(IniSettingsFileTest, DamagedFileIsKeptAsideAndGivesNoValues) {
  struct Case {
    const char* what;
    // A std::string because the binary case contains zero bytes, which would end a plain C string
    // early; its length of 11 is given explicitly.
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"a line without a value", "[speech]\nvoice device\n"},
      {"an unclosed section", "[speech\nvoice = device\n"},
      {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0", 11)},
      {"too large", "[a]\n" + std::string(70 * 1024, '#') + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A folder for each case, so the listing below shows only what this case left behind.
    TempDir d;
    const fs::path p = d.Path() / "settings.ini";
    std::ofstream(p, std::ios::binary) << c.bytes;
    IniSettingsFile f(p);
    LogCapture log;
    EXPECT_TRUE(f.Load().empty());
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
    EXPECT_FALSE(fs::exists(p));
    const std::vector<fs::path> left = Listing(d.Path());
    ASSERT_EQ(left.size(), 1u);
    // rfind at position 0 tests for a prefix; what follows the last dash is left open.
    EXPECT_EQ(left[0].string().rfind("settings.ini.damaged-", 0), 0u) << left[0];
    EXPECT_EQ(ReadText(d.Path() / left[0]), c.bytes) << "kept byte for byte";
    // The next save writes a fresh file beside the kept one.
    ASSERT_TRUE(f.Save({{"speech.voice", "online"}}));
    EXPECT_EQ(Listing(d.Path()).size(), 2u);
  }
}

TEST_F(IniSettingsFileTest, FailedSaveLeavesTheOldFile) {
  ASSERT_TRUE(file.Save({{"speech.voice", "device"}}));
  const std::string before = ReadText(path);
  // Permission bits do not stop root, so the two branches block the save in different ways. The
  // folder's name has to equal the temporary name that Save() uses, process id included, or the
  // save would succeed under root.
  if (geteuid() == 0) {
    // Root writes anywhere: a folder where the temporary file should go stops it instead.
    fs::create_directory(path.string() + ".tmp-" + std::to_string(getpid()));
  } else {
    chmod(path.parent_path().c_str(), 0500);
  }
  LogCapture log;
  EXPECT_FALSE(file.Save({{"speech.voice", "online"}}));
  // Restored straight after the save, before an assertion can end the test, because files in a
  // folder without write permission cannot be deleted during clean-up.
  chmod(path.parent_path().c_str(), 0700);
  EXPECT_EQ(ReadText(path), before);
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
}

TEST(DefaultConfigDir, FollowsXdgConfigHomeWhenAbsolute) {
  SavedEnvironment saved{"XDG_CONFIG_HOME", "HOME"};
  setenv("HOME", "/home/someone", 1);
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(DefaultConfigDir(), fs::path("/tmp/cfg/keldrim-itc"));
  // A relative value is ignored as if unset, and the folder under HOME is used.
  setenv("XDG_CONFIG_HOME", "relative/cfg", 1);
  EXPECT_EQ(DefaultConfigDir(), fs::path("/home/someone/.config/keldrim-itc"));
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(DefaultConfigDir(), fs::path("/home/someone/.config/keldrim-itc"));
}

}  // namespace
}  // namespace keldrim::test
