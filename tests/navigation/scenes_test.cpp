/*
 * Runs the loading scene once without ads and once with them, and checks that the main scene of
 * that variant follows.
 */
#include "app/scenes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "navigation/loading.h"
#include "platform/runtime/runtime.h"
#include "platform/services/log.h"

namespace keldrim::test {
namespace {

TEST(RegisterScenesTest, TheLoadingScreenHandsOverToTheMainSceneOfItsVariant) {
  struct Case {
    bool showAds;
    const char* main;
  };
  for (const Case c : {Case{false, "Main"}, Case{true, "AdsMain"}}) {
    SCOPED_TRACE(c.main);
    const LogCapture quiet;
    // Each variant gets its own runtime, so the scene history compared below starts empty.
    Runtime runtime;
    FrameDriver driver(runtime);
    AppSettings settings = DefaultSettings();
    settings.showAds = c.showAds;
    RegisterScenes(runtime, settings);
    // All three scenes are registered in both variants; the setting decides only which one the
    // loading scene goes to.
    for (const char* name : {"Loading", "Main", "AdsMain"}) EXPECT_TRUE(runtime.HasScene(name));

    runtime.LoadScene("Loading");
    driver.Step();
    ASSERT_NE(runtime.CurrentScene(), nullptr);
    ASSERT_EQ(runtime.CurrentScene()->Name(), "Loading");
    const Loading* loading = runtime.CurrentScene()->FindComponent<Loading>();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->showAds, c.showAds);
    EXPECT_EQ(loading->appID, settings.adAppId);

    EXPECT_TRUE(driver.RunUntil([&] { return runtime.CurrentScene()->Name() != "Loading"; }, 6));
    EXPECT_EQ(runtime.CurrentScene()->Name(), c.main);
    // An exact list, so a detour through the other main scene would fail even if the right one
    // came last.
    EXPECT_EQ(runtime.SceneHistory(), (std::vector<std::string>{"Loading", c.main}));
    driver.Step(10);  // the main scene runs
  }
}

}  // namespace
}  // namespace keldrim::test
