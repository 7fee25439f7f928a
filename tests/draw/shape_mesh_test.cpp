/*
 * Builds meshes with AppendShape and AppendOutline, cuts some with ClipToFill, and judges them by
 * covered area and by where their vertices lie. CoveredArea is the shared measure: it weights
 * triangles by alpha, so a soft edge can be compared with the exact area from geometry. Spec
 * supplies the common settings, and tests add a radius or thickness to it.
 */
#include "platform/draw/shape_mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace keldrim::test {
namespace {

// Area covered, weighting each triangle by its mean alpha (the feather counts half).
float CoveredArea(const Mesh& m) {
  float area = 0;
  for (std::size_t i = 0; i + 2 < m.size(); i += 3) {
    Vec2 a = m[i].pos, b = m[i + 1].pos, c = m[i + 2].pos;
    // The absolute value makes the winding irrelevant. Triangles that overlap count twice, so a
    // mesh that covers itself shows up as too large an area.
    float t = std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    // A feather strip running from alpha 1 to 0 splits into triangles with means 2/3 and 1/3,
    // which together give half its area.
    area += t * (m[i].color.a + m[i + 1].color.a + m[i + 2].color.a) / 3;
  }
  return area;
}

ShapeSpec Spec(Shape shape, float w, float h) {
  ShapeSpec s;
  s.shape = shape;
  s.w = w;
  s.h = h;
  s.feather = 1;
  // Enough segments that a polygon stands in for a curve well within the 1% the area checks allow.
  s.segments = 256;
  return s;
}

TEST(ShapeMesh, AreasOfTheShapes) {
  constexpr float kPi = std::numbers::pi_v<float>;
  struct Case {
    Shape shape;
    float radius, thickness, want;
  };
  // The rounded rectangle loses (4 - pi) x 400, about 343, at its corners, leaving about 19657.
  const Case cases[] = {
      {Shape::Rect, 0, 0, 200 * 100},
      {Shape::Circle, 0, 0, kPi * 100 * 50},  // an ellipse filling the rectangle
      {Shape::RoundedRect, 20, 0, 200 * 100 - (4 - kPi) * 20 * 20},
  };
  for (const Case& c : cases) {
    Mesh m;
    ShapeSpec s = Spec(c.shape, 200, 100);
    s.cornerRadius = c.radius;
    AppendShape(s, Color::White(), m);
    EXPECT_NEAR(CoveredArea(m), c.want, c.want * 0.01f) << static_cast<int>(c.shape);
  }
  Mesh ring;
  ShapeSpec s = Spec(Shape::Ring, 200, 200);
  s.ringThickness = 20;
  AppendShape(s, Color::White(), ring);
  EXPECT_NEAR(CoveredArea(ring), kPi * (100 * 100 - 80 * 80), 150);
}

TEST(ShapeMesh, EdgesFadeOutOverTheFeather) {
  Mesh m;
  AppendShape(Spec(Shape::Rect, 100, 100), Color::Red(), m);
  float minX = 1e9f, maxX = -1e9f;
  for (const MeshVertex& v : m) {
    minX = std::min(minX, v.pos.x);
    maxX = std::max(maxX, v.pos.x);
    if (v.pos.x < 0 || v.pos.x > 100) {
      EXPECT_EQ(v.color.a, 0);  // outside: transparent
    }
    // The feather of 1 lies half inside and half outside the edge, so beyond 0.6 from the edge the
    // shape must be fully opaque.
    if (v.pos.x > 0.6f && v.pos.x < 99.4f && v.pos.y > 0.6f && v.pos.y < 99.4f) {
      EXPECT_EQ(v.color.a, 1);
    }
  }
  EXPECT_NEAR(minX, -0.5f, 0.1f);
  EXPECT_NEAR(maxX, 100.5f, 0.1f);
}

TEST(ShapeMesh, FillsClipToTheirAmount) {
  Mesh square;
  AppendShape(Spec(Shape::Rect, 100, 100), Color::White(), square);
  float full = CoveredArea(square);
  struct Case {
    FillMethod method;
    float amount, start;
    bool clockwise;
    float minX, minY, maxX, maxY;  // where every kept vertex must lie
  };
  // Angles are in degrees, counter-clockwise from the right, with y upwards. The -1 and 101 leave
  // room for the feather. Three quarters of a turn still reach all four sides, so there only the
  // area shows that the upper left quadrant is gone.
  const Case cases[] = {
      {FillMethod::Horizontal, 0.3f, 0, true, -1, -1, 30.01f, 101},
      {FillMethod::Vertical, 0.6f, 0, true, -1, -1, 101, 60.01f},
      // A quarter turn clockwise from the top: the upper right quadrant.
      {FillMethod::Radial360, 0.25f, 90, true, 49.99f, 49.99f, 101, 101},
      // A quarter turn counter-clockwise from the right: the upper right quadrant too.
      {FillMethod::Radial360, 0.25f, 0, false, 49.99f, 49.99f, 101, 101},
      // Half a turn clockwise from the right: the lower half.
      {FillMethod::Radial360, 0.5f, 0, true, -1, -1, 101, 50.01f},
      {FillMethod::Radial360, 0.75f, 90, true, -1, -1, 101, 101},
  };
  for (const Case& c : cases) {
    // The result is a new mesh, so the same square serves all cases.
    Mesh m = ClipToFill(square, 100, 100, c.method, c.amount, c.start, c.clockwise);
    EXPECT_NEAR(CoveredArea(m), full * c.amount, full * 0.01f) << c.amount;
    for (const MeshVertex& v : m) {
      EXPECT_GE(v.pos.x, c.minX);
      EXPECT_GE(v.pos.y, c.minY);
      EXPECT_LE(v.pos.x, c.maxX);
      EXPECT_LE(v.pos.y, c.maxY);
    }
  }
  EXPECT_TRUE(ClipToFill(square, 100, 100, FillMethod::Radial360, 0, 90, true).empty());
  // A full amount keeps the vertex count, so nothing was cut or split.
  EXPECT_EQ(ClipToFill(square, 100, 100, FillMethod::Vertical, 1, 90, true).size(), square.size());
}

TEST(ShapeMesh, OutlineIsABandInsideTheEdge) {
  Mesh m;
  AppendOutline(Spec(Shape::Rect, 100, 100), Color::White(), 10, m);
  EXPECT_NEAR(CoveredArea(m), 100 * 100 - 80 * 80, 100 * 0.5f + 40);
}

}  // namespace
}  // namespace keldrim::test
