// F11's full screen: the size kept for the next start is always the windowed one, F11
// again brings the window back at its size, and on an X server without a window manager
// (which never resizes the window) the request is given up and the window comes back.
#include "platform/sdl/full_screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/runtime/runtime.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services/log.h"
#include "sdl_test_support.h"

namespace keldrim::test {
namespace {

void PressF11() {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = SDLK_F11;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
}

struct Sizes {
  int kept = 0, keptH = 0;  // WindowSize
  int output = 0, outputH = 0;
  bool keptOk = false;
};

Sizes Read(SdlBackend& backend) {
  Sizes s;
  s.keptOk = backend.WindowSize(s.kept, s.keptH);
  std::vector<std::uint8_t> rgba;
  EXPECT_TRUE(backend.ReadPixels(rgba, s.output, s.outputH));
  return s;
}

void Frames(SdlBackend& backend, Runtime& runtime, int n) {
  for (int i = 0; i < n; ++i) {
    backend.PollInput(runtime);
    runtime.Frame(1.0 / 60);
    backend.DrawIfNeeded(runtime);
  }
}

TEST(FullScreen, TheKeptSizeIsTheWindowedOneAndF11AgainRestoresIt) {
  auto backend = OpenBackend();
  ASSERT_TRUE(backend);
  Runtime runtime;
  Frames(*backend, runtime, 1);
  PressF11();
  Frames(*backend, runtime, 2);
  Sizes full = Read(*backend);
  EXPECT_TRUE(full.keptOk);
  EXPECT_EQ(full.kept, 450) << "never a full-screen size";
  EXPECT_EQ(full.keptH, 800);
  PressF11();
  Frames(*backend, runtime, 2);
  Sizes back = Read(*backend);
  EXPECT_TRUE(back.keptOk);
  EXPECT_EQ(back.kept, 450);
  EXPECT_EQ(back.keptH, 800);
  EXPECT_EQ(back.output, 450) << "drawn at the window's size again";
  EXPECT_EQ(back.outputH, 800);
}

// Run by ctest under xvfb-run, which starts a bare X server: no window manager.
TEST(FullScreenBareX, ARequestNoWindowManagerCarriesOutIsGivenUp) {
  if (!std::getenv("KELDRIM_BARE_X") || !std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X server without a window manager (ctest runs it under xvfb-run)";
  setenv("SDL_VIDEODRIVER", "x11", 1);
  SdlOptions options;
  std::string error;
  auto backend = SdlBackend::Create(options, &error);
  ASSERT_TRUE(backend) << error;
  Runtime runtime;
  Frames(*backend, runtime, 1);
  const LogCapture log;
  PressF11();
  Frames(*backend, runtime, FullScreen::kCheckFrames - 2);
  int kept = 0, keptH = 0;
  ASSERT_TRUE(backend->WindowSize(kept, keptH));
  EXPECT_EQ(kept, 450);
  Frames(*backend, runtime, 4);
  const Sizes back = Read(*backend);
  EXPECT_EQ(back.output, 450) << "drawn at the real window's size again";
  EXPECT_EQ(back.outputH, 800);
  EXPECT_TRUE(back.keptOk);
  EXPECT_EQ(back.kept, 450);
  EXPECT_EQ(back.keptH, 800);
  bool said = false;
  for (const std::string& line : log.Lines())
    said = said || line.find("full screen did not take") != std::string::npos;
  EXPECT_TRUE(said);
  // F11 again asks afresh, and is given up the same way.
  PressF11();
  Frames(*backend, runtime, FullScreen::kCheckFrames + 2);
  EXPECT_EQ(Read(*backend).output, 450);
}

}  // namespace
}  // namespace keldrim::test
