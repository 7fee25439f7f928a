// The painter without a renderer: paint lists into a grid of pixels, the compositor's kept
// frame against fresh draws, and text ops from the text painter.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "grid_device.h"
#include "platform/draw/canvas_view.h"
#include "platform/draw/paint_list.h"
#include "platform/draw/rasteriser.h"
#include "platform/draw/scene_painter.h"
#include "platform/draw/text_painter.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"

namespace keldrim::test {
namespace {

// Half-open on the right and bottom, as GridDevice fills a rectangle, so a width or height of zero
// holds no pixel.
bool Inside(const PixelRect& r, int x, int y) {
  return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h;
}

// Each case is checked against a plain model: a pixel is drawn once if it lies in one of the rects
// and in the clip and in none of the later rects. In "cut by the clip" the clip leaves 20 x 8 =
// 160 pixels and the later square takes x 10 to 14 and y 10 to 12 of them, so 145 remain.
TEST(DrawList, RectanglesLeaveOutWhatLiesUnderLaterOnesAndDrawEachPixelOnce) {
  struct Case {
    const char* name;
    std::vector<PixelRect> rects, later;
    PixelRect clip;
    int calls;  // 0 when nothing is left to draw
  };
  const std::vector<Case> cases = {
      {"nothing later", {{2, 2, 10, 4}, {2, 6, 6, 3}}, {}, {0, 0, 40, 40}, 1},
      {"a later one across", {{2, 2, 20, 10}}, {{8, 0, 4, 40}}, {0, 0, 40, 40}, 1},
      {"a later one inside", {{2, 2, 20, 10}}, {{5, 5, 3, 3}}, {0, 0, 40, 40}, 1},
      {"two later ones", {{0, 0, 30, 30}}, {{0, 0, 10, 30}, {5, 5, 20, 5}}, {0, 0, 40, 40}, 1},
      {"under a later one", {{4, 4, 6, 6}}, {{0, 0, 20, 20}}, {0, 0, 40, 40}, 0},
      {"cut by the clip", {{0, 0, 30, 30}}, {{10, 10, 5, 5}}, {5, 5, 20, 8}, 1},
      {"outside the clip", {{0, 0, 5, 5}}, {}, {10, 10, 10, 10}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GridDevice grid(40, 40);
    PaintList list;
    // The rects of one case must not overlap each other, or the expected count of one write a
    // pixel would no longer hold.
    list.Add(SpanOp{{200, 10, 10, 255}, true, c.rects});
    DrawList(grid, list, c.clip, c.later);
    // GridDevice counts a FillRects once however many rectangles it carries. So 1 means that all
    // pieces left of the op go out in a single call, and 0 that an empty remainder makes no call
    // at all.
    EXPECT_EQ(grid.calls, c.calls);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        bool drawn = false;
        for (const PixelRect& r : c.rects) drawn = drawn || Inside(r, x, y);
        drawn = drawn && Inside(c.clip, x, y);
        for (const PixelRect& r : c.later) drawn = drawn && !Inside(r, x, y);
        // Comparing the number of writes and not the colour also catches pieces that overlap,
        // which an opaque fill would hide.
        ASSERT_EQ(grid.Writes(x, y), drawn ? 1 : 0) << x << "," << y;
      }
  }
}

MeshPoint At(float x, float y) { return {{x, y}, {255, 255, 255, 255}}; }

// The separator's three points share y = -64, so it has no area and GridDevice skips it when
// filling, yet its vertices still arrive in the call and count towards the sizes below.
TEST(DrawList, MeshesKeepOnlyTrianglesThatReachTheView) {
  // Two triangles with the separator between them, as the rasteriser keeps a mesh.
  MeshOp mesh;
  mesh.vertices = {At(1, 1),     At(6, 1),   At(1, 6),   At(-64, -64), At(-65, -64),
                   At(-66, -64), At(30, 30), At(36, 30), At(30, 36)};
  // The bounds take in the two real triangles but not the separator. They lie wholly in the 40 x
  // 40 view, which is what the first draw needs to pass the mesh on as kept.
  mesh.bounds = PixelBounds(1, 1, 36, 36);
  PaintList list;
  list.Add(mesh);

  GridDevice whole(40, 40);
  DrawList(whole, list, {0, 0, 40, 40}, {});
  EXPECT_EQ(whole.triangles.size(), 9u);  // in view and nothing later: as kept

  GridDevice left(40, 40);
  DrawList(left, list, {0, 0, 20, 20}, {});
  // Nine vertices less the far triangle, whose smallest x and y are 30 in a view that ends at 20.
  // Index 3 is therefore the separator's first vertex.
  ASSERT_EQ(left.triangles.size(), 6u);  // the far triangle goes; the order stays
  EXPECT_EQ(left.triangles[0].position.x, 1);
  EXPECT_EQ(left.triangles[3].position.x, -64);

  // A later rectangle over the whole view leaves nothing of the mesh, so not even an empty
  // FillTriangles may be made.
  GridDevice covered(40, 40);
  DrawList(covered, list, {0, 0, 40, 40}, {{0, 0, 40, 40}});
  EXPECT_EQ(covered.calls, 0);

  // A mesh of one triangle, partly in view, is drawn as that triangle.
  MeshOp one;
  // It spans 10 to 30 while the view ends at 20. The vertices are handed over uncut, and cutting
  // the pixels is left to the device's clip.
  one.vertices = {At(10, 10), At(30, 10), At(10, 30)};
  one.bounds = PixelBounds(10, 10, 30, 30);
  PaintList single;
  single.Add(one);
  GridDevice part(40, 40);
  DrawList(part, single, {0, 0, 20, 20}, {});
  EXPECT_EQ(part.triangles.size(), 3u);
}

TEST(DrawList, TextUnderALaterCoverIsNotCopiedAndAListClipIsUndone) {
  TextOp text;
  text.text = "hidden";
  text.color = Color::White();
  // The hidden text spans x 4 to 13 and y 4 to 9, wholly inside the later 16 x 16 square; the
  // shown one starts at 20, clear of it.
  text.dst = text.bounds = {4, 4, 10, 6};
  TextOp shown = text;
  shown.text = "shown";
  shown.dst = shown.bounds = {20, 20, 10, 6};
  PaintList list;
  list.Add(text);
  list.Add(shown);
  list.ClipTo({0, 0, 25, 25});

  GridDevice grid(40, 40);
  grid.SetClip(nullptr);
  const PixelRect region{0, 0, 40, 40};
  DrawList(grid, list, region, {{0, 0, 16, 16}});
  EXPECT_EQ(grid.texts, std::vector<std::string>{"shown"});
  EXPECT_EQ(grid.Writes(24, 24), 1);
  // This pixel lies inside the shown text's box, which reaches x 29 and y 25, so only the list's
  // clip can have kept it blank.
  EXPECT_EQ(grid.Writes(25, 25), 0);  // the list's clip
  // The region's clip again after the list.
  const Rgba8 red{255, 0, 0, 255};
  const PixelRect all{0, 0, 40, 40};
  // The corner at 39, 39 is outside the list's 25 x 25 clip. Its count would stay 0 if that clip
  // were still set on the device after DrawList.
  grid.FillRects(red, true, &all, 1);
  EXPECT_EQ(grid.Writes(39, 39), 1);
}

TEST(PaintList, BoundsCoverTheOpsAndCoverIsTheLargestOpaqueBlock) {
  PaintList list;
  // A round shape's inside: rows narrowing away from its middle.
  list.Add(SpanOp{{0, 0, 0, 255},
                  true,
                  {{8, 0, 4, 2}, {4, 2, 12, 2}, {0, 4, 20, 6}, {4, 10, 12, 2}, {8, 12, 4, 2}}});
  list.Add(SpanOp{{0, 0, 0, 128}, false, {{30, 30, 50, 50}}});  // see-through: no cover
  // The first op spans 0 to 20 across and the second 30 to 80, so the union is 80 wide from 0, gap
  // included.
  EXPECT_EQ(list.bounds.x, 0);
  EXPECT_EQ(list.bounds.w, 80);
  // The three middle rectangles share columns 4 to 15, which gives the 12. The see-through square
  // would win with 2500 pixels if it counted.
  EXPECT_EQ(list.bounds.h, 80);
  // 12 x 10 rows 2..11 beats the widest row alone (20 x 6).
  EXPECT_EQ(Area(list.cover), 12 * 10);
  EXPECT_EQ(list.cover.x, 4);
  EXPECT_EQ(list.cover.y, 2);

  // Clipping cuts the cover along with the bounds: of columns 4 to 15 only 4 to 9 lie left of 10,
  // so x stays and six remain.
  list.ClipTo({0, 0, 10, 100});
  EXPECT_EQ(list.bounds.w, 10);
  EXPECT_EQ(list.cover.x, 4);
  EXPECT_EQ(list.cover.w, 6);
}

// The counts are upper limits, so a merge into fewer regions passes too. What must hold exactly is
// that each non-empty input lies whole inside a single merged region.
TEST(MergeRects, EveryPixelStaysCoveredByFewRegions) {
  struct Case {
    const char* name;
    std::vector<PixelRect> rects;
    std::size_t most;
  };
  std::vector<PixelRect> many;
  // Squares of 10 pixels at steps of 300 along a diagonal never touch. They have to be joined only
  // because 40 regions are more than the limit of 16.
  for (int i = 0; i < 40; ++i) many.push_back({i * 300, i * 300, 10, 10});
  const std::vector<Case> cases = {
      {"overlapping", {{0, 0, 100, 100}, {50, 50, 100, 100}}, 1},
      {"far apart", {{0, 0, 100, 100}, {5000, 5000, 100, 100}}, 2},
      {"small and close", {{0, 0, 10, 10}, {30, 0, 10, 10}, {0, 30, 10, 10}}, 1},
      {"empty ones", {{0, 0, 0, 10}, {5, 5, 10, -1}}, 0},
      {"very many", many, 16},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<PixelRect> merged = MergeRects(c.rects);
    EXPECT_LE(merged.size(), c.most);
    for (const PixelRect& r : c.rects) {
      // A rectangle of no width or of negative height has no pixels to cover, and the "empty ones"
      // case wants no region for it.
      if (IsEmpty(r)) continue;
      bool covered = false;
      for (const PixelRect& m : merged) covered = covered || Contains(m, r);
      EXPECT_TRUE(covered);
    }
  }
}

constexpr int kW = 270, kH = 480;

// One painter and its grid live through a whole test and carry the kept frame from paint to paint,
// while FreshDraw gives the picture to compare with. Members are initialised in the order they are
// declared, so fonts and kept must stay above painter, whose initialiser uses both.
class ScenePainterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.Update(kW, kH, kW, kH);
    runtime.RegisterScene("Kept", [](Runtime& rt) { return std::make_unique<Scene>(rt, "Kept"); });
    runtime.LoadScene("Kept");
    runtime.Frame(1.0 / 60);
  }
  Element& Root() { return runtime.CurrentScene()->Root(); }
  // A new grid and a new painter have no earlier frame to lean on, so whatever they show comes
  // from the scene as it is now. The pixels are returned by value because the grid ends with the
  // call.
  std::vector<GridDevice::Pixel> FreshDraw() {
    GridDevice grid(kW, kH);
    ScenePainter fresh(grid, fonts, fonts);
    fresh.Paint(*runtime.CurrentScene(), view);
    return grid.Pixels();
  }

  HalfWidthFonts fonts;
  GridDevice kept{kW, kH};
  ScenePainter painter{kept, fonts, fonts};
  CanvasView view{Scene::kCanvasWidth, Scene::kCanvasHeight};
  Runtime runtime;
};

// The changes run in order on one scene and add up: "shown again" needs "hidden" before it, and
// the see-through case needs the lamp where "moved" put it.
TEST_F(ScenePainterTest, KeptFramesEqualFreshDrawsAfterEachChange) {
  auto& back = Root().AddChild<Image>("back");
  back.SetRect(0, 0, 1080, 1920);
  back.SetColor(Color::Rgb(20, 30, 40));
  auto& lamp = Root().AddChild<Image>("lamp");
  lamp.SetRect(100, 1500, 200, 200);
  lamp.SetShape(Shape::Circle);
  lamp.SetColor(Color::Rgb(250, 40, 40));
  auto& plate = Root().AddChild<Image>("plate");
  plate.SetRect(400, 600, 300, 200);
  plate.SetShape(Shape::RoundedRect, 40);
  // The only see-through colour here. Painting it again over its own kept pixels would blend it
  // twice, so what lies below has to be redrawn first.
  plate.SetColor(Color{0.2f, 0.8f, 0.3f, 0.6f});
  auto& word = Root().AddChild<Label>("word");
  word.SetRect(60, 200, 900, 120);
  word.SetFontSize(60);
  word.SetText("FIRST");
  painter.Paint(*runtime.CurrentScene(), view, true);
  ASSERT_EQ(kept.Pixels(), FreshDraw());

  struct Case {
    const char* name;
    std::function<void()> change;
  };
  // With the lamp at (600, 1200), the plate's move to (500, 1150) puts it over the lamp. The last
  // case changes what lies under everything else.
  const std::vector<Case> cases = {
      {"colour", [&] { lamp.SetColor(Color::Rgb(40, 250, 40)); }},
      {"moved", [&] { lamp.SetPosition(600, 1200); }},
      {"see-through over another", [&] { plate.SetPosition(500, 1150); }},
      {"turned", [&] { plate.SetLocalRotation(30); }},
      {"text", [&] { word.SetText("SECOND WORD"); }},
      {"hidden", [&] { lamp.SetShown(false); }},
      {"shown again", [&] { lamp.SetShown(true); }},
      {"added",
       [&] {
         auto& dot = Root().AddChild<Image>("dot");
         dot.SetRect(900, 100, 60, 60);
         dot.SetColor(Color::White());
       }},
      {"background", [&] { back.SetColor(Color::Rgb(60, 10, 10)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    runtime.Frame(1.0 / 60);
    painter.Paint(*runtime.CurrentScene(), view, false);
    // An ASSERT, as a wrong kept frame would carry its error into the cases after it.
    ASSERT_EQ(kept.Pixels(), FreshDraw());
  }
}

TEST_F(ScenePainterTest, OnlyTheChangedPartIsDrawnAgain) {
  auto& back = Root().AddChild<Image>("back");
  back.SetRect(0, 0, 1080, 1920);
  back.SetColor(Color::Rgb(20, 30, 40));
  auto& lamp = Root().AddChild<Image>("lamp");
  lamp.SetRect(100, 1500, 120, 120);
  lamp.SetColor(Color::Rgb(250, 40, 40));
  painter.Paint(*runtime.CurrentScene(), view, true);
  ASSERT_EQ(painter.Replaced().size(), 1u);
  EXPECT_EQ(Area(painter.Replaced()[0]), kW * kH);

  // Nothing changed: nothing is drawn.
  kept.calls = 0;
  // Paint with nothing changed has to empty Replaced as well, and not leave the first paint's
  // region standing in it.
  painter.Paint(*runtime.CurrentScene(), view, false);
  EXPECT_TRUE(painter.Replaced().empty());
  EXPECT_EQ(kept.calls, 0);

  // A lamp's colour: the pixels around the lamp, not the rest.
  lamp.SetColor(Color::Rgb(40, 250, 40));
  runtime.Frame(1.0 / 60);
  kept.ForgetWrites();
  painter.Paint(*runtime.CurrentScene(), view, false);
  const PixelRect lampBox = PixelBox(view, FrameOf(lamp), 120, 120);
  ASSERT_FALSE(painter.Replaced().empty());
  // The factor of two leaves room for a margin round the lamp. It limits each region by itself,
  // not their sum.
  for (const PixelRect& r : painter.Replaced()) EXPECT_LE(Area(r), Area(lampBox) * 2);
  // Two writes here would mean that the backdrop was filled under the opaque lamp.
  EXPECT_EQ(kept.Writes(lampBox.x + 5, lampBox.y + 5), 1);  // the backdrop lies under it
  EXPECT_EQ(kept.Writes(kW - 5, 5), 0);
}

TEST(TextPainter, RunsSitOnWholePixelsCroppedAndLimited) {
  HalfWidthFonts fonts;
  CanvasView view{100, 100};
  view.Update(200, 200, 200, 200);  // two pixels a unit
  Rasteriser raster;
  PaintList list;
  raster.Begin(view, list);
  TextPainter text(raster, fonts, fonts);
  PaintFrame upright;

  // 20 units are 40 pixels: a 5-byte run is 100 pixels wide, 50 units.
  EXPECT_FLOAT_EQ(text.TextWidth(FontFace::Sans, 20, "ABCDE"), 50);
  EXPECT_FLOAT_EQ(text.DrawRun("ABCDE", FontFace::Sans, 20, Color::White(), {10.2f, 90}, upright),
                  50);
  // Cropped on the left by 20 pixels and limited to 30 units (60 pixels).
  text.DrawRun("ABCDE", FontFace::Sans, 20, Color::White(), {10, 90}, upright, 20, 30);
  // Text without a texture takes no room and no op.
  EXPECT_FLOAT_EQ(text.DrawRun("\x01", FontFace::Sans, 20, Color::White(), {0, 50}, upright), 0);
  // Three runs were drawn, but the one without a texture added nothing.
  ASSERT_EQ(list.ops.size(), 2u);

  const auto& whole = std::get<TextOp>(list.ops[0]);
  EXPECT_TRUE(whole.upright);
  EXPECT_EQ(whole.dst.x, 20);  // 10.2 units to 20.4 pixels, to a whole one
  EXPECT_EQ(whole.dst.y, 20);  // 90 units up of 100: 10 units from the top
  EXPECT_EQ(whole.dst.w, 100);
  EXPECT_EQ(whole.dst.h, 40);
  EXPECT_EQ(whole.pixelSize, 40);

  const auto& cut = std::get<TextOp>(list.ops[1]);
  // The crop is given in pixels and the limit in units: 100 pixels less 20 leave 80, of which 30
  // units, or 60 pixels, are kept.
  EXPECT_EQ(cut.src.x, 20);
  EXPECT_EQ(cut.src.w, 60);
  EXPECT_EQ(cut.dst.w, 60);
  EXPECT_EQ(list.bounds.w, 100);
}

}  // namespace
}  // namespace keldrim::test
