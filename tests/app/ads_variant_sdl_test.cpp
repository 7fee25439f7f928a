// The advertising variant in the real window on SDL's dummy video driver, with the house
// ads: the loading screen, its interstitial shown over the receiver and closed, the
// banner at the top from the power-on, and the interstitial at the power-off.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/scenes.h"
#include "navigation/menu_controller1.h"
#include "platform/ads/house_ad_sdk.h"
#include "platform/sdl/ad_overlay.h"
#include "platform/sdl/night_tint.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/services/log.h"
#include "platform/services/random.h"
#include "platform/services/shell.h"
#include "platform/services/store.h"
#include "tests/app/main_scene_rig.h"
#include "tests/app/window_test_support.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
  friend std::ostream& operator<<(std::ostream& o, const Rgb& c) {
    return o << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
  }
};

Rgb Of(Color c) {
  return {static_cast<int>(c.r * 255 + 0.5f), static_cast<int>(c.g * 255 + 0.5f),
          static_cast<int>(c.b * 255 + 0.5f)};
}

class AdsVariantWindow : public ::testing::Test, protected WindowInput {
 protected:
  SdlBackend& Window() override { return *backend; }
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::string error;
    backend = SdlBackend::Create(SdlOptions{}, &error);  // 450x800, one pixel per point
    ASSERT_TRUE(backend) << error;
    backend->SetAdDisplay(&ads);
    Services s;
    s.store = &store;
    s.random = &random;
    s.ads = &ads;
    s.shell = &shell;
    runtime = std::make_unique<Runtime>(s);
    AppSettings settings = DefaultSettings();
    settings.showAds = true;
    settings.ttsHost = "127.0.0.1:9";
    RegisterScenes(*runtime, settings);
    runtime->LoadScene("Loading");
    Frame();
  }
  void TearDown() override {
    if (backend) backend->SetAdDisplay(nullptr);
  }

  void Frame() override {
    backend->PollInput(*runtime);
    runtime->Frame(1.0 / 60);
    backend->DrawIfNeeded(*runtime);
  }
  void Seconds(double s) {
    for (int i = 0; i < static_cast<int>(s * 60 + 0.5); ++i) Frame();
  }
  const Scene& Current() const { return *runtime->CurrentScene(); }
  Rgb Pixel(int x, int y) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(backend->ReadPixels(rgba, w, h));
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * w + x) * 4];
    return {p[0], p[1], p[2]};
  }
  std::vector<std::uint8_t> Pixels() {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    EXPECT_TRUE(backend->ReadPixels(rgba, w, h));
    return rgba;
  }
  // The frame as drawn must be what a full draw from scratch gives.
  void ExpectFrameAsFreshDraw(const char* when) {
    const std::vector<std::uint8_t> drawn = Pixels();
    backend->DrawIfNeeded(*runtime, true);
    EXPECT_TRUE(drawn == Pixels()) << when;
  }
  void PressEscape() {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_ESCAPE;
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    Frame();
  }
  bool CardShown() const {
    ShownInterstitial s;
    return ads.ShownCard(s);
  }
  void Save(const std::string& name) { SaveShot(*backend, dir.Path(), name); }
  // The ads' view: the whole 450x800 output, one pixel per point.
  static CanvasView Ads() {
    CanvasView view(1080, 1920);
    view.Update(450, 800, 450, 800);
    return view;
  }
  void ClickWindow(int x, int y) {
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = x;
      e.button.y = y;
      ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
      Frame();
    }
  }

  TempDir dir;
  MemoryStore store;
  SeededRandom random{7};
  HouseAdSdk ads;  // outlives the runtime, whose scenes hold its handles
  NullShell shell;
  std::unique_ptr<SdlBackend> backend;
  std::unique_ptr<Runtime> runtime;
};

// Window points of the card's parts at 450x800 (the canvas fills the window exactly).
constexpr int kCloseX = 380, kCloseY = 45;  // the close key, top right
const Vec2 kCloseCanvas{1080 - 190, 1920 - 110};

TEST_F(AdsVariantWindow, LoadingInterstitialBannerAndPowerOff) {
  // The start key waits three seconds; the interstitial requested at the start has loaded.
  const Vec2 startKey{540, 960};
  Seconds(1);
  ClickAt(startKey);
  ASSERT_EQ(Current().Name(), "Loading");
  Seconds(2.1);
  ClickAt(startKey);
  ASSERT_EQ(Current().Name(), "AdsMain");
  ASSERT_TRUE(CardShown()) << "the loading screen's interstitial is shown over the receiver";
  Frame();
  Save("ads-interstitial.png");
  EXPECT_EQ(Pixel(5, 400), (Rgb{14, 16, 20})) << "the card covers the whole window";
  EXPECT_EQ(Pixel(kCloseX - 60, kCloseY - 20), (Rgb{70, 76, 88})) << "close key still counting";

  // The card takes the pointer: the MORE key under it does not open its menu, and the
  // close key does nothing while its countdown runs.
  MenuController1& menu = Toggles(Current());
  Click(*menu.moreBtn);
  EXPECT_FALSE(menu.isMore);
  ClickAt(kCloseCanvas);
  EXPECT_TRUE(CardShown());
  Seconds(3);  // three seconds after the card came up
  EXPECT_EQ(Pixel(kCloseX - 60, kCloseY - 20), (Rgb{236, 238, 242})) << "close key ready";
  ClickAt(kCloseCanvas);
  EXPECT_FALSE(CardShown());
  Frame();
  EXPECT_NE(Pixel(5, 400), (Rgb{14, 16, 20})) << "the receiver is back";
  ExpectFrameAsFreshDraw("after the card closed");

  // Power-on: the banner, 320x50 points of a 360-point screen, at the top.
  ITCmod& c = Receiver(Current());
  Click(*c.sessionText);
  Type("Attic");
  Click(*Current().Find("sessionSet"));
  ASSERT_EQ(c.sessionName, "Attic");
  EXPECT_TRUE(ads.ShownBanners().empty());
  Click(*c.start);
  ASSERT_TRUE(c.onText->IsShown());
  Seconds(0.5);
  ASSERT_EQ(ads.ShownBanners().size(), 1u);
  const Rgb accent = Of(ads.ShownBanners()[0].card.accent);
  Frame();
  Save("ads-banner-on.png");
  EXPECT_EQ(Pixel(26, 1), accent) << "banner edge at the top left";
  EXPECT_EQ(Pixel(423, 60), accent) << "banner edge at the bottom right (400x62 points)";
  EXPECT_NE(Pixel(22, 1), accent) << "nothing of it left of 320/360 of the width";
  EXPECT_NE(Pixel(225, 65), accent) << "nor below its height";
  // The scene under it keeps drawing; the banner stays on top of every change.
  ASSERT_TRUE(runtime->CurrentScene());
  Seconds(3);
  ASSERT_TRUE(c.isStarted);
  EXPECT_EQ(Pixel(26, 1), accent);
  ExpectFrameAsFreshDraw("with the banner shown while the receiver runs");

  // Power-off: the interstitial of the power-on is shown at the end of the power-off.
  Click(*c.start);
  EXPECT_FALSE(CardShown());
  Seconds(3.1);
  EXPECT_TRUE(CardShown());
  Frame();
  EXPECT_EQ(Pixel(5, 400), (Rgb{14, 16, 20}));
  // Escape (or Back on a handset) is the close key too, once the countdown has run out.
  PressEscape();
  EXPECT_TRUE(CardShown());
  Seconds(3.1);
  PressEscape();
  EXPECT_FALSE(CardShown());
  Frame();
  EXPECT_EQ(Pixel(26, 1), accent) << "the banner stays until the next power-on replaces it";
  ExpectFrameAsFreshDraw("after the power-off");
}

// Nothing of the panel is under an ad: while the banner shows, the panel sits below it and
// every key takes its presses; the ads' calls to action lead where they say.
TEST_F(AdsVariantWindow, TheBannerCoversNothingAndTheAdsLeadWhereTheySay) {
  const Vec2 startKey{540, 960};
  Seconds(3.1);
  ClickAt(startKey);
  ASSERT_EQ(Current().Name(), "AdsMain");
  ShownInterstitial card;
  ASSERT_TRUE(ads.ShownCard(card));
  ASSERT_EQ(card.card.action, "MORE > HELP PAGE");
  // The call to action works at once, countdown or not: the card goes, the help opens.
  SDL_Rect action = AdOverlay::ActionKeyRect(Ads());
  ClickWindow(action.x + action.w / 2, action.y + action.h / 2);
  Frame();
  EXPECT_FALSE(CardShown());
  ASSERT_EQ(shell.openedUrls.size(), 1u);
  EXPECT_EQ(shell.openedUrls[0], DefaultSettings().linkUrl) << "the key MORE > HELP PAGE opens";

  ITCmod& c = Receiver(Current());
  Click(*Current().Find("sessionSet"));
  Click(*c.start);
  Seconds(0.5);
  ASSERT_EQ(ads.ShownBanners().size(), 1u);
  Frame();
  Save("ads-banner-panel.png");
  const SDL_Rect banner = AdOverlay::BannerRect(Ads(), ads.ShownBanners()[0]);
  // The panel's top row (clock, battery, MIC) lies wholly below the banner, and the canvas
  // still shows whole in the window.
  for (const char* name : {"GaugeBezel", "micOff"}) {
    const Element* e = Current().Find(name);
    ASSERT_TRUE(e) << name;
    Vec2 corners[4];
    e->WorldCorners(corners);
    for (Vec2 corner : corners) {
      int x = 0, y = 0;
      Window().CanvasToWindow(corner, x, y);
      EXPECT_GE(y, banner.y + banner.h) << name << " reaches under the banner";
    }
  }
  int left = 0, top = 0, right = 0, bottom = 0;
  Window().CanvasToWindow({0, 1920}, left, top);
  Window().CanvasToWindow({1080, 0}, right, bottom);
  EXPECT_GE(left, 0);
  EXPECT_LE(right, 450);
  EXPECT_LE(bottom, 800);
  // MIC takes its press (no capture device here: it says so and stays off).
  {
    const LogCapture log;
    Click(*Current().Find("micOff"));
    bool clicked = false;
    for (const std::string& line : log.Lines())
      clicked = clicked || line.find("microphone: no capture device") != std::string::npos;
    EXPECT_TRUE(clicked) << "the press on MIC reached the key";
  }
  // A tap on the banner opens it; its HISTORY-or-HELP link is carried out next frame.
  const std::size_t urls = shell.openedUrls.size();
  ClickWindow(banner.x + banner.w / 2, banner.y + banner.h / 2);
  Frame();
  MenuController1& menu = Toggles(Current());
  const std::string link = ads.ShownBanners()[0].card.appLink;
  if (link == "history")
    EXPECT_TRUE(menu.historyUp);
  else if (link == "help")
    EXPECT_EQ(shell.openedUrls.size(), urls + 1);
  else
    EXPECT_EQ(link, "knobs");
  ExpectFrameAsFreshDraw("after the banner was opened");

  // The banner gone (power-off ends with an interstitial; a new view replaces it), the
  // panel fills the window again.
  ads.CreateBanner("other", AdSize::Banner(), AdPosition::Top);  // replaces it, never loads
  Frame();
  Window().CanvasToWindow({0, 1920}, left, top);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(left, 0);
  ExpectFrameAsFreshDraw("after the banner went");
}

// At night the ads are tinted like the panel they cover, once however often they are drawn
// again (the card's countdown redraws it every second, the receiver redraws under the banner).
TEST_F(AdsVariantWindow, NightTintsTheAdsOnceAtEveryDraw) {
  backend->SetNight(true);
  auto night = [](Rgb day) {
    const Rgb8 n = NightColor({static_cast<std::uint8_t>(day.r), static_cast<std::uint8_t>(day.g),
                               static_cast<std::uint8_t>(day.b)});
    return Rgb{n.r, n.g, n.b};
  };
  const Vec2 startKey{540, 960};
  Seconds(3.1);
  ClickAt(startKey);
  ASSERT_TRUE(CardShown());
  Frame();
  const Rgb back = night({14, 16, 20});
  EXPECT_EQ(Pixel(5, 400), back) << "the card in night colours";
  Seconds(3);  // the countdown redrew the card each second
  EXPECT_EQ(Pixel(5, 400), back);
  ClickAt(kCloseCanvas);
  ASSERT_FALSE(CardShown());

  ITCmod& c = Receiver(Current());
  Click(*Current().Find("sessionSet"));
  Click(*c.start);
  Seconds(0.5);
  ASSERT_EQ(ads.ShownBanners().size(), 1u);
  const Rgb accent = night(Of(ads.ShownBanners()[0].card.accent));
  Frame();
  EXPECT_EQ(Pixel(26, 1), accent) << "the banner in night colours";
  Seconds(4);  // the receiver turns on and scans under it
  ASSERT_TRUE(c.isStarted);
  EXPECT_EQ(Pixel(26, 1), accent);
  ExpectFrameAsFreshDraw("at night with the banner shown while the receiver runs");
}

}  // namespace
}  // namespace keldrim::test
