/*
 * Hands argument lists to ParseCommandLine and checks the code it returns, the settings it fills
 * and the text it writes to both streams. The tests go through Parse, which builds an argv as main
 * would get it and gathers the results in one Parsed. The fixture supplies a temporary directory
 * with a certificate file in it, since a --ca-file that is not there is refused. The help output
 * is also held against the shipped help page, so a new flag has to be described there too.
 */
#include "app/cli.h"
#include "tests/common/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace keldrim::test {
namespace {

// code is -1 when the arguments are good and the app should go on, 0 after --help or --version,
// and 2 for a bad command line.
struct Parsed {
  int code;
  AppSettings settings;
  std::string out, err;
};

// Puts the program's name in front, as argv[0], so callers list only the flags. For {"--ads"} the
// parser gets a count of 2 and three pointers, the last one null.
Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "keldrim-itc");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must be complete by now: a later insert
  // could move the strings and leave argv dangling.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  Parsed p;
  std::ostringstream out, err;
  p.code = ParseCommandLine(static_cast<int>(args.size()), argv.data(), p.settings, out, err);
  p.out = out.str();
  p.err = err.str();
  return p;
}

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = temp_.Path().string();
    caFile_ = dir_ + "/ca.pem";
    // The stream is a temporary, so the file is written and closed by the end of this statement.
    // GoodFlagsFillTheSettings expects this one line to be enough for --ca-file.
    std::ofstream(caFile_) << "-----BEGIN CERTIFICATE-----\n";
  }
  TempDir temp_;
  std::string dir_, caFile_;
};

TEST_F(CliTest, NoFlagsGiveTheDefaults) {
  Parsed p = Parse({});
  EXPECT_EQ(p.code, -1);
  AppSettings d = DefaultSettings();
  EXPECT_EQ(p.settings.ttsHost, d.ttsHost);
  EXPECT_FALSE(p.settings.ttsHost.empty());
  EXPECT_EQ(p.settings.adAppId, d.adAppId);
  EXPECT_FALSE(p.settings.seed.has_value());
  EXPECT_EQ(p.settings.showAds, d.showAds);
  EXPECT_EQ(p.settings.linkUrl, d.linkUrl);
  EXPECT_EQ(p.settings.timeScale, 1);
  EXPECT_EQ(p.settings.quitAfter, 0);
  EXPECT_EQ(p.settings.windowWidth, 450);
  EXPECT_EQ(p.settings.windowHeight, 800);
}

// Two values sit on the edge of what is taken: the seed is 2^64 - 1, the largest 64-bit number,
// and a time scale of 0 is allowed while a negative one is not. The list of bad values holds their
// neighbours.
TEST_F(CliTest, GoodFlagsFillTheSettings) {
  Parsed p =
      Parse({"--data-dir", dir_, "--culture", "de_DE", "--seed", "18446744073709551615",
             "--time-scale", "0", "--screenshot", dir_ + "/s.png", "--quit-after", "2.5", "--ads",
             "--tts-host", "127.0.0.1:8443", "--ca-file", caFile_, "--window", "540x960"});
  ASSERT_EQ(p.code, -1) << p.err;
  const AppSettings& s = p.settings;
  EXPECT_EQ(s.dataDir, dir_);
  EXPECT_EQ(s.culture, "de_DE");
  EXPECT_EQ(s.seed, 18446744073709551615ull);
  EXPECT_EQ(s.timeScale, 0);
  EXPECT_EQ(s.screenshot, dir_ + "/s.png");
  EXPECT_EQ(s.quitAfter, 2.5);
  EXPECT_TRUE(s.showAds);
  EXPECT_EQ(s.ttsHost, "127.0.0.1:8443");
  EXPECT_EQ(s.caFile, caFile_);
  EXPECT_EQ(s.windowWidth, 540);
  EXPECT_EQ(s.windowHeight, 960);
  EXPECT_TRUE(p.err.empty());
  for (const char* host : {"localhost", "[::1]:443", "tts.example.org"})
    EXPECT_EQ(Parse({"--tts-host", host}).code, -1) << host;
  // The longest name DNS allows: 253 characters in labels of 63.
  const std::string label(63, 'a');
  // Three labels of 63 with a dot after each make 192, and 61 more give 253. The port added below
  // does not count towards that limit.
  const std::string longest = label + "." + label + "." + label + "." + std::string(61, 'b');
  ASSERT_EQ(longest.size(), 253u);
  EXPECT_EQ(Parse({"--tts-host", longest + ":443"}).code, -1);
}

TEST_F(CliTest, TheLinkAddressAndTheAdvertisingVariant) {
  // The address is taken as written, whatever it is.
  for (const char* url : {"https://example.org/help?x=1#y", "file:///opt/help page.html", ""})
    EXPECT_EQ(Parse({"--url", url}).settings.linkUrl, url);
  EXPECT_TRUE(Parse({"--ads"}).settings.showAds);
  EXPECT_FALSE(Parse({"--no-ads"}).settings.showAds);
  EXPECT_FALSE(Parse({"--ads", "--no-ads"}).settings.showAds) << "the last one counts";
}

// The help page ships with the app, works offline and keeps up with the command line.
TEST_F(CliTest, TheHelpPageDescribesEveryFlagAndLoadsNothing) {
  std::ifstream file(KELDRIM_SOURCE_DIR "/data/help/index.html");
  ASSERT_TRUE(file);
  std::stringstream read;
  read << file.rdbuf();
  const std::string page = read.str();
  const std::string help = Parse({"--help"}).out;
  std::size_t at = 0;
  int flags = 0;
  // A flag's name runs to the first character that is neither a small letter nor a hyphen, so
  // "--ads,--no-ads" yields two flags. Going on from the end of the name keeps the hyphens inside
  // it from being taken for another flag.
  while ((at = help.find("--", at)) != std::string::npos) {
    std::size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
    const std::string flag = help.substr(at, end - at);
    at = end;
    if (flag == "--help" || flag == "--version") continue;
    ++flags;
    // The closing tag is left out of the search, so the page may write a value name after the flag
    // inside the same code element.
    EXPECT_NE(page.find("<code>" + flag), std::string::npos) << flag << " is not on the page";
  }
  // Without this floor an empty help text would pass, as the loop would have nothing to look up.
  EXPECT_GE(flags, 10);
  for (const char* needed : {"translate.google.com", "--tts-host", "store.sqlite3", "SENS", "VOL",
                             "ECHO", "HISTORY", "POWER"})
    EXPECT_NE(page.find(needed), std::string::npos) << needed;
  for (const char* remote : {"src=\"http", "href=\"http", "@import", "url("})
    EXPECT_EQ(page.find(remote), std::string::npos) << remote;
}

TEST_F(CliTest, HelpAndVersionExitZero) {
  Parsed help = Parse({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* flag :
       {"--data-dir", "--culture", "--seed", "--time-scale", "--screenshot", "--quit-after",
        "--ads", "--tts-host", "--ca-file", "--window", "--verbose"})
    EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
  // Value names as the man page writes them, none of the parser's own notation, and the
  // default speech host named.
  for (const char* artefact : {"{", "}", " x 2", "TEXT", "BOOLEAN"})
    EXPECT_EQ(help.out.find(artefact), std::string::npos) << artefact;
  // The blank at the end of the string makes sure that nothing is attached to the names, such as a
  // type.
  EXPECT_NE(help.out.find("--ads,--no-ads "), std::string::npos);
  EXPECT_NE(help.out.find("--export FORMAT FILE "), std::string::npos);
  EXPECT_NE(help.out.find("(default: " + DefaultSettings().ttsHost + ")"), std::string::npos);
  Parsed version = Parse({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_NE(version.out.find(AppVersion()), std::string::npos);
}

TEST_F(CliTest, UnknownFlagsAndBadValuesExitTwoWithAMessage) {
  // Each entry must fail by itself. Many lie just past a limit: a seed of 2^64, a window side of
  // 4097, a host label of 64 characters.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"stray"},
      {"--seed"},
      {"--seed", "-1"},
      {"--seed", "x"},
      {"--seed", "18446744073709551616"},
      {"--time-scale", "-0.5"},
      {"--time-scale", "nan"},
      {"--time-scale", "inf"},
      {"--time-scale", "1e39"},  // finite as a double, infinite as the float it is kept in
      {"--time-scale", "fast"},
      {"--quit-after", "0"},
      {"--quit-after", "-2"},
      {"--ca-file", "missing.pem"},
      {"--window", "450"},
      {"--window", "10x10"},
      {"--window", "450x800x3"},
      {"--window", "-450x800"},
      {"--window", "16384x16384"},
      {"--window", "450x4097"},
      {"--tts-host", "host:0"},
      {"--tts-host", "host:99999"},
      {"--tts-host", "bad host"},
      {"--tts-host", "host:"},
      {"--tts-host", std::string(100000, 'a')},
      {"--tts-host", std::string(254, 'a')},
      {"--tts-host", std::string(64, 'a') + ".com"},
      {"--tts-host", "a..b"},
      {"--tts-host", ".a"},
      {"--tts-host", "a."},
      {"--tts-host", "a-.b"},
      {"--tts-host", "[" + std::string(60, ':') + "]"},
      {"--culture", "en US"},
      {"--voice", "loud"},
      {"--voice"},
  };
  for (const auto& args : cases) {
    Parsed p = Parse(args);
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    EXPECT_EQ(p.code, 2) << joined;
    EXPECT_NE(p.err.find("keldrim-itc:"), std::string::npos) << joined;
  }
  EXPECT_NE(Parse({"--ca-file", "missing.pem"}).err.find("missing.pem"), std::string::npos);
  // A wrong number of values is said in the option's terms.
  const std::string oneValue = Parse({"--export", "csv"}).err;
  EXPECT_NE(oneValue.find("--export takes FORMAT FILE (2 values)"), std::string::npos) << oneValue;
  EXPECT_EQ(oneValue.find("required but received"), std::string::npos) << oneValue;
  // The largest values taken.
  EXPECT_EQ(Parse({"--window", "4096x4096"}).code, -1);
  // The largest float is about 3.4e38, so this one still fits, while 1e39 in the list above does
  // not.
  EXPECT_EQ(Parse({"--time-scale", "3e38"}).code, -1);
}

}  // namespace
}  // namespace keldrim::test
