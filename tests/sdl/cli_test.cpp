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

namespace keldrim {
namespace {

struct Parsed {
  int code;
  AppSettings settings;
  std::string out, err;
};

Parsed Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "keldrim-itc");
  std::vector<char*> argv;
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
    std::ofstream(caFile_) << "-----BEGIN CERTIFICATE-----\n";
  }
  keldrim::testing::TempDir temp_;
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
  EXPECT_FALSE(p.settings.showAds);
  EXPECT_EQ(p.settings.timeScale, 1);
  EXPECT_EQ(p.settings.quitAfter, 0);
  EXPECT_EQ(p.settings.windowWidth, 450);
  EXPECT_EQ(p.settings.windowHeight, 800);
}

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
}

TEST_F(CliTest, HelpAndVersionExitZero) {
  Parsed help = Parse({"--help"});
  EXPECT_EQ(help.code, 0);
  for (const char* flag : {"--data-dir", "--culture", "--seed", "--time-scale", "--screenshot",
                           "--quit-after", "--ads", "--tts-host", "--ca-file", "--window"})
    EXPECT_NE(help.out.find(flag), std::string::npos) << flag;
  Parsed version = Parse({"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_NE(version.out.find(AppVersion()), std::string::npos);
}

TEST_F(CliTest, UnknownFlagsAndBadValuesExitTwoWithAMessage) {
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
      {"--time-scale", "fast"},
      {"--quit-after", "0"},
      {"--quit-after", "-2"},
      {"--ca-file", "missing.pem"},
      {"--window", "450"},
      {"--window", "10x10"},
      {"--window", "450x800x3"},
      {"--window", "-450x800"},
      {"--tts-host", "host:0"},
      {"--tts-host", "host:99999"},
      {"--tts-host", "bad host"},
      {"--tts-host", "host:"},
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
}

}  // namespace
}  // namespace keldrim
