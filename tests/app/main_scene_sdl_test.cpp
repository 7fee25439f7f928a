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
#include "tests/common/temp_dir.h"

namespace keldrim {
namespace {

using testing::CentreOf;
using testing::Receiver;

class MainSceneWindow : public ::testing::Test {
 protected:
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

  void Frame() {
    backend->PollInput(*runtime);
    runtime->Frame(1.0 / 60);
    backend->DrawIfNeeded(*runtime);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }

  void PushMouse(Uint32 type, Vec2 canvas) {
    int x = 0, y = 0;
    backend->CanvasToWindow(canvas, x, y);
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x;
      e.motion.y = y;
      e.motion.state = held ? SDL_BUTTON_LMASK : 0;
    } else {
      e.button.x = x;
      e.button.y = y;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.clicks = 1;
      held = type == SDL_MOUSEBUTTONDOWN;
    }
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  void Click(const Element& element) {
    const Vec2 at = CentreOf(element);
    PushMouse(SDL_MOUSEMOTION, at);
    PushMouse(SDL_MOUSEBUTTONDOWN, at);
    PushMouse(SDL_MOUSEBUTTONUP, at);
    Frame();
  }
  void Type(const std::string& text) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = SDL_TEXTINPUT;
    std::strncpy(e.text.text, text.c_str(), sizeof e.text.text - 1);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    Frame();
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

  void Save(const std::string& name) {
    std::string error;
    const std::string path = (dir.Path() / name).string();
    ASSERT_TRUE(backend->SavePng(path, &error)) << error;
    ASSERT_GT(std::filesystem::file_size(path), 1000u);
    // Keep a copy for a person to look at when asked to.
    if (const char* keep = std::getenv("KELDRIM_KEEP_SCREENSHOTS"))
      std::filesystem::copy_file(path, std::filesystem::path(keep) / name,
                                 std::filesystem::copy_options::overwrite_existing);
  }

  testing::TempDir dir;
  MemoryStore store;
  SeededRandom random{7};
  std::unique_ptr<SdlBackend> backend;
  std::unique_ptr<Runtime> runtime;
  bool held = false;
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

TEST_F(MainSceneWindow, OpeningPlatesStayInTheirWindowsAndNeverFlashWhite) {
  ITCmod& c = Receiver(*runtime->CurrentScene());
  c.HideSession();
  Frame();
  // Bands of casing around each plate, which the sliding shutters must not reach.
  struct Band {
    float x, y, w, h;
  };
  std::vector<Band> bands;
  for (AnimationPlayer* plate : {c.Iplate, c.Hplate, c.Splate}) {
    Vec2 corners[4];
    plate->WorldCorners(corners);
    const float x0 = corners[0].x, y0 = corners[0].y, x1 = corners[2].x, y1 = corners[2].y;
    bands.push_back({x0 - 24, y0 + 4, 20, y1 - y0 - 8});  // left of the plate
    bands.push_back({x1 + 4, y0 + 4, 20, y1 - y0 - 8});   // right of it
  }
  std::vector<std::vector<std::uint8_t>> before;
  for (const Band& b : bands) before.push_back(Region(b.x, b.y, b.w, b.h));
  for (AnimationPlayer* plate : {c.Iplate, c.Hplate, c.Splate}) plate->SetTrigger("Open");
  for (int frame = 0; frame < 60; ++frame) {
    SCOPED_TRACE(frame);
    Frame();
    for (std::size_t i = 0; i < bands.size(); ++i)
      ASSERT_EQ(Region(bands[i].x, bands[i].y, bands[i].w, bands[i].h), before[i]) << "band " << i;
    Vec2 corners[4];
    c.Iplate->WorldCorners(corners);
    std::vector<std::uint8_t> plate = Region(
        corners[0].x, corners[0].y, corners[2].x - corners[0].x, corners[2].y - corners[0].y);
    int white = 0;
    for (std::size_t k = 0; k + 3 < plate.size(); k += 4)
      white += plate[k] > 235 && plate[k + 1] > 235 && plate[k + 2] > 235;
    ASSERT_EQ(white, 0);
  }
}

}  // namespace
}  // namespace keldrim
