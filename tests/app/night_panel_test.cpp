// The night panel in the real window (SDL's dummy video driver): the NIGHT key of the
// "more" menu turns every output pixel into the night colour of its day pixel, redraws of
// parts stay exact, and whatever reads by day still reads by night. Screenshots of both
// skins are kept with KELDRIM_KEEP_SCREENSHOTS=DIR.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/scenes.h"
#include "app/skin.h"
#include "app/user_settings.h"
#include "platform/inih/ini_settings_file.h"
#include "platform/sdl/night_tint.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services/random.h"
#include "platform/services/store.h"
#include "tests/app/main_scene_rig.h"
#include "tests/common/temp_dir.h"
#include "tests/sdl/sdl_test_support.h"

namespace keldrim::test {
namespace {

struct Pixels {
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  Rgb8 At(int x, int y) const {
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2]};
  }
};

class NightPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = OpenBackend(540, 960);
    ASSERT_TRUE(backend);
    user = std::make_unique<UserSettings>(file, SettingValues{}, AppSettings{});
    user->applyNight = [this](bool night) { backend->SetNight(night); };
    Services s;
    s.store = &store;
    s.random = &random;
    s.preferences = user.get();
    runtime = std::make_unique<Runtime>(s);
    AppSettings settings;
    settings.ttsHost = "127.0.0.1:9";  // nothing listens: no word is spoken here
    RegisterScenes(*runtime, settings);
    runtime->LoadScene("Main");
    Frame();
  }

  void Frame() {
    backend->PollInput(*runtime);
    runtime->Frame(1.0 / 60);
    backend->DrawIfNeeded(*runtime);
  }
  void Tap(const std::string& name) {
    const Vec2 at = CentreOf(Named(*runtime->CurrentScene(), name));
    runtime->PostPointer(Runtime::PointerAction::Move, at);
    runtime->PostPointer(Runtime::PointerAction::Down, at);
    runtime->PostPointer(Runtime::PointerAction::Up, at);
    Frame();
  }
  Pixels Read() {
    Pixels p;
    EXPECT_TRUE(backend->ReadPixels(p.rgba, p.w, p.h));
    return p;
  }
  // The frame as drawn now must be what a fresh draw of every pixel gives.
  void ExpectSameAsFreshDraw(const char* what) {
    Pixels drawn = Read();
    backend->DrawIfNeeded(*runtime, true);
    EXPECT_TRUE(drawn.rgba == Read().rgba) << what;
  }
  void Save(const std::string& name) {
    const char* keep = std::getenv("KELDRIM_KEEP_SCREENSHOTS");
    if (!keep) return;
    std::string error;
    EXPECT_TRUE(backend->SavePng((std::filesystem::path(keep) / name).string(), &error)) << error;
  }
  // Red (night) or luma (day) spread inside each shown label with text: how well it reads.
  std::vector<std::pair<std::string, int>> LabelContrast(const Pixels& p, bool night) {
    std::vector<std::pair<std::string, int>> out;
    std::function<void(const Element&)> walk = [&](const Element& e) {
      if (!e.IsShownSelf()) return;
      if (e.Kind() == ElementKind::Label && !static_cast<const Label&>(e).Text().empty()) {
        Vec2 c[4];
        e.WorldCorners(c);
        int x0, y0, x1, y1;
        backend->CanvasToWindow({c[0].x, c[2].y}, x0, y0);
        backend->CanvasToWindow({c[2].x, c[0].y}, x1, y1);
        int lo = 255, hi = 0;
        for (int y = std::max(0, y0); y < std::min(p.h, y1); ++y)
          for (int x = std::max(0, x0); x < std::min(p.w, x1); ++x) {
            Rgb8 px = p.At(x, y);
            int v = night ? px.r : (px.r * 77 + px.g * 150 + px.b * 29) >> 8;
            lo = std::min(lo, v);
            hi = std::max(hi, v);
          }
        out.emplace_back(e.Name(), std::max(0, hi - lo));
      }
      for (const auto& child : e.Children()) walk(*child);
    };
    walk(runtime->CurrentScene()->Root());
    return out;
  }

  TempDir dir;
  IniSettingsFile file{dir.Path() / "settings.ini"};
  MemoryStore store;
  SeededRandom random{7};
  std::unique_ptr<SdlBackend> backend;
  std::unique_ptr<UserSettings> user;
  std::unique_ptr<Runtime> runtime;
};

Rgb8 Day(Color c) {
  auto level = [](float v) { return static_cast<std::uint8_t>(std::lround(v * 255)); };
  return {level(c.r), level(c.g), level(c.b)};
}

// WCAG's relative luminance and contrast ratio.
double Luminance(Rgb8 c) {
  auto linear = [](std::uint8_t v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

double Contrast(Rgb8 a, Rgb8 b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST(NightColor, DimRedOnBlackByBrightness) {
  EXPECT_EQ(NightColor({0, 0, 0}), (Rgb8{0, 0, 0}));
  const Rgb8 white = NightColor({255, 255, 255});
  EXPECT_EQ(white.g, 0);
  EXPECT_EQ(white.b, 0);
  // Full red is the brightest night colour: a fifth of white's luminance.
  EXPECT_LE(Luminance(white), 0.22) << "low luminance";
  // The surfaces stay dim.
  for (Color c : {skin::kBody, skin::kPanel, skin::kKey, skin::kLcd, skin::kRecess})
    EXPECT_LE(NightColor(Day(c)).r, 36);
  // The pure colours the parts are drawn in stay well readable on black.
  for (Rgb8 c : {Rgb8{0, 0, 255}, Rgb8{0, 255, 0}, Rgb8{255, 0, 0}, Rgb8{255, 235, 4}})
    EXPECT_GE(NightColor(c).r, 120) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  int last = -1;
  for (int v = 0; v < 256; ++v) {
    const int r = NightColor({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v),
                              static_cast<std::uint8_t>(v)})
                      .r;
    EXPECT_GE(r, last);
    last = r;
  }
}

// Every text colour of the skin on every surface it is drawn on keeps a contrast ratio of
// at least 4.5 on the night panel.
TEST(NightColor, EveryTextOfTheSkinReadsOnItsSurface) {
  using namespace skin;
  const KeyStyle dialog = DialogKey(), danger = DangerKey(), key = Key(), lit = KeyLit();
  struct Pair {
    const char* what;
    Color text;
    Color surface;
  } pairs[] = {
      {"legend on the body", kLegend, kBody},
      {"small dim legend on the body", kLegendDim, kBody},
      {"lamp legend in its recess", kLegend, kRecess},
      {"key legend", key.text, key.face},
      {"lit key legend", lit.text, lit.face},
      {"dialog key legend", dialog.text, dialog.face},
      {"danger key legend", danger.text, danger.face},
      {"panel text", kPanelText, kPanel},
      {"panel heading", kAccent, kPanel},
      {"dialog sub-text and \"No records yet.\"", kLegendDim, kPanel},
      {"dim legend in the history well", kLegendDim, Color::Rgb(11, 12, 14)},
      {"field text", kFieldText, kField},
      {"field placeholder", kFieldPlaceholder, kField},
      {"bright screen text", kLcdBright, kLcd},
      {"screen text", kLcdMid, kLcd},
      {"dim screen caption", kLcdDim, kLcd},
      {"red mark on the body", kLampRed, kBody},
  };
  for (const Pair& p : pairs) {
    const double night = Contrast(NightColor(Day(p.text)), NightColor(Day(p.surface)));
    EXPECT_GE(night, 4.5) << p.what;
  }
}

TEST_F(NightPanel, NightKeyTintsEveryPixelOfTheDayPanel) {
  Save("day.png");
  Tap("moreBtn");
  Save("day-more.png");
  Tap("moreNight");
  EXPECT_TRUE(user->Night());
  EXPECT_EQ(static_cast<const Label&>(Named(*runtime->CurrentScene(), "moreNightLabel")).Text(),
            "NIGHT: ON");
  Save("night-more.png");
  const Pixels night = Read();

  // The same scene by day, pixel for pixel the source of the night frame.
  backend->SetNight(false);
  backend->DrawIfNeeded(*runtime);
  const Pixels day = Read();
  ASSERT_EQ(day.rgba.size(), night.rgba.size());
  std::size_t differing = 0;
  for (int y = 0; y < day.h; ++y)
    for (int x = 0; x < day.w; ++x) differing += !(night.At(x, y) == NightColor(day.At(x, y)));
  EXPECT_EQ(differing, 0u);

  // Everything that reads by day reads by night.
  backend->SetNight(true);
  backend->DrawIfNeeded(*runtime);
  const auto dayContrast = LabelContrast(day, false);
  const auto nightContrast = LabelContrast(Read(), true);
  ASSERT_EQ(dayContrast.size(), nightContrast.size());
  int checked = 0;
  for (std::size_t i = 0; i < dayContrast.size(); ++i) {
    if (dayContrast[i].second < 60) continue;  // not legible by day either (covered, faint)
    ++checked;
    EXPECT_GE(nightContrast[i].second, 45) << nightContrast[i].first;
  }
  EXPECT_GT(checked, 10);
}

TEST_F(NightPanel, PartsRedrawnAtNightEqualFreshNightDraws) {
  Tap("moreBtn");
  Tap("moreNight");
  ExpectSameAsFreshDraw("after the switch");
  Tap("moreVoice");
  ExpectSameAsFreshDraw("a key's legend changed");
  Tap("moreClose");
  ExpectSameAsFreshDraw("the menu closed");
  Tap("historyBtn");
  ExpectSameAsFreshDraw("the history opened");
  Save("night-history.png");
  Tap("historyClose");
  for (int i = 0; i < 30; ++i) Frame();
  ExpectSameAsFreshDraw("frames later");
  Save("night.png");
  // And back to day: no tint left anywhere.
  Tap("moreBtn");
  Tap("moreNight");
  EXPECT_FALSE(user->Night());
  Pixels p = Read();
  bool anyGreen = false;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) anyGreen = anyGreen || p.At(x, y).g > 40;
  EXPECT_TRUE(anyGreen);
  ExpectSameAsFreshDraw("day again");
}

TEST(NightBackend, StartsTintedWhenAskedAndReportsItsWindowSize) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  SdlOptions options;
  options.width = 360;
  options.height = 640;
  options.night = true;
  std::string error;
  auto backend = SdlBackend::Create(options, &error);
  ASSERT_TRUE(backend) << error;
  int w = 0, h = 0;
  ASSERT_TRUE(backend->WindowSize(w, h));
  EXPECT_EQ(w, 360);
  EXPECT_EQ(h, 640);
  Runtime runtime;
  RegisterScenes(runtime, AppSettings{});
  runtime.LoadScene("Main");
  runtime.Frame(1.0 / 60);
  ASSERT_TRUE(backend->DrawIfNeeded(runtime));
  Pixels p;
  ASSERT_TRUE(backend->ReadPixels(p.rgba, p.w, p.h));
  int lit = 0, coloured = 0;
  for (int y = 0; y < p.h; ++y)
    for (int x = 0; x < p.w; ++x) {
      lit += p.At(x, y).r > 60;
      coloured += p.At(x, y).g != 0 || p.At(x, y).b != 0;
    }
  EXPECT_GT(lit, 1000);
  EXPECT_EQ(coloured, 0);
}

}  // namespace
}  // namespace keldrim::test
