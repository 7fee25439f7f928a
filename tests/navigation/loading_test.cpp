#include "navigation/loading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/elements/button.h"
#include "platform/elements/label.h"
#include "platform/elements/slider.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "tests/navigation/recording_ad_sdk.h"

namespace keldrim::test {
namespace {

const Color kGrey = Color::Rgb(190, 190, 190);

struct ScreenSetup {
  bool showAds = false;
  bool hasLoadingBar = true;
  std::string lvlToLoad = "Elsewhere";  // what the scene sets; Load overwrites it
};

// What the screen showed in one frame step.
struct Sample {
  std::uint64_t frame;
  float bar;
  std::string text;
  Color color;
};

// Runs its frame step after Loading's (components step in the order they were added),
// so it sees the bar value Loading set in the same frame, including the last frame
// before the scene is replaced.
class Probe : public Component {
 public:
  Slider* bar = nullptr;
  Label* text = nullptr;
  std::vector<Sample>* samples = nullptr;
  void Tick() override {
    samples->push_back({GetRuntime().Time().frame, bar->Value(), text->Text(), text->GetColor()});
  }
};

class LoadingTest : public ::testing::Test {
 protected:
  LoadingTest() : runtime(WithAds(ads)), driver(runtime) {
    for (const char* name : {"Main", "AdsMain", "Elsewhere"})
      runtime.RegisterScene(name,
                            [name](Runtime& rt) { return std::make_unique<Scene>(rt, name); });
  }

  static Services WithAds(RecordingAdSdk& sdk) {
    Services s;
    s.ads = &sdk;
    return s;
  }

  // Loads a loading scene set up as given and runs its first frame.
  void Start(ScreenSetup setup) {
    runtime.RegisterScene("TestLoading", [this, setup](Runtime& rt) { return Build(rt, setup); });
    runtime.LoadScene("TestLoading");
    driver.Step();
    ASSERT_TRUE(OnLoadingScene());
  }

  std::unique_ptr<Scene> Build(Runtime& rt, const ScreenSetup& setup) {
    auto scene = std::make_unique<Scene>(rt, "TestLoading");
    Element& root = scene->Root();
    auto& bar = root.AddChild<Slider>("Bar");
    bar.SetRange(0, 10);  // wider than the screen needs, so a stray 6 would show
    bar.SetValue(0.5f);
    bar.onValueChanged = [this](float v) { barChanges.push_back(v); };
    auto& text = root.AddChild<Label>("Text");
    text.SetText("Starting...");
    text.SetColor(kGrey);
    auto& button = root.AddChild<Button>("LoadButton");
    button.SetRect(440, 900, 200, 120);
    button.raycastTarget = true;

    auto& loading = root.AddComponent<Loading>("test-app", "test-int");
    loading.showAds = setup.showAds;
    loading.hasLoadingBar = setup.hasLoadingBar;
    loading.lvlToLoad = setup.lvlToLoad;
    loading.bar = &bar;
    loading.loadingText = &text;
    Loading* component = &loading;
    button.onClick = [component] { component->ClickedLoadButton(); };

    auto& probe = root.AddComponent<Probe>();
    probe.bar = &bar;
    probe.text = &text;
    probe.samples = &samples;
    return scene;
  }

  bool OnLoadingScene() const {
    return runtime.CurrentScene() && runtime.CurrentScene()->Name() == "TestLoading";
  }
  Loading& Screen() const { return *runtime.CurrentScene()->FindComponent<Loading>(); }
  std::string SceneName() const { return runtime.CurrentScene()->Name(); }

  // Steps until the loading scene has been replaced; the frame it was replaced in, or 0.
  std::uint64_t RunUntilSwitch(int maxFrames = 600) {
    for (int i = 0; i < maxFrames && OnLoadingScene(); ++i) driver.Step();
    return OnLoadingScene() ? 0 : runtime.Time().frame;
  }

  // A press and release on the load button, delivered in the next frame.
  void PressLoadButton() {
    runtime.PostPointer(Runtime::PointerAction::Move, {540, 960});
    runtime.PostPointer(Runtime::PointerAction::Down, {540, 960});
    runtime.PostPointer(Runtime::PointerAction::Up, {540, 960});
    driver.Step();
  }

  // Each change of the bar value and the frame it was first seen in.
  std::vector<std::pair<std::uint64_t, float>> BarSteps() const {
    std::vector<std::pair<std::uint64_t, float>> steps;
    for (const Sample& s : samples)
      if (steps.empty() || steps.back().second != s.bar) steps.emplace_back(s.frame, s.bar);
    return steps;
  }
  std::vector<std::pair<std::uint64_t, std::string>> TextSteps() const {
    std::vector<std::pair<std::uint64_t, std::string>> steps;
    std::string last = "Starting...";
    for (const Sample& s : samples)
      if (s.text != last) {
        steps.emplace_back(s.frame, s.text);
        last = s.text;
      }
    return steps;
  }

  RecordingAdSdk ads;  // outlives the runtime and the interstitials it hands out
  Runtime runtime;
  FrameDriver driver;
  std::vector<Sample> samples;
  std::vector<float> barChanges;
};

TEST_F(LoadingTest, FillsTheBarFrameByFrameAndLoadsTheMainSceneAfterFiveSeconds) {
  Start({});
  const std::uint64_t switchFrame = RunUntilSwitch();
  ASSERT_NE(switchFrame, 0u) << "the loading scene was never replaced";
  EXPECT_EQ(SceneName(), "Main");
  EXPECT_EQ(runtime.SceneHistory(), (std::vector<std::string>{"TestLoading", "Main"}));

  // Five one-second waits plus one frame between runs: about five seconds in.
  EXPECT_GE(switchFrame, 300u);
  EXPECT_LE(switchFrame, 312u);
  EXPECT_NEAR(runtime.Time().time, 5.1, 0.1);

  // The bar: 0 from the first frame, then 1..5, each about a second apart; 5 only in the
  // frame the switch is requested.
  const auto bar = BarSteps();
  ASSERT_EQ(bar.size(), 6u);
  for (std::size_t i = 0; i < bar.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bar[i].second, static_cast<float>(i));
    if (i == 0) {
      EXPECT_EQ(bar[i].first, 1u);
    } else {
      EXPECT_GE(bar[i].first - bar[i - 1].first, 61u);
      EXPECT_LE(bar[i].first - bar[i - 1].first, 62u);
    }
  }
  EXPECT_EQ(bar.back().first, switchFrame);
  for (const Sample& s : samples) EXPECT_LE(s.bar, 5.0f);
  for (float v : barChanges) EXPECT_LE(v, 5.0f) << "the bar received " << v;

  // Three texts, each set by the run that completed in the frame before the next run
  // starts; the colour turns green with "Complete" and only then.
  const auto text = TextSteps();
  ASSERT_EQ(text.size(), 3u);
  EXPECT_EQ(text[0].second, "Initializing Audio Engine...");
  EXPECT_EQ(text[1].second, "Loading History...");
  EXPECT_EQ(text[2].second, "Complete");
  EXPECT_EQ(text[0].first, bar[1].first);
  EXPECT_EQ(text[1].first, bar[3].first);
  EXPECT_EQ(text[2].first, bar[5].first);
  for (const Sample& s : samples) {
    SCOPED_TRACE(s.frame);
    EXPECT_EQ(s.color, s.text == "Complete" ? Color::Green() : kGrey);
  }
  EXPECT_EQ(ads.calls.Total(), 0) << "the ad SDK was called without the advertising variant";
}

TEST_F(LoadingTest, LoadsMainOrAdsMainWhateverTheSceneSet) {
  struct Case {
    bool showAds;
    const char* scene;
  };
  for (const Case c : {Case{false, "Main"}, Case{true, "AdsMain"}}) {
    SCOPED_TRACE(c.scene);
    Start({.showAds = c.showAds});
    EXPECT_EQ(Screen().lvlToLoad, c.scene);
    EXPECT_EQ(Screen().progress, 1);
    EXPECT_TRUE(Screen().loading);
    ASSERT_NE(RunUntilSwitch(), 0u);
    EXPECT_EQ(SceneName(), c.scene);
    samples.clear();
  }
}

TEST_F(LoadingTest, EachRunIsStartedByTheNameLoad) {
  Start({});
  Loading& loading = Screen();
  EXPECT_EQ(runtime.Sequences().LiveCount(&loading), 1u);
  loading.StopSequence("Other");
  EXPECT_EQ(runtime.Sequences().LiveCount(&loading), 1u);
  loading.StopSequence("Load");
  EXPECT_EQ(runtime.Sequences().LiveCount(&loading), 0u);
  // The stopped run never completes, so the progression stays where it was.
  driver.Step(400);
  EXPECT_TRUE(OnLoadingScene());
  EXPECT_EQ(loading.progress, 1);
  EXPECT_TRUE(loading.loading);
  EXPECT_FALSE(loading.ready);
}

TEST_F(LoadingTest, WithoutTheLoadingBarOnlyTheButtonLeavesForTheScenesOwnTarget) {
  Start({.hasLoadingBar = false});
  driver.Step(600);
  ASSERT_TRUE(OnLoadingScene());
  const Loading& loading = Screen();
  EXPECT_EQ(loading.progress, 0);
  EXPECT_FALSE(loading.loading);
  EXPECT_FALSE(loading.ready);
  EXPECT_EQ(loading.lvlToLoad, "Elsewhere");
  for (const Sample& s : samples) {
    EXPECT_EQ(s.bar, 0.5f);
    EXPECT_EQ(s.text, "Starting...");
    EXPECT_EQ(s.color, kGrey);
  }
  EXPECT_TRUE(barChanges.empty());

  PressLoadButton();
  EXPECT_EQ(SceneName(), "Elsewhere");
}

TEST_F(LoadingTest, TheLoadButtonLeavesAtOnceInTheMiddleOfTheProgression) {
  Start({});
  driver.Step(149);  // frame 150: the third run is waiting
  ASSERT_TRUE(OnLoadingScene());
  EXPECT_EQ(Screen().progress, 3);
  const std::uint64_t pressFrame = runtime.Time().frame + 1;
  PressLoadButton();
  EXPECT_EQ(SceneName(), "Main");
  EXPECT_EQ(runtime.Time().frame, pressFrame);
  // Nothing was brought to its final state on the way out.
  EXPECT_EQ(samples.back().bar, 2.0f);
  EXPECT_EQ(samples.back().text, "Initializing Audio Engine...");
  EXPECT_EQ(samples.back().color, kGrey);
  EXPECT_EQ(ads.calls.Total(), 0);
}

TEST_F(LoadingTest, WithoutAdsTheIdentifiersAreTheSettingsAndNoInterstitialExists) {
  Start({});
  EXPECT_EQ(Screen().appID, "test-app");
  EXPECT_EQ(Screen().intID, "");
  Screen().ShowInterstitialAd();  // nothing requested: nothing to ask about
  EXPECT_EQ(ads.calls.Total(), 0);
}

TEST_F(LoadingTest, WithAdsTheSceneStartInitialisesAndRequestsOneInterstitial) {
  Start({.showAds = true});
  EXPECT_EQ(ads.calls.initialized, (std::vector<std::string>{"test-app"}));
  EXPECT_EQ(ads.calls.interstitials, (std::vector<std::string>{"test-int"}));
  EXPECT_EQ(ads.calls.loadRequests, 1);
  EXPECT_EQ(ads.calls.shows, 0);
  EXPECT_EQ(Screen().appID, "test-app");
  EXPECT_EQ(Screen().intID, "test-int");

  // The automatic progression never shows it, and nothing is requested again.
  ads.calls.interstitialLoaded = true;
  ASSERT_NE(RunUntilSwitch(), 0u);
  EXPECT_EQ(SceneName(), "AdsMain");
  EXPECT_EQ(ads.calls.initialized.size(), 1u);
  EXPECT_EQ(ads.calls.interstitials.size(), 1u);
  EXPECT_EQ(ads.calls.loadRequests, 1);
  EXPECT_EQ(ads.calls.shows, 0);
}

TEST_F(LoadingTest, TheLoadButtonShowsTheInterstitialOnlyWhenItHasLoaded) {
  for (const bool loaded : {false, true}) {
    SCOPED_TRACE(loaded);
    ads.calls = {};
    ads.calls.interstitialLoaded = loaded;
    Start({.showAds = true});
    driver.Step(30);
    PressLoadButton();
    EXPECT_EQ(ads.calls.loadedQueries, 1);
    EXPECT_EQ(ads.calls.shows, loaded ? 1 : 0);
    EXPECT_EQ(SceneName(), "AdsMain");  // leaves either way
    samples.clear();
  }
}

}  // namespace
}  // namespace keldrim::test
