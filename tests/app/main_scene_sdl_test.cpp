// The main scene in the real window on SDL's dummy video driver: presses and typing arrive
// as SDL events, frames are drawn by the software renderer and read back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/scenes.h"
#include "platform/random.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/store.h"
#include "tests/app/main_scene_rig.h"
#include "tests/app/window_test_support.h"
#include "tests/common/temp_dir.h"

namespace keldrim {
namespace {

using testing::CentreOf;
using testing::Receiver;

class MainSceneWindow : public ::testing::Test, protected testing::WindowInput {
 protected:
  SdlBackend& Window() override { return *backend; }
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    SdlOptions options;
    options.width = 540;
    options.height = 960;
    std::string error;
    backend = SdlBackend::Create(options, &error);
    ASSERT_TRUE(backend) << error;
    Services s;
    s.store = &store;
    s.random = &random;
    runtime = std::make_unique<Runtime>(s);
    runtime->RegisterScene("Main", [](Runtime& rt) {
      AppSettings settings;
      settings.ttsHost = "127.0.0.1:9";
      return BuildMainScene(rt, settings, false);
    });
    runtime->LoadScene("Main");
    Frame();
  }

  void Frame() override {
    backend->PollInput(*runtime);
    runtime->Frame(1.0 / 60);
    backend->DrawIfNeeded(*runtime);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  // The RGBA pixels of a canvas rectangle in the last drawn frame.
  std::vector<std::uint8_t> Region(float x, float y, float w, float h) {
    std::vector<std::uint8_t> rgba;
    int width = 0, height = 0;
    EXPECT_TRUE(backend->ReadPixels(rgba, width, height));
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    backend->CanvasToWindow({x, y + h}, x0, y0);  // top-left in window pixels
    backend->CanvasToWindow({x + w, y}, x1, y1);
    std::vector<std::uint8_t> out;
    for (int row = std::max(0, y0); row < std::min(height, y1); ++row)
      for (int col = std::max(0, x0); col < std::min(width, x1); ++col)
        for (int k = 0; k < 4; ++k)
          out.push_back(rgba[(static_cast<std::size_t>(row) * width + col) * 4 + k]);
    return out;
  }

  void Save(const std::string& name) { testing::SaveShot(*backend, dir.Path(), name); }

  testing::TempDir dir;
  MemoryStore store;
  SeededRandom random{7};
  std::unique_ptr<SdlBackend> backend;
  std::unique_ptr<Runtime> runtime;
};

double MeanDifference(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
  return sum / static_cast<double>(a.size());
}

TEST_F(MainSceneWindow, RunsFromSdlEventsUntilAWordShows) {
  ITCmod& c = Receiver(*runtime->CurrentScene());
  Save("main-start.png");

  Click(*c.sessionText);
  Type("Attic");
  EXPECT_EQ(c.sessionText->Text(), "Attic");
  Click(*runtime->CurrentScene()->Find("sessionSet"));
  ASSERT_EQ(c.sessionName, "Attic");

  // Sensitivity all the way down: scans end at once, so words come within seconds.
  const Vec2 knob = CentreOf(*c.sensitivityFill);
  PushMouse(SDL_MOUSEMOTION, knob);
  PushMouse(SDL_MOUSEBUTTONDOWN, knob);
  PushMouse(SDL_MOUSEMOTION, knob + Vec2{0, -200});
  PushMouse(SDL_MOUSEBUTTONUP, knob + Vec2{0, -200});
  Frames(2);
  ASSERT_EQ(c.delayMax, 0);
  Save("main-off.png");
  const std::vector<std::uint8_t> displayOff = Region(90, 1030, 900, 380);
  ASSERT_FALSE(displayOff.empty());

  Click(*c.start);
  ASSERT_TRUE(c.onText->IsShown());
  // Scaled time runs four times as fast: the same waits in a quarter of the frames drawn.
  runtime->SetTimeScale(4);
  int frames = 0;
  while (c.ITC1->Text().empty() && frames < 60 * 30) {
    Frame();
    ++frames;
  }
  ASSERT_FALSE(c.ITC1->Text().empty()) << "no word within two scaled minutes";
  Frames(30);  // let the plates finish and the display settle
  backend->DrawIfNeeded(*runtime, true);
  Save("main-word.png");
  // The plate has opened and a word lit the display: its pixels are not those of the off state.
  EXPECT_GT(MeanDifference(Region(90, 1030, 900, 380), displayOff), 8.0);
}

}  // namespace
}  // namespace keldrim
