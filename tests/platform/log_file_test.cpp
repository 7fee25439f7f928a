// The debug log's file: bounded with one older file kept, and where each line goes.
#include "platform/local/log_file.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/common/file_bytes.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

namespace fs = std::filesystem;

TEST(LogFileTest, RotatesPastItsBoundKeepingOneOlderFile) {
  TempDir dir;
  const fs::path file = dir.Path() / "logs" / "app.log";  // the folder is made
  {
    LogFile log(file, 100);
    ASSERT_TRUE(log.IsOpen());
    for (int i = 0; i < 30; ++i) log.Write(LogLevel::Plain, "line " + std::to_string(i));
    log.Write(LogLevel::Warning, "last");
  }
  const std::string current = ReadFile(file);
  const std::string older = ReadFile(file.string() + ".1");
  EXPECT_LE(current.size(), 100u + 10);
  EXPECT_GE(older.size(), 100u);
  EXPECT_LE(older.size(), 100u + 10);
  EXPECT_TRUE(current.ends_with("warning: last\n")) << current;
  EXPECT_FALSE(fs::exists(file.string() + ".2"));
  // The two files hold the newest lines, in order, without a gap between them.
  const std::string both = older + current;
  EXPECT_NE(both.find("line 28\nline 29\nwarning: last\n"), std::string::npos) << both;

  // A later run appends to the file and counts what it holds towards the bound.
  LogFile again(file, 100);
  again.Write(LogLevel::Plain, "next run");
  EXPECT_NE(ReadFile(file).find("next run\n"), std::string::npos);
  EXPECT_LE(ReadFile(file).size(), 100u + 10);
}

TEST(LogFileTest, DebugLinesReachTheTerminalOnlyWhenVerbose) {
  TempDir dir;
  for (const bool verbose : {false, true}) {
    SCOPED_TRACE(verbose);
    const fs::path file = dir.Path() / (verbose ? "verbose.log" : "quiet.log");
    LogFile log(file, 1 << 20);
    ::testing::internal::CaptureStderr();
    {
      Log::Sink previous = Log::SetSink(FileAndTerminalSink(&log, verbose));
      Log::Info("Turning on");
      Log::Warning("store cannot be written");
      Log::SetSink(std::move(previous));
    }
    const std::string terminal = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(ReadFile(file), "Turning on\nwarning: store cannot be written\n");
    EXPECT_EQ(terminal, verbose ? "Turning on\nwarning: store cannot be written\n"
                                : "warning: store cannot be written\n");
  }
  // Without a file (it could not be opened) the terminal still gets the warnings.
  ::testing::internal::CaptureStderr();
  Log::Sink previous = Log::SetSink(FileAndTerminalSink(nullptr, false));
  Log::Info("lost");
  Log::Warning("shown");
  Log::SetSink(std::move(previous));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "warning: shown\n");
}

// A value with line breaks or escape sequences (a crafted address) stays on its own line in
// the file and on the terminal, visibly escaped.
TEST(LogFileTest, ControlCharactersCannotForgeALine) {
  TempDir dir;
  const fs::path file = dir.Path() / "app.log";
  LogFile log(file, 1 << 20);
  const struct {
    std::string text, written;
  } cases[] = {
      {"not opening 'https://x/\nwarning: forged'", "not opening 'https://x/\\nwarning: forged'"},
      {"a\rb\tc", "a\\rb\\tc"},
      {"\x1b[31mred\x1b[0m \x7f", "\\x1b[31mred\\x1b[0m \\x7f"},
      {"Wörd «ghost» 幽霊", "Wörd «ghost» 幽霊"},
  };
  std::string expected;
  ::testing::internal::CaptureStderr();
  {
    Log::Sink previous = Log::SetSink(FileAndTerminalSink(&log, false));
    for (const auto& c : cases) {
      Log::Warning(c.text);
      expected += "warning: " + c.written + "\n";
    }
    Log::SetSink(std::move(previous));
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), expected);
  EXPECT_EQ(ReadFile(file), expected);
}

}  // namespace
}  // namespace keldrim::test
