// The ad service's operations against a recording SDK, and its independence from the
// loading screen's own interstitial.
#include "ads/ad_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "navigation/loading.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "tests/navigation/recording_ad_sdk.h"

namespace keldrim::test {
namespace {

// Loads a scene that holds an AdService, calls the service directly and compares the ordered
// strings gathered in sdk.calls.trace. A number such as #2 names the handle that a create call
// returned, so a later load, show or free can be matched to it. The test itself sets
// interstitialLoaded, which decides how a loaded query is answered.
const AdIds kIds{"app-1", "int-1", "ban-1"};

class AdServiceTest : public ::testing::Test {
 protected:
  AdServiceTest() : runtime(WithAds(sdk)), driver(runtime) {}
  static Services WithAds(RecordingAdSdk& s) {
    Services services;
    services.ads = &s;
    return services;
  }
  // A scene with an ad service (and, if asked, an advertising loading screen before it).
  AdService& Start(bool withLoading = false) {
    runtime.RegisterScene("S", [this, withLoading](Runtime& rt) {
      auto scene = std::make_unique<Scene>(rt, "S");
      if (withLoading) {
        // Added before the service's element, so the loading screen starts first and its init,
        // create and load entries precede the service's own init in the trace.
        auto& loading = scene->Root().AddComponent<Loading>("app-1", "loading-int");
        loading.showAds = true;
        loading.hasLoadingBar = false;
      }
      auto& service = scene->Root().AddChild<Element>("adObj").AddComponent<AdService>(kIds);
      // Overwrites the IDs given to the constructor; finding kIds again after the first frame
      // therefore shows that the scene start sets them.
      service.appID = service.intID = service.bannerID = "from the scene";
      return scene;
    });
    runtime.LoadScene("S");
    driver.Step();
    return *runtime.CurrentScene()->FindComponent<AdService>();
  }

  // Members are built in this order and destroyed in reverse, so the SDK exists before the runtime
  // gets its address and outlives it.
  RecordingAdSdk sdk;
  Runtime runtime;
  FrameDriver driver;
};

TEST_F(AdServiceTest, SceneStartSetsTheIdentifiersAndInitialises) {
  AdService& service = Start();
  EXPECT_EQ(service.appID, "app-1");
  EXPECT_EQ(service.intID, "int-1");
  EXPECT_EQ(service.bannerID, "ban-1");
  EXPECT_EQ(sdk.calls.trace, std::vector<std::string>{"init app-1"});
  // In place from creation, so a request made before the scene start has its unit ID.
  const AdService early(kIds);
  EXPECT_EQ(early.intID, "int-1");
  EXPECT_EQ(early.bannerID, "ban-1");
}

TEST_F(AdServiceTest, OperationsInSequence) {
  enum Op { ReqInt, ShowInt, ReqBan, ShowBan, Loaded, NotLoaded };
  struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<std::string> trace;
  };
  // A replaced handle is freed once its successor exists: 'free #1' follows 'load #2' for
  // interstitials, which load on request, but precedes it for banners, whose load waits for the
  // show.
  const Case cases[] = {
      {"shows before any request do nothing", {ShowInt, ShowBan}, {}},
      {"a show before the load shows nothing; a later show of the same one works",
       {ReqInt, ShowInt, Loaded, ShowInt},
       {"interstitial #1 int-1", "load #1", "loaded? #1", "loaded? #1", "show #1"}},
      {"a new request replaces the interstitial, loaded or not",
       {ReqInt, Loaded, ReqInt, ShowInt},
       {"interstitial #1 int-1", "load #1", "interstitial #2 int-1", "load #2", "free #1",
        "loaded? #2", "show #2"}},
      {"a banner view is created at the top in the standard size, loaded only when shown",
       {ReqBan, ShowBan, ReqBan, ShowBan},
       {"banner #1 ban-1 320x50 top", "load #1", "banner #2 ban-1 320x50 top", "free #1",
        "load #2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AdService& service = Start();
    // Drops the init entry left by Start and resets the numbering and the loaded flag, so every
    // row counts from #1.
    sdk.calls = {};
    for (Op op : c.ops) {
      switch (op) {
        case ReqInt:
          service.RequestInterstitial();
          break;
        case ShowInt:
          service.ShowInterstitialAd();
          break;
        case ReqBan:
          service.RequestBanner();
          break;
        case ShowBan:
          service.ShowBannerAd();
          break;
        case Loaded:
          sdk.calls.interstitialLoaded = true;
          break;
        case NotLoaded:
          sdk.calls.interstitialLoaded = false;
          break;
      }
    }
    EXPECT_EQ(sdk.calls.trace, c.trace);
  }
}

TEST_F(AdServiceTest, TheLoadingScreensInterstitialAndTheServicesNeverTouch) {
  AdService& service = Start(/*withLoading=*/true);
  Loading& loading = *runtime.CurrentScene()->FindComponent<Loading>();
  EXPECT_EQ(sdk.calls.trace, (std::vector<std::string>{"init app-1", "interstitial #1 loading-int",
                                                       "load #1", "init app-1"}));
  // Clears the trace alone: the numbering runs on, so the service's first interstitial is #2
  // beside the loading screen's #1. The service's second request must then free #2 and leave #1
  // alone.
  sdk.calls.trace.clear();
  sdk.calls.interstitialLoaded = true;
  service.RequestInterstitial();
  service.ShowInterstitialAd();
  loading.ShowInterstitialAd();
  service.RequestInterstitial();
  service.ShowInterstitialAd();
  EXPECT_EQ(sdk.calls.trace,
            (std::vector<std::string>{"interstitial #2 int-1", "load #2", "loaded? #2", "show #2",
                                      "loaded? #1", "show #1", "interstitial #3 int-1", "load #3",
                                      "free #2", "loaded? #3", "show #3"}));
}

}  // namespace
}  // namespace keldrim::test
