// The receiver's advertising calls: which AdService operations run at scene start,
// power-on and power-off, in what order, and against what else the receiver does then.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/log.h"
#include "tests/common/temp_dir.h"
#include "tests/core/receiver_rig.h"

namespace keldrim::test {
namespace {

class AdCallsTest : public ::testing::Test {
 protected:
  TempDir tmp;
  const std::filesystem::path dir = tmp.Path();
};

// The ad SDK's calls and the receiver's log lines ("log: ...") in one list, as they came.
class Interleaved {
 public:
  explicit Interleaved(ReceiverRig& rig) : rig_(rig) {
    previous_ = Log::SetSink([this](LogLevel, std::string_view text) {
      rig_.ads.calls.trace.push_back("log: " + std::string(text));
    });
  }
  ~Interleaved() { Log::SetSink(previous_); }
  // What came since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> out(rig_.ads.calls.trace.begin() + taken_, rig_.ads.calls.trace.end());
    taken_ = rig_.ads.calls.trace.size();
    return out;
  }

 private:
  ReceiverRig& rig_;
  Log::Sink previous_;
  std::size_t taken_ = 0;
};

TEST_F(AdCallsTest, EachMomentMakesItsCallsInOrder) {
  // The AdService operations as the recording SDK sees them:
  //   RequestInterstitial: "interstitial #N rig-int", "load #N" (the previous one freed)
  //   ShowInterstitialAd:  "loaded? #N" and, when it had loaded, "show #N"
  //   RequestBanner:       "banner #N rig-banner 320x50 top" (the previous one freed)
  //   ShowBannerAd:        "load #N"
  struct Moment {
    const char* name;
    bool interstitialLoaded;
    void (*act)(ReceiverRig&);
    std::vector<std::string> withAds;
  };
  const Moment moments[] = {
      {"scene start (the scene loaded again)",
       false,
       [](ReceiverRig& rig) {
         rig.runtime->LoadScene("Main");
         rig.Step();
         rig.SetSession("s");
       },
       // The old scene's handle goes with it; the ad service's own start comes first in
       // this scene's order.
       {"free #1", "init rig-app", "interstitial #2 rig-int", "load #2", "loaded? #2"}},
      {"power button pressed while off",
       false,
       [](ReceiverRig& rig) { rig.PressPower(); },
       {"interstitial #3 rig-int", "load #3", "free #2", "banner #4 rig-banner 320x50 top",
        "load #4", "log: Turning on"}},
      {"power-on wait",
       false,
       [](ReceiverRig& rig) { ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->isStarted; }, 4)); },
       {"log: ON", "log: ..."}},
      {"power button pressed while on",
       true,
       [](ReceiverRig& rig) { rig.PressPower(); },
       {"log: Turning Off..."}},
      {"power-off wait",
       true,
       [](ReceiverRig& rig) { ASSERT_TRUE(rig.RunUntil([&] { return !rig.itc->turningOff; }, 4)); },
       {"log: OFF", "loaded? #3", "show #3"}},
      {"second power-on",
       false,
       [](ReceiverRig& rig) { rig.PressPower(); },
       {"interstitial #5 rig-int", "load #5", "free #3", "banner #6 rig-banner 320x50 top",
        "free #4", "load #6", "log: Turning on"}},
  };
  for (const bool showAds : {true, false}) {
    SCOPED_TRACE(showAds ? "showAds" : "showAds false");
    ReceiverRig rig(dir / (showAds ? "ads.sqlite" : "no-ads.sqlite"), {.showAds = showAds});
    // The first scene start, before anything else of the receiver ran.
    EXPECT_EQ(rig.ads.calls.trace,
              showAds ? (std::vector<std::string>{"init rig-app", "interstitial #1 rig-int",
                                                  "load #1", "loaded? #1"})
                      : (std::vector<std::string>{"init rig-app"}));
    rig.random.QueueCycle(99, 0);
    rig.random.QueueCycle(99, 0);
    Interleaved events(rig);
    events.Take();
    for (const Moment& m : moments) {
      SCOPED_TRACE(m.name);
      rig.ads.calls.interstitialLoaded = m.interstitialLoaded;
      m.act(rig);
      std::vector<std::string> expected;
      for (const std::string& e : m.withAds)
        if (showAds || e.rfind("log: ", 0) == 0 || e == "init rig-app") expected.push_back(e);
      std::vector<std::string> got = events.Take();
      // Log lines of the session set-up and history at scene start are not ad calls.
      std::erase_if(got, [](const std::string& e) {
        return e.rfind("log: ", 0) == 0 && e != "log: Turning on" && e != "log: ON" &&
               e != "log: ..." && e != "log: Turning Off..." && e != "log: OFF";
      });
      EXPECT_EQ(got, expected);
    }
  }
}

TEST_F(AdCallsTest, ThePowerOffShowComesAtTheEndOfTheLastStep) {
  const LogCapture quiet;
  ReceiverRig rig(dir / "store.sqlite");
  rig.SetSession("s");
  rig.random.QueueCycle(99, 0);
  rig.PowerOn();
  rig.ads.calls.interstitialLoaded = true;
  rig.PressPower();
  const double pressed = rig.Now();
  const int shows = rig.ads.calls.shows;
  ASSERT_TRUE(rig.RunUntil([&] { return rig.ads.calls.shows > shows; }, 4));
  EXPECT_NEAR(rig.Now() - pressed, 3.0, 1.5 / 60);
  EXPECT_FALSE(rig.itc->setIsRunning);
  EXPECT_TRUE(rig.itc->turningOff) << "shown before the next frame step completes the power-off";
}

}  // namespace
}  // namespace keldrim::test
