// The user's settings across launches: the file's values under the command line's, the
// menu's changes applied and written at once, damaged values giving the defaults.
#include "app/user_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/cli.h"
#include "platform/inih/ini_settings_file.h"
#include "platform/services/log.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;

// Plays out the app's start against a settings file in a temporary directory: Parse turns
// arguments into AppSettings, expecting the -1 that means the launch goes on, and
// ApplySavedSettings fills in the file's values beneath them. The fixture's Launch repeats both
// steps, so a call after a change shows what the next start would see. The raw values and settings
// of one launch then go into a UserSettings, whose setters write menu changes back to the same
// file.
AppSettings Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "keldrim-itc");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so the program name has to be inserted before this
  // loop; an insert afterwards could move the strings and leave the pointers dangling.
  for (auto& a : args) argv.push_back(a.data());
  AppSettings s;
  EXPECT_EQ(ParseCommandLine(static_cast<int>(argv.size()), argv.data(), s), -1);
  return s;
}

class UserSettingsTest : public ::testing::Test {
 protected:
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next Launch reads it.
  void Write(const std::string& text) { std::ofstream(path) << text; }
  // What a launch with `args` starts with.
  AppSettings Launch(std::vector<std::string> args, SettingValues* saved = nullptr) {
    AppSettings s = Parse(std::move(args));
    SettingValues v = ApplySavedSettings(file, s);
    if (saved) *saved = v;
    return s;
  }
  // The order of these three matters: path is built from dir and file from path, and members are
  // initialised as declared.
  TempDir dir;
  fs::path path = dir.Path() / "settings.ini";
  IniSettingsFile file{path};
};

TEST_F(UserSettingsTest, NoFileGivesTheDefaults) {
  AppSettings s = Launch({});
  EXPECT_EQ(s.voice, VoiceKind::Online);
  EXPECT_FALSE(s.night);
  EXPECT_EQ(s.windowWidth, 450);
  EXPECT_EQ(s.windowHeight, 800);
  EXPECT_FALSE(fs::exists(path)) << "reading writes nothing";
}

TEST_F(UserSettingsTest, SavedValuesApplyUnlessTheCommandLineGivesThem) {
  Write("[speech]\nvoice = device\n[display]\nnight = on\n[window]\nsize = 540x960\n");
  AppSettings s = Launch({});
  EXPECT_EQ(s.voice, VoiceKind::Device);
  EXPECT_TRUE(s.night);
  EXPECT_EQ(s.windowWidth, 540);
  EXPECT_EQ(s.windowHeight, 960);

  // Each flag contradicts the saved value, so a result equal to the flag cannot have come from the
  // file.
  AppSettings flags = Launch({"--voice", "online", "--day", "--window", "300x533"});
  EXPECT_EQ(flags.voice, VoiceKind::Online);
  EXPECT_FALSE(flags.night);
  EXPECT_EQ(flags.windowWidth, 300);
  EXPECT_EQ(Launch({"--night"}).voice, VoiceKind::Device) << "only what is given is overridden";
}

TEST_F(UserSettingsTest, ValueTheAppCannotUseGivesDefaultsAndKeepsTheFileAside) {
  const std::vector<std::string> bad = {
      "[speech]\nvoice = loud\n",
      "[display]\nnight = maybe\n",
      "[window]\nsize = 5x5\n",
      "[window]\nsize = wide\n",
  };
  for (const std::string& text : bad) {
    SCOPED_TRACE(text);
    // A valid night = on comes first each time, so night staying off shows that one bad value
    // discards the good ones too.
    Write("[display]\nnight = on\n" + text);
    LogCapture log;
    AppSettings s = Launch({});
    EXPECT_FALSE(s.night) << "none of the file's values are used";
    EXPECT_EQ(s.windowWidth, 450);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
    EXPECT_FALSE(fs::exists(path));
    // Clears whatever the launch left under another name, so the next text starts in an empty
    // directory.
    for (const auto& e : fs::directory_iterator(dir.Path())) fs::remove(e.path());
  }
}

TEST_F(UserSettingsTest, MenuChangesApplyAtOnceAndLastToTheNextLaunch) {
  // A key the app does not know has to survive the rewriting that SetVoice and SetNight cause.
  Write("[future]\nkey = kept\n");
  SettingValues saved;
  AppSettings start = Launch({"--window", "300x533"}, &saved);
  UserSettings user(file, saved, start);
  std::vector<std::string> applied;
  user.applyVoice = [&](VoiceKind v) { applied.push_back(VoiceName(v)); };
  user.applyNight = [&](bool n) { applied.push_back(n ? "night" : "day"); };

  user.SetVoice(VoiceKind::Device);
  user.SetNight(true);
  EXPECT_EQ(applied, (std::vector<std::string>{"device", "night"}));
  EXPECT_EQ(user.Voice(), VoiceKind::Device);
  EXPECT_TRUE(user.Night());
  user.NoteWindowSize(300, 533);  // as it started: the flag's size is not saved

  AppSettings next = Launch({});
  EXPECT_EQ(next.voice, VoiceKind::Device);
  EXPECT_TRUE(next.night);
  // The default width: 300 here would mean the first launch's flag had leaked into the file.
  EXPECT_EQ(next.windowWidth, 450);
  EXPECT_EQ(IniSettingsFile(path).Load().at("future.key"), "kept");

  user.NoteWindowSize(600, 1066);  // resized by the user during the run
  EXPECT_EQ(Launch({}).windowWidth, 600);
}

TEST_F(UserSettingsTest, KnobPositionsLastToTheNextLaunchAndOddOnesAreIgnored) {
  Write("[knobs]\nvolume = 0.25\necho = loud\nsensitivity = 1.5\n[speech]\nvoice = device\n");
  SettingValues saved;
  AppSettings start;
  {
    // Captures from before the launch, so the two lines counted below cover Launch and the lookups
    // together; the absent knob adds none.
    const LogCapture log;
    start = Launch({}, &saved);
    UserSettings user(file, saved, start);
    EXPECT_EQ(user.Knob("volume"), 0.25f);
    EXPECT_EQ(user.Knob("echo"), std::nullopt) << "not a number";
    EXPECT_EQ(user.Knob("sensitivity"), std::nullopt) << "past the end of the turn";
    EXPECT_EQ(user.Knob("other"), std::nullopt);
    EXPECT_EQ(log.Lines().size(), 2u) << "each odd value named once";
  }
  EXPECT_EQ(start.voice, VoiceKind::Device) << "an odd knob never costs the other settings";

  UserSettings user(file, saved, start);
  user.SetKnob("echo", 0.6f);
  user.SetKnob("sensitivity", 2.0f);  // kept within the turn
  SettingValues next;
  Launch({}, &next);
  // The shortest text that reads back as the same float, not 0.600000024.
  EXPECT_EQ(next.at("knobs.echo"), "0.6");
  EXPECT_EQ(next.at("knobs.sensitivity"), "1");
  EXPECT_EQ(next.at("knobs.volume"), "0.25");
  EXPECT_EQ(next.at("speech.voice"), "device");
  EXPECT_EQ(UserSettings(file, next, start).Knob("echo"), 0.6f);
  // Any setting reads back exactly, so a knob's readout comes back as it was left.
  user.SetKnob("volume", 138.0f / 360);
  // 138/360 is 0.38333..., which has no short decimal, so a text rounded to a few digits would
  // fail the exact comparison.
  Launch({}, &next);
  EXPECT_EQ(UserSettings(file, next, start).Knob("volume"), 138.0f / 360);
}

}  // namespace
}  // namespace keldrim::test
