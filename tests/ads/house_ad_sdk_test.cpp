// The house-ad SDK: asynchronous loads pumped frame by frame, failures, showing and
// closing an interstitial, banner views replaced and freed.
#include "platform/ads/house_ad_sdk.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ads/ad_service.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"

namespace keldrim::test {
namespace {

// Drives HouseAdSdk through a Runtime, whose frames pump it, or by calling Pump directly with a
// clock the test advances. A load completes after a number of pumps, and the card or banner on
// screen is then read back and compared by id. The two cards of each kind are served in turn, so
// the id tells which load a visible ad came from. Tests that follow links go one step further,
// through the AdService of a running scene.
HouseInventory TwoEach() {
  HouseInventory inv;
  inv.interstitials = {{"i1", "Head 1", "Body 1", "GO", Color::Red(), "help"},
                       {"i2", "Head 2", "Body 2", "GO", Color::Blue(), ""}};
  inv.banners = {{"b1", "Banner 1", "Line", "GO", Color::Green(), "history"},
                 {"b2", "Banner 2", "Line", "GO", Color::Yellow(), "knobs"}};
  return inv;
}

// Loading is counted in pumps, whatever time they carry, while closing is counted in seconds of
// the time passed to Pump. Tests therefore step frames for the one and advance a clock for the
// other.
const HouseAdOptions kOptions{.loadFrames = 5, .closeDelay = 3};

std::string ShownId(const HouseAdSdk& sdk) {
  ShownInterstitial s;
  return sdk.ShownCard(s) ? s.card.id : "";
}

std::vector<std::string> BannerIds(const HouseAdSdk& sdk) {
  std::vector<std::string> ids;
  for (const ShownBanner& b : sdk.ShownBanners()) ids.push_back(b.card.id);
  return ids;
}

TEST(HouseAdSdkTest, LoadsCompleteSomeFramesLaterThroughTheRuntimesPump) {
  HouseAdSdk sdk(TwoEach(), kOptions);
  Services services;
  services.ads = &sdk;
  Runtime runtime(services);
  FrameDriver driver(runtime);
  const LogCapture log;
  sdk.Initialize("app");
  auto first = sdk.CreateInterstitial("unit");
  first->LoadAd({});
  // One pump short of loadFrames, so the handle must still report not loaded; the single step
  // after it is the fifth.
  driver.Step(4);
  EXPECT_FALSE(first->IsLoaded());
  driver.Step();
  EXPECT_TRUE(first->IsLoaded()) << "loaded at the fifth pump";
  // The inventory is served in turn.
  auto second = sdk.CreateInterstitial("unit");
  second->LoadAd({});
  driver.Step(5);
  first->Show();
  EXPECT_EQ(ShownId(sdk), "i1");
  // The second handle stays loaded while the first one's card is on screen.
  ASSERT_TRUE(second->IsLoaded());
  for (const LogEntry& e : log.Entries()) {
    EXPECT_EQ(e.level, LogLevel::Plain) << e.text;
    // With a start position of 0, rfind can match only at the beginning, so this tests for the
    // prefix without searching the whole line.
    EXPECT_EQ(e.text.rfind("ads: ", 0), 0u) << e.text;
  }
}

TEST(HouseAdSdkTest, FailedLoadsNeverLoad) {
  struct Case {
    const char* name;
    bool initialise;
    std::string unit;
    bool emptyInventory;
    const char* line;
  };
  // Each row breaks one condition of a load and keeps the other two, so the expected log line can
  // have only that cause.
  const Case cases[] = {
      {"not initialised", false, "unit", false, "not loaded: the SDK is not initialised"},
      {"empty unit ID", true, "", false, "failed to load: no ad unit ID"},
      {"no inventory", true, "unit", true, "failed to load: no ad to serve"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HouseAdSdk sdk(c.emptyInventory ? HouseInventory{} : TwoEach(), kOptions);
    const LogCapture log;
    if (c.initialise) sdk.Initialize("app");
    auto interstitial = sdk.CreateInterstitial(c.unit);
    auto banner = sdk.CreateBanner(c.unit, AdSize::Banner(), AdPosition::Top);
    interstitial->LoadAd({});
    banner->LoadAd({});
    // Four times the five pumps a load takes, so a load that was merely late would show up here.
    for (int i = 0; i < 20; ++i) sdk.Pump(i / 60.0);
    EXPECT_FALSE(interstitial->IsLoaded());
    interstitial->Show();
    EXPECT_EQ(ShownId(sdk), "");
    EXPECT_TRUE(sdk.ShownBanners().empty());
    int failures = 0;
    for (const LogEntry& e : log.Entries()) {
      EXPECT_EQ(e.level, LogLevel::Plain) << e.text;
      // The comparison adds 1 for each log line that contains the expected text.
      failures += e.text.find(c.line) != std::string::npos;
    }
    EXPECT_EQ(failures, 2) << "one line for the interstitial, one for the banner";
  }
  HouseAdSdk sdk(TwoEach(), kOptions);
  const LogCapture log;
  sdk.Initialize("");
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"ads: not initialised: no application ID"});
}

TEST(HouseAdSdkTest, AShownInterstitialStaysUntilClosedAfterItsCountdown) {
  HouseAdSdk sdk(TwoEach(), kOptions);
  const LogCapture quiet;
  sdk.Initialize("app");
  double now = 10;
  // Advances the clock in quarter seconds, so pump(2) makes eight pumps, enough for a load as
  // well. The 1e-9 taken off the end keeps rounding from adding a step.
  auto pump = [&](double seconds) {
    for (double end = now + seconds - 1e-9; now < end;) sdk.Pump(now += 0.25);
  };
  auto a = sdk.CreateInterstitial("unit");
  a->Show();  // not loaded: lost, not remembered
  a->LoadAd({});
  pump(2);
  // The load has finished by now, so an empty screen shows that the earlier Show was not kept for
  // later.
  EXPECT_EQ(ShownId(sdk), "");
  a->Show();
  EXPECT_FALSE(a->IsLoaded()) << "an interstitial shows once";
  ShownInterstitial shown;
  ASSERT_TRUE(sdk.ShownCard(shown));
  EXPECT_EQ(shown.card.id, "i1");
  EXPECT_EQ(shown.closableIn, 3) << "the countdown starts at the next pump";

  // The app lets go of the handle and asks for another: the card stays on screen, and a
  // second one is not shown over it.
  a.reset();
  auto b = sdk.CreateInterstitial("unit");
  b->LoadAd({});
  pump(2);
  ASSERT_TRUE(sdk.ShownCard(shown));
  // The card was shown at 12 and the first pump after that came at 12.25, where the countdown
  // began. At 14 it has run 1.75 seconds and 1.25 remain, which the tolerance of 0.26 takes in.
  EXPECT_NEAR(shown.closableIn, 1.0, 0.26);
  b->Show();
  EXPECT_EQ(ShownId(sdk), "i1");
  // The refused Show does not use up the ad, so the same handle can be shown once the first card
  // has closed.
  EXPECT_TRUE(b->IsLoaded());
  EXPECT_FALSE(sdk.CloseInterstitial()) << "the countdown is still running";
  pump(1);
  EXPECT_FALSE(sdk.CloseInterstitial()) << "three seconds from the first pump after the show";
  // Brings the clock to 15.25, exactly three seconds after the pump at 12.25; at 15 a quarter
  // second was still missing.
  pump(0.25);
  EXPECT_TRUE(sdk.CloseInterstitial());
  EXPECT_EQ(ShownId(sdk), "");
  EXPECT_FALSE(sdk.CloseInterstitial());
  b->Show();
  EXPECT_EQ(ShownId(sdk), "i2");
}

TEST(HouseAdSdkTest, AReplacedBannerIsNoLongerDrawnAndHandlesLetGoAreFreed) {
  HouseAdSdk sdk(TwoEach(), kOptions);
  const LogCapture quiet;
  sdk.Initialize("app");
  double now = 0;
  auto pump = [&](int frames) {
    for (int i = 0; i < frames; ++i) sdk.Pump(now += 1.0 / 60);
  };
  auto first = sdk.CreateBanner("banner", AdSize::Banner(), AdPosition::Top);
  first->LoadAd({});
  // A banner needs no Show call: it appears by itself when the load completes on the fifth pump.
  pump(5);
  ASSERT_EQ(sdk.ShownBanners().size(), 1u);
  EXPECT_EQ(sdk.ShownBanners()[0].size, AdSize::Banner());
  EXPECT_EQ(sdk.ShownBanners()[0].position, AdPosition::Top);
  EXPECT_EQ(BannerIds(sdk), std::vector<std::string>{"b1"});
  first->Hide();
  EXPECT_TRUE(BannerIds(sdk).empty());
  // No pump lies between Hide and Show, so the banner comes back with the card it had, without
  // another load.
  first->Show();
  EXPECT_EQ(BannerIds(sdk), std::vector<std::string>{"b1"});

  // A newer view at the top: the old one goes at once, though the app still holds it;
  // the new one appears when it has loaded.
  auto second = sdk.CreateBanner("banner", AdSize::Banner(), AdPosition::Top);
  EXPECT_TRUE(BannerIds(sdk).empty());
  second->LoadAd({});
  pump(5);
  EXPECT_EQ(BannerIds(sdk), std::vector<std::string>{"b2"});
  // Loading the replaced view again must not bring it back or push out the newer one.
  first->LoadAd({});
  pump(5);
  EXPECT_EQ(BannerIds(sdk), std::vector<std::string>{"b2"});

  // Being replaced takes a view off the screen but does not free it: both count while the app
  // holds their handles. After each reset the SDK gets one pump before the count is read again.
  EXPECT_EQ(sdk.HeldObjects(), 2u);
  first.reset();
  pump(1);
  EXPECT_EQ(sdk.HeldObjects(), 1u);
  second.reset();
  pump(1);
  EXPECT_EQ(sdk.HeldObjects(), 0u);
  EXPECT_TRUE(sdk.ShownBanners().empty());
}

// Opening an ad leads into the app: the card's link reaches the scene's ad service once,
// at its next frame; an opened interstitial closes, countdown or not.
TEST(HouseAdSdkTest, OpenedAdsLeadIntoTheAppOnce) {
  HouseAdSdk sdk(TwoEach(), {.loadFrames = 1, .closeDelay = 3});
  Services services;
  services.ads = &sdk;
  Runtime runtime(services);
  FrameDriver driver(runtime);
  std::vector<std::string> went;
  runtime.RegisterScene("S", [&went](Runtime& rt) {
    auto scene = std::make_unique<Scene>(rt, "S");
    auto& service = scene->Root().AddComponent<AdService>(AdIds{"app", "int", "ban"});
    // The link pointer is captured by value and points to a string literal, so it stays valid
    // after the loop and the factory have ended.
    for (const char* link : {"help", "history"})
      service.appLinks[link] = [&went, link] { went.push_back(link); };
    return scene;
  });
  const LogCapture log;
  runtime.LoadScene("S");
  driver.Step();
  AdService& service = *runtime.CurrentScene()->FindComponent<AdService>();

  sdk.OpenBanner(AdPosition::Top);  // none shown: nothing opens
  sdk.OpenInterstitial();
  service.RequestBanner();
  service.ShowBannerAd();
  driver.Step(2);
  ASSERT_EQ(BannerIds(sdk), std::vector<std::string>{"b1"});
  sdk.OpenBanner(AdPosition::Bottom);  // no banner there
  EXPECT_TRUE(went.empty());
  // Opening b1 only leaves its link, history, for the service to pick up; the callback runs in the
  // next driver step.
  sdk.OpenBanner(AdPosition::Top);
  EXPECT_TRUE(went.empty()) << "carried out in the service's frame step";
  driver.Step();
  EXPECT_EQ(went, std::vector<std::string>{"history"});
  driver.Step();
  EXPECT_EQ(went.size(), 1u) << "each opening once";
  EXPECT_EQ(BannerIds(sdk), std::vector<std::string>{"b1"}) << "the banner stays";

  service.RequestInterstitial();
  driver.Step(2);
  service.ShowInterstitialAd();
  ASSERT_EQ(ShownId(sdk), "i1");
  // Opened in the frame it was shown, with the three seconds hardly begun, so closing here does
  // not go through CloseInterstitial's countdown check.
  sdk.OpenInterstitial();
  EXPECT_EQ(ShownId(sdk), "") << "closed by its call to action during the countdown";
  driver.Step();
  EXPECT_EQ(went, (std::vector<std::string>{"history", "help"}));

  // A link the scene has no place for is logged and does nothing; a card without a link
  // leads nowhere.
  service.appLinks.erase("history");
  // The banner b1 is still up, and its link has just been erased from the scene's table.
  sdk.OpenBanner(AdPosition::Top);
  service.RequestInterstitial();
  driver.Step(2);
  service.ShowInterstitialAd();
  ASSERT_EQ(ShownId(sdk), "i2");
  sdk.OpenInterstitial();
  driver.Step();
  // Still the two earlier entries: neither the erased link nor the card without one added to them.
  EXPECT_EQ(went.size(), 2u);
  EXPECT_EQ(ShownId(sdk), "");
  bool logged = false;
  for (const std::string& line : log.Lines())
    logged = logged || line.find("'history', which this scene does not have") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace keldrim::test
