#include "platform/draw/canvas_view.h"

#include <gtest/gtest.h>

#include <string>

namespace keldrim::test {
namespace {

void ExpectNear(Vec2 got, Vec2 want, float tol = 1e-3f) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
}

TEST(CanvasView, MapsPortraitWindowWithYUp) {
  CanvasView v(1080, 1920);
  v.Update(450, 800, 450, 800);
  ExpectNear(v.CanvasToWindow({0, 0}), {0, 800});
  ExpectNear(v.CanvasToWindow({1080, 1920}), {450, 0});
  ExpectNear(v.WindowToCanvas({225, 400}), {540, 960});
  ExpectNear(v.WindowToCanvas({0, 800}), {0, 0});
}

TEST(CanvasView, ScreenIsWindowPointsFromTheBottomLeft) {
  struct Case {
    int w, h, outW, outH;  // window points and output pixels (high-DPI: twice as many)
  };
  const Case cases[] = {{450, 800, 450, 800}, {700, 700, 700, 700}, {450, 800, 900, 1600}};
  for (const Case& c : cases) {
    CanvasView v(1080, 1920);
    v.Update(c.w, c.h, c.outW, c.outH);
    const ScreenMapping screen = v.Screen();
    for (Vec2 p : {Vec2{0, 0}, Vec2{1080, 1920}, Vec2{830, 632}}) {
      const Vec2 window = v.CanvasToWindow(p);  // top-left origin
      ExpectNear(screen.CanvasToScreen(p), {window.x, static_cast<float>(c.h) - window.y});
      ExpectNear(screen.ScreenToCanvas(screen.CanvasToScreen(p)), p);
    }
  }
}

TEST(CanvasView, LetterboxesOtherShapes) {
  CanvasView v(1080, 1920);
  v.Update(800, 800, 800, 800);  // too wide: bars left and right
  float s = 800.0f / 1920;
  EXPECT_FLOAT_EQ(v.Scale(), s);
  EXPECT_FLOAT_EQ(v.OffsetX(), (800 - 1080 * s) / 2);
  EXPECT_FLOAT_EQ(v.OffsetY(), 0);
  ExpectNear(v.CanvasToWindow({0, 1920}), {(800 - 1080 * s) / 2, 0});
  v.Update(450, 1600, 450, 1600);  // too tall: bars above and below
  ExpectNear(v.CanvasToPixel({0, 1920}), {0, (1600 - 800) / 2.0f});
  ExpectNear(v.PixelToCanvas({450, 1200}), {1080, 0});
}

TEST(CanvasView, InsetsKeepBandsFreeAndTheCanvasFitsBetween) {
  struct Case {
    int w, h, top, bottom;
    struct {
      int x, y, w, h;
    } canvas;  // where the canvas lands, in output pixels
  };
  const Case cases[] = {
      {450, 800, 0, 0, {0, 0, 450, 800}},
      {450, 800, 63, 0, {18, 63, 415, 737}},       // shrunk below a top band, centred across
      {450, 800, 0, 63, {18, 0, 415, 737}},        // above a bottom band
      {450, 1000, 63, 0, {0, 132, 450, 800}},      // tall: fits below the band unshrunk
      {450, 800, 600, 600, {113, 200, 225, 400}},  // each band at most a quarter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " insets " +
                 std::to_string(c.top) + "/" + std::to_string(c.bottom));
    CanvasView v(1080, 1920);
    v.SetInsets(c.top, c.bottom);
    v.Update(c.w, c.h, c.w, c.h);
    const Vec2 topLeft = v.CanvasToPixel({0, 1920}), bottomRight = v.CanvasToPixel({1080, 0});
    EXPECT_NEAR(topLeft.x, c.canvas.x, 1);
    EXPECT_NEAR(topLeft.y, c.canvas.y, 1);
    EXPECT_NEAR(bottomRight.x - topLeft.x, c.canvas.w, 1);
    EXPECT_NEAR(bottomRight.y - topLeft.y, c.canvas.h, 1);
    // Points still go both ways, and world space sees the canvas where it is drawn.
    ExpectNear(v.WindowToCanvas(v.CanvasToWindow({830, 632})), {830, 632}, 1e-2f);
    const Vec2 window = v.CanvasToWindow({830, 632});
    ExpectNear(v.Screen().CanvasToScreen({830, 632}), {window.x, c.h - window.y}, 1e-2f);
  }
}

TEST(CanvasView, HighDpiWindowPointsAreFewerThanPixels) {
  CanvasView v(1080, 1920);
  v.Update(450, 800, 900, 1600);  // two pixels per point
  ExpectNear(v.CanvasToPixel({0, 0}), {0, 1600});
  ExpectNear(v.CanvasToWindow({0, 0}), {0, 800});
  ExpectNear(v.WindowToCanvas({225, 400}), {540, 960});
  for (Vec2 p : {Vec2{10, 20}, Vec2{1000, 1900}, Vec2{540, 3}})
    ExpectNear(v.WindowToCanvas(v.CanvasToWindow(p)), p, 1e-2f);
}

}  // namespace
}  // namespace keldrim::test
