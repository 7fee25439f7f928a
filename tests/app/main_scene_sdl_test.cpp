// The main scene in the real window on SDL's dummy video driver: presses and typing arrive
// as SDL events, frames are drawn by the software renderer and read back.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/scenes.h"
#include "platform/elements/animation_player.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/scroll_bar.h"
#include "platform/local/quit_signals.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services/random.h"
#include "platform/services/store.h"
#include "platform/sqlite/sqlite_store.h"
#include "tests/app/main_scene_rig.h"
#include "tests/app/offline_main_scene.h"
#include "tests/app/window_test_support.h"
#include "tests/common/temp_dir.h"
#include "tests/sdl/sdl_test_support.h"

namespace keldrim::test {
namespace {

class MainSceneWindow : public ::testing::Test, protected WindowInput {
 protected:
  SdlBackend& Window() override { return *backend; }
  void SetUp() override { Launch(store); }

  // A launch of the app on `launchStore`: a fresh window and runtime on the main scene.
  void Launch(KeyValueStore& launchStore) {
    runtime.reset();
    backend.reset();
    held = false;
    backend = OpenBackend(windowW, windowH);
    ASSERT_TRUE(backend);
    Services s;
    s.store = &launchStore;
    s.random = &random;
    runtime = std::make_unique<Runtime>(s);
    RegisterOfflineMainScene(*runtime);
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

  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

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

  void Save(const std::string& name) { SaveShot(*backend, dir.Path(), name); }

  int windowW = 540, windowH = 960;
  TempDir dir;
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

  // Sensitivity all the way down (the knob turned to just above 9 o'clock): scans end at
  // once, so words come within seconds.
  const Vec2 knob = CentreOf(*c.sensitivityFill);
  PushMouse(SDL_MOUSEMOTION, knob);
  PushMouse(SDL_MOUSEBUTTONDOWN, knob);
  PushMouse(SDL_MOUSEMOTION, knob + Vec2{-80, 2});
  Frames(2);
  PushMouse(SDL_MOUSEBUTTONUP, knob + Vec2{-80, 2});
  Frame();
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

// The guide, laid out in the window, is longer than its panel: it opens at its start and
// Page Up/Down scroll it (over the history, which stays where it was).
TEST_F(MainSceneWindow, TheGuideScrollsInItsPanel) {
  MenuController1& m = Toggles(*runtime->CurrentScene());
  Click(*runtime->CurrentScene()->Find("sessionSet"));
  Click(*m.historyBtn);
  Click(*m.infoBtn);
  Frames(2);
  Save("info.png");
  ASSERT_NE(m.infoText, nullptr);
  ScrollBar& bar = *m.infoText->Scroll();
  EXPECT_GT(m.infoText->LineCount(), m.infoText->VisibleLines());
  EXPECT_LT(bar.Size(), 1);
  EXPECT_EQ(bar.Value(), 1);
  const float history = Receiver(*runtime->CurrentScene()).scrollBar->Value();
  int pages = 0;
  while (bar.Value() > 0 && pages < 20) {
    runtime->PostKey(Element::Key::PageDown);
    Frame();
    ++pages;
  }
  EXPECT_EQ(bar.Value(), 0) << "the end of the guide is reached";
  EXPECT_GE(pages, 1);
  Save("info-end.png");
  EXPECT_EQ(Receiver(*runtime->CurrentScene()).scrollBar->Value(), history);
  runtime->PostKey(Element::Key::PageUp);
  Frame();
  EXPECT_GT(bar.Value(), 0);
}

// Every way of ending the app while a word is shown keeps the on-period: the next launch
// shows its records and the power-off record.
TEST_F(MainSceneWindow, EndingTheAppWhileOnKeepsTheRecords) {
  struct Way {
    const char* name;
    std::function<void()> end;
  };
  auto event = [](Uint32 type) {
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    return e;
  };
  const Way ways[] = {
      {"window closed",
       [&] {
         SDL_Event e = event(SDL_WINDOWEVENT);
         e.window.event = SDL_WINDOWEVENT_CLOSE;
         Push(e);
       }},
      {"SDL quit", [&] { Push(event(SDL_QUIT)); }},
      {"sent to the background", [&] { Push(event(SDL_APP_WILLENTERBACKGROUND)); }},
      {"Ctrl+Q",
       [&] {
         SDL_Event e = event(SDL_KEYDOWN);
         e.key.state = SDL_PRESSED;
         e.key.keysym.sym = SDLK_q;
         e.key.keysym.mod = KMOD_LCTRL;
         Push(e);
       }},
      {"SIGTERM",
       [] {
         InstallQuitSignals();
         std::raise(SIGTERM);
       }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    const std::filesystem::path file = dir.Path() / (std::string(way.name) + ".db");
    std::string word;
    {
      std::unique_ptr<KeyValueStore> saved = OpenSqliteStore(file);
      Launch(*saved);
      ITCmod& c = Receiver(*runtime->CurrentScene());
      c.sensitivityFill->SetFill(0);  // scans end at once
      Click(*runtime->CurrentScene()->Find("sessionSet"));
      Click(*c.start);
      runtime->SetTimeScale(4);
      for (int frames = 0; c.ITC1->Text().empty() && frames < 60 * 30; ++frames) Frame();
      ASSERT_FALSE(c.ITC1->Text().empty());
      word = c.ITC1->Text();
      way.end();
      EXPECT_EQ(backend->Run(*runtime, 0), 0);  // returns at its first look at the events
      EXPECT_FALSE(c.isStarted);
      ResetQuitSignal();
    }
    std::unique_ptr<KeyValueStore> reopened = OpenSqliteStore(file);
    Launch(*reopened);
    const std::string shown = Receiver(*runtime->CurrentScene()).historyText->Text();
    EXPECT_NE(shown.find("***SYSTEM ON***\n"), std::string::npos);
    EXPECT_NE(shown.find(": " + word + "\n"), std::string::npos);
    EXPECT_NE(shown.find("Seconds\n***SYSTEM OFF***\n"), std::string::npos);
  }
}

// The knobs turned by pointer drags in windows of two sizes, one letterboxed: the dial
// compares the pointer's screen position with its handle's world position, both in window
// pixels, so it points at the pointer whatever the window's size.
class MainSceneKnobs : public MainSceneWindow,
                       public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    windowW = GetParam().first;
    windowH = GetParam().second;
    MainSceneWindow::SetUp();
  }
  void Touch(Uint32 type, Vec2 canvas) {
    int x = 0, y = 0;
    backend->CanvasToWindow(canvas, x, y);
    SDL_Event e;
    std::memset(&e, 0, sizeof e);
    e.type = type;
    e.tfinger.fingerId = 1;
    e.tfinger.x = static_cast<float>(x) / static_cast<float>(windowW);
    e.tfinger.y = static_cast<float>(y) / static_cast<float>(windowH);
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // Presses at `from`, moves to `to` and holds there for two frames, then lets go.
  void Drag(Vec2 from, Vec2 to) {
    PushMouse(SDL_MOUSEMOTION, from);
    PushMouse(SDL_MOUSEBUTTONDOWN, from);
    Frame();
    PushMouse(SDL_MOUSEMOTION, to);
    Frames(2);
    PushMouse(SDL_MOUSEBUTTONUP, to);
    Frame();
  }
};

TEST_P(MainSceneKnobs, PointerDragsTurnEachKnobAndTheReceiverFollows) {
  ITCmod& c = Receiver(*runtime->CurrentScene());
  struct Case {
    FillImage* fill;
    Vec2 offset;  // where the drag ends, from the knob's centre
    float expected;
  };
  const Case cases[] = {
      {c.sensitivityFill, {0, 80}, 0.25f},  // 12 o'clock, clockwise from 9
      {c.volumeFill, {80, 0}, 0.5f},        // 3 o'clock
      {c.echoFill, {0, 80}, 0.75f},         // 12 o'clock, clockwise from 3
  };
  for (const Case& k : cases) {
    const Vec2 centre = CentreOf(*k.fill);
    Drag(centre + Vec2{30, -30}, centre + k.offset);
    // Window pixels are whole: the pointer lands within half a pixel of the canvas point.
    EXPECT_NEAR(k.fill->Fill(), k.expected, 0.01f) << k.fill->Name();
  }
  // A finger works as the mouse does: SDL's touches become the same pointer events.
  const Vec2 vol = CentreOf(*c.volumeFill);
  Touch(SDL_FINGERDOWN, vol + Vec2{30, -30});
  Frame();
  Touch(SDL_FINGERMOTION, vol + Vec2{0, -80});  // 6 o'clock
  Frames(2);
  Touch(SDL_FINGERUP, vol + Vec2{0, -80});
  Frame();
  EXPECT_NEAR(c.volumeFill->Fill(), 0.75f, 0.01f);

  EXPECT_EQ(c.delayMax, static_cast<int>(std::lround(c.sensitivityFill->Fill() * 100)));
  EXPECT_FLOAT_EQ(c._as->Volume(), c.volumeFill->Fill());
  EXPECT_FLOAT_EQ(c._am->GetFloat("WetMix"), c.echoFill->Fill());
  Save("knobs-" + std::to_string(windowW) + "x" + std::to_string(windowH) + ".png");
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, MainSceneKnobs,
                         ::testing::Values(std::pair{540, 960}, std::pair{700, 700}));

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
}  // namespace keldrim::test
