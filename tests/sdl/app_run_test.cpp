// The real app's scenes in the real (headless) window on the virtual clock: the loading
// bar grows on screen and the main scene follows about five seconds after the first frame.
#include <gtest/gtest.h>

#include "app/scenes.h"
#include "app/settings.h"
#include "platform/elements/slider.h"
#include "platform/runtime/scene.h"
#include "sdl_test_support.h"

namespace keldrim::test {
namespace {

constexpr double kDt = 1.0 / 60;

// Share of the bar's middle row drawn in its fill colour.
double FilledShare(SdlBackend& backend, const Slider& bar) {
  Frame f(backend);
  Vec2 corners[4];
  bar.WorldCorners(corners);
  float y = (corners[0].y + corners[3].y) / 2;
  int filled = 0, total = 0;
  for (float x = corners[0].x + 4; x < corners[1].x - 4; x += 2) {
    Rgba c = f.At({x, y});
    // The fill colour is a clear green; the empty track is a dark grey.
    filled += c.g > 150 && c.g > c.r + 60 && c.g > c.b + 40;
    ++total;
  }
  return total ? static_cast<double>(filled) / total : 0;
}

TEST(AppRun, LoadingBarGrowsOnScreenAndTheMainSceneFollows) {
  auto backend = OpenBackend();
  ASSERT_TRUE(backend);
  Runtime runtime;
  AppSettings settings = DefaultSettings();
  RegisterScenes(runtime, settings);
  runtime.LoadScene("Loading");

  std::vector<double> shares;
  double mainAt = -1;
  for (int frame = 1; frame <= 60 * 7 && mainAt < 0; ++frame) {
    backend->PollInput(runtime);
    runtime.Frame(kDt);
    backend->DrawIfNeeded(runtime);
    Scene* scene = runtime.CurrentScene();
    ASSERT_TRUE(scene);
    if (scene->Name() == "Main") {
      mainAt = (frame - 1) * kDt;  // seconds after the first frame
      break;
    }
    ASSERT_EQ(scene->Name(), "Loading");
    if (frame % 30 == 0)
      shares.push_back(FilledShare(*backend, scene->FindAs<Slider>("ProgressBar")));
  }
  ASSERT_GE(shares.size(), 9u);
  EXPECT_LT(shares.front(), 0.02);  // value 0 for the first second
  for (std::size_t i = 1; i < shares.size(); ++i) EXPECT_GE(shares[i], shares[i - 1] - 0.01) << i;
  EXPECT_GT(shares.back(), 0.7);  // value 4 of 5 in the last second
  EXPECT_GT(shares[4], shares[1] + 0.15);
  EXPECT_NEAR(mainAt, 5.0, 0.2);

  // The main scene draws too.
  backend->DrawIfNeeded(runtime, true);
  Frame f(*backend);
  int lit = 0;
  for (int y = 0; y < f.Height(); y += 8)
    for (int x = 0; x < f.Width(); x += 8) {
      Rgba c = f.AtPixel(x, y);
      lit += c.r + c.g + c.b > 120;
    }
  EXPECT_GT(lit, 100);
}

}  // namespace
}  // namespace keldrim::test
