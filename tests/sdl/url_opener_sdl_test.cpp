// The link button end to end: a press goes through URLopener and the real SDL shell to
// the system's opener, here a recording `xdg-open` first on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "navigation/url_opener.h"
#include "platform/elements/button.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/sdl/sdl_shell.h"
#include "platform/services/log.h"
#include "tests/backends/saved_environment.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

// Waits for the opener, a process of its own, to have written its file.
std::string WaitForFile(const std::filesystem::path& path) {
  // Polls at most 1000 times, 10 ms apart, so a missing opener costs about ten seconds and then
  // yields an empty string, which fails the caller's comparison instead of hanging the test.
  for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(URLopenerSdlTest, ThePressedAddressReachesTheSystemsOpenerExactly) {
  const SavedEnvironment saved{"PATH"};
  const TempDir dir;
  const std::filesystem::path record = dir.Path() / "opened";
  const std::filesystem::path opener = dir.Path() / "xdg-open";
  {
    std::ofstream script(opener);
    // The address goes to a `.part` file that `mv` then renames, so once `record` exists its
    // content is complete and WaitForFile can't read half of it. `printf '%s'` adds no newline and
    // leaves percent signs and backslashes in the address alone.
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << record.string() << ".part' && mv '"
           << record.string() << ".part' '" << record.string() << "'\n";
  }
  // The block above has closed the stream, so the whole script is on disk before it is made
  // executable.
  ASSERT_EQ(chmod(opener.c_str(), 0755), 0);
  const char* path = std::getenv("PATH");
  // The old PATH stays behind the temporary directory because the script itself still has to find
  // `mv`.
  setenv("PATH", (dir.Path().string() + ":" + (path ? path : "/usr/bin:/bin")).c_str(), 1);

  SdlShell shell;
  Services services;
  services.shell = &shell;
  Runtime runtime(services);
  FrameDriver driver(runtime);
  // The query and the fragment are there so that an address cut at `?` or `#`, or escaped on the
  // way, would not compare equal.
  const std::string url = "file:///usr/share/keldrim-itc/help/index.html?from=more#privacy";
  runtime.RegisterScene("S", [&url](Runtime& rt) {
    auto scene = std::make_unique<Scene>(rt, "S");
    auto& key = scene->Root().AddChild<Button>("Link");
    key.SetRect(0, 0, 200, 100);
    key.raycastTarget = true;
    URLopener& link = key.AddComponent<URLopener>();
    link.url = url;
    key.onClick = [&link] { link.OpenUrl(); };
    return scene;
  });
  runtime.LoadScene("S");
  driver.Step();
  // Capture starts after the step that builds the scene, so the front line is the first one logged
  // from the press onwards.
  const LogCapture log;
  runtime.PostPointer(Runtime::PointerAction::Down, {100, 50});
  runtime.PostPointer(Runtime::PointerAction::Up, {100, 50});
  driver.Step();
  EXPECT_EQ(WaitForFile(record), url);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().front(), "Clicked URL!");
}

TEST(URLopenerSdlTest, SchemesAreMatchedInAnyCase) {
  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://example.org/", true},   {"HTTPS://example.org/", true},
      {"Http://example.org/", true},    {"FILE:///tmp/help.html", true},
      {"javascript://x", false},        {"ftp://example.org/", false},
      {"https:example.org", false},     {"", false},
      {"xhttps://example.org/", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasOpenableScheme(c.url), c.opened) << c.url;
}

}  // namespace
}  // namespace keldrim::test
