// Where the ad overlay puts a banner: 320x50 points of a 360-point-wide screen, at the
// top or bottom of the canvas, however the window scales and letterboxes the canvas.
#include "platform/sdl/ad_overlay.h"

#include <gtest/gtest.h>

namespace keldrim::test {
namespace {

TEST(AdOverlayTest, TheBannerScalesWithTheCanvas) {
  struct Case {
    int w, h;
    AdPosition position;
    SDL_Rect expected;
  };
  const Case cases[] = {
      {450, 800, AdPosition::Top, {25, 0, 400, 63}},
      {900, 1600, AdPosition::Top, {50, 0, 800, 125}},
      {900, 1600, AdPosition::Bottom, {50, 1475, 800, 125}},
      // A square window: the canvas is 450 pixels wide in its middle.
      {800, 800, AdPosition::Top, {200, 0, 400, 63}},
      // A tall one: the canvas sits in the middle, the banner at its top edge.
      {450, 1000, AdPosition::Top, {25, 100, 400, 63}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    CanvasView view(1080, 1920);
    view.Update(c.w, c.h, c.w, c.h);
    const SDL_Rect r = AdOverlay::BannerRect(view, {{}, AdSize::Banner(), c.position});
    EXPECT_EQ(r.x, c.expected.x);
    EXPECT_EQ(r.y, c.expected.y);
    EXPECT_EQ(r.w, c.expected.w);
    EXPECT_NEAR(r.h, c.expected.h, 1);
  }
}

}  // namespace
}  // namespace keldrim::test
