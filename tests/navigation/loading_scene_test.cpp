/*
 * Checks the loading scene as BuildLoadingScene assembles it from the app's settings. Some tests
 * build the scene directly and inspect its elements without running it; the others load it through
 * Start and drive it by frames and pointer presses. The fixture registers bare scenes under the
 * two target names, so the current scene's name tells where the loading scene led. Calls to the ad
 * SDK land in a recorder shared by the fixture and the runtime.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/scenes.h"
#include "navigation/loading.h"
#include "platform/elements/button.h"
#include "platform/elements/label.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "tests/navigation/recording_ad_sdk.h"

namespace keldrim::test {
namespace {

const Vec2 kCentre{Scene::kCanvasWidth / 2, Scene::kCanvasHeight / 2};

// The two identifiers differ, so a test notices if one is passed where the other belongs.
AppSettings TestSettings() {
  AppSettings s;
  s.adAppId = "app-under-test";
  s.adInterstitialId = "interstitial-under-test";
  return s;
}

// Members are built in declaration order: the recorder comes before the runtime that holds a
// pointer to it, and the driver after the runtime it steps. Reordering them would break
// construction or leave a dangling pointer on the way out.
class LoadingSceneTest : public ::testing::Test {
 protected:
  LoadingSceneTest() : runtime(WithAds(ads)), driver(runtime) {
    for (const char* name : {"Main", "AdsMain"})
      runtime.RegisterScene(name,
                            [name](Runtime& rt) { return std::make_unique<Scene>(rt, name); });
  }
  static Services WithAds(RecordingAdSdk& sdk) {
    Services s;
    s.ads = &sdk;
    return s;
  }
  // The builder keeps its own copy of the settings because it stays registered after this call
  // returns. The one step makes the scene current and starts its components, so start-up ad calls
  // are already recorded afterwards.
  void Start(AppSettings settings) {
    runtime.RegisterScene("Loading",
                          [settings](Runtime& rt) { return BuildLoadingScene(rt, settings); });
    runtime.LoadScene("Loading");
    driver.Step();
  }
  std::string SceneName() const { return runtime.CurrentScene()->Name(); }

  RecordingAdSdk ads;
  Runtime runtime;
  FrameDriver driver;
};

TEST_F(LoadingSceneTest, BuildsTheScreenAndWiresTheComponent) {
  for (const bool showAds : {false, true}) {
    SCOPED_TRACE(showAds);
    AppSettings settings = TestSettings();
    settings.showAds = showAds;
    // Kept opposite to showAds, so that mixing up the two flags fails in both rounds.
    settings.hasLoadingBar = !showAds;
    // This scene is never loaded or stepped, so the values checked below are the ones the builder
    // set, not the progression's.
    const std::unique_ptr<Scene> scene = BuildLoadingScene(runtime, settings);
    ASSERT_TRUE(scene);

    auto* loading = scene->FindComponent<Loading>();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->showAds, showAds);
    EXPECT_EQ(loading->hasLoadingBar, !showAds);
    EXPECT_EQ(loading->appID, "app-under-test");
    ASSERT_NE(loading->bar, nullptr);
    ASSERT_NE(loading->loadingText, nullptr);
    EXPECT_EQ(loading->bar->Min(), 0.0f);
    EXPECT_EQ(loading->bar->Max(), 5.0f);
    EXPECT_EQ(loading->bar->Value(), 0.0f);
    EXPECT_FALSE(loading->bar->Interactable());
    EXPECT_EQ(loading->loadingText->Text(), "Starting...");
    // Green is kept for the finished state, so the text must not begin with it.
    EXPECT_NE(loading->loadingText->GetColor(), Color::Green());

    // The title, and the status line under the bar.
    EXPECT_EQ(scene->FindAs<Label>("Title").Text(), "KELDRIM\nITC");
    // World y grows upwards, so the lower element has the smaller value.
    EXPECT_LT(loading->loadingText->WorldPosition().y, loading->bar->WorldPosition().y);
  }
}

TEST_F(LoadingSceneTest, TheStartButtonSitsInTheMiddleOfTheCanvas) {
  const std::unique_ptr<Scene> scene = BuildLoadingScene(runtime, TestSettings());
  Button* start = &scene->FindAs<Button>("LoadButton");
  EXPECT_NEAR(start->WorldPosition().x, kCentre.x, 1);
  EXPECT_NEAR(start->WorldPosition().y, kCentre.y, 1);
  EXPECT_TRUE(start->ContainsScreenPoint(kCentre));
  EXPECT_TRUE(start->Interactable());
  EXPECT_EQ(scene->FindAs<Label>("LoadButtonLabel").Text(), "Start");
  EXPECT_EQ(scene->Find("LoadButtonLabel")->Parent(), start);
}

TEST_F(LoadingSceneTest, RunsIntoTheMainSceneAfterAboutFiveSeconds) {
  Start(TestSettings());
  ASSERT_EQ(SceneName(), "Loading");
  EXPECT_TRUE(driver.RunUntil([&] { return SceneName() != "Loading"; }, 10));
  EXPECT_EQ(SceneName(), "Main");
  // Five runs of about 61 frames after the first frame end near frame 1 + 5 * 61 = 306, which is
  // 5.1 s at 60 frames a second.
  EXPECT_NEAR(runtime.Time().time, 5.1, 0.1);
  EXPECT_EQ(ads.calls.Total(), 0);
}

TEST_F(LoadingSceneTest, TheStartKeyWorksAfterThreeSecondsAndThenLoadsAtOnce) {
  AppSettings settings = TestSettings();
  settings.showAds = true;
  Start(settings);
  EXPECT_EQ(ads.calls.initialized, (std::vector<std::string>{"app-under-test"}));
  EXPECT_EQ(ads.calls.interstitials, (std::vector<std::string>{"interstitial-under-test"}));
  auto& key = runtime.CurrentScene()->FindAs<Button>("LoadButton");
  // Nothing drawn over the key may take the pointer, or the presses below would prove nothing.
  EXPECT_EQ(runtime.HitTest(kCentre), &key);
  auto press = [&] {
    runtime.PostPointer(Runtime::PointerAction::Down, kCentre);
    runtime.PostPointer(Runtime::PointerAction::Up, kCentre);
    driver.Step();
  };
  // Disabled (and drawn so) for the first three seconds: a press does nothing.
  driver.Step(20);
  EXPECT_FALSE(key.Interactable());
  press();
  ASSERT_EQ(SceneName(), "Loading");
  // The ignored press did not even reach the question whether an interstitial has loaded.
  EXPECT_EQ(ads.calls.loadedQueries, 0);
  ASSERT_TRUE(driver.RunUntil([&] { return key.Interactable(); }, 4));
  // The scene starts in frame 1, so the key is due about frame 181, at 3.017 s; a frame and a half
  // of tolerance covers that.
  EXPECT_NEAR(runtime.Time().realTime, 3.0, 1.5 / 60);
  press();
  // The automatic progression needs about five seconds, so a switch in this single frame can only
  // come from the press.
  EXPECT_EQ(SceneName(), "AdsMain");
  EXPECT_EQ(ads.calls.loadedQueries, 1);
}

TEST_F(LoadingSceneTest, WithoutTheLoadingBarItWaitsForThePress) {
  AppSettings settings = TestSettings();
  settings.hasLoadingBar = false;
  Start(settings);
  // Ten seconds: twice what the automatic progression would take, and well past the three seconds
  // in which the key ignores presses.
  driver.Step(600);
  ASSERT_EQ(SceneName(), "Loading");
  runtime.PostPointer(Runtime::PointerAction::Down, kCentre);
  runtime.PostPointer(Runtime::PointerAction::Up, kCentre);
  driver.Step();
  EXPECT_EQ(SceneName(), "Main");
}

}  // namespace
}  // namespace keldrim::test
