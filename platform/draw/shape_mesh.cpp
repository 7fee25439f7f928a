/*
 * Builds the geometry of shapes as triangles with a colour at each vertex. An edge contour is made
 * first, then moved half the feather inwards and outwards, and the band between the two fades to
 * clear, which gives the soft edge. Shapes can be produced directly as a mesh, or as parts that
 * keep convex interiors as polygons until they are sliced. Partial fills are expressed as regions
 * bounded by half-planes, and both meshes and polygons are cut against them. Contours run
 * counter-clockwise with y upwards, and the offsetting and slicing depend on that.
 */
#include "platform/draw/shape_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/elements/fill_image.h"
#include "platform/elements/image.h"

namespace keldrim {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
float Length(Vec2 a) { return std::sqrt(Dot(a, a)); }
Vec2 Normalized(Vec2 a) {
  float l = Length(a);
  // A zero vector stays zero instead of dividing by zero.
  return l > 0 ? a * (1 / l) : Vec2{0, 0};
}

// Red, green and blue are kept, so across a fade only the opacity changes.
Color WithAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }

Color Lerp(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

// The shape's edge, counter-clockwise, moved `inset` inwards. Every call with the same
// spec gives the same number of vertices, so two contours can be joined into a band.
std::vector<Vec2> Contour(const ShapeSpec& s, float inset) {
  std::vector<Vec2> pts;
  float x0 = inset, y0 = inset, x1 = s.w - inset, y1 = s.h - inset;
  // An inset past the middle collapses onto the centre line instead of turning the shape inside
  // out: width 10 with inset 8 gives 8 and 2, so both become 5.
  if (x1 < x0) x0 = x1 = s.w / 2;
  if (y1 < y0) y0 = y1 = s.h / 2;
  switch (s.shape) {
    case Shape::Rect:
      pts = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
      break;
    case Shape::RoundedRect: {
      // The radius shrinks with the inset so the arcs stay concentric: radius 10 at inset 4
      // becomes 6. The cap at half the shorter side keeps neighbouring arcs from overlapping.
      float r = std::clamp(s.cornerRadius - inset, 0.0f, std::min(x1 - x0, y1 - y0) / 2);
      // Depends on the spec alone, never on the inset, so the vertex count stays fixed: 16
      // segments give 4 steps and 5 points a corner, 20 in all.
      int quarter = std::max(2, s.segments / 4);
      const Vec2 centres[4] = {
          {x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}};
      for (int c = 0; c < 4; ++c) {
        float a0 = -kPi / 2 + c * kPi / 2;  // lower-right corner starts pointing down
        for (int i = 0; i <= quarter; ++i) {
          float a = a0 + (kPi / 2) * i / quarter;
          pts.push_back({centres[c].x + r * std::cos(a), centres[c].y + r * std::sin(a)});
        }
      }
      break;
    }
    case Shape::Circle:
    case Shape::Ring: {
      // Separate radii make an ellipse when the box is not square.
      float cx = s.w / 2, cy = s.h / 2, rx = (x1 - x0) / 2, ry = (y1 - y0) / 2;
      int n = std::max(8, s.segments);
      for (int i = 0; i < n; ++i) {
        float a = 2 * kPi * i / n;
        pts.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
      }
      break;
    }
  }
  return pts;
}

// Moves each vertex of a counter-clockwise contour `d` outwards (negative: inwards),
// keeping edges parallel (mitred, with a limit at sharp corners).
std::vector<Vec2> Offset(const std::vector<Vec2>& pts, float d) {
  std::size_t n = pts.size();
  std::vector<Vec2> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    Vec2 prev = pts[(i + n - 1) % n], cur = pts[i], next = pts[(i + 1) % n];
    Vec2 e1 = Normalized(cur - prev), e2 = Normalized(next - cur);
    // Turning a counter-clockwise edge's direction a quarter turn clockwise points out of the
    // shape: a bottom edge along (1, 0) gives (0, -1).
    Vec2 n1{e1.y, -e1.x}, n2{e2.y, -e2.x};
    // An edge of no length has no direction, so the vertex borrows the normal of its other edge.
    if (Length(cur - prev) == 0) n1 = n2;
    if (Length(next - cur) == 0) n2 = n1;
    Vec2 m = Normalized(n1 + n2);
    // At a square corner `c` is about 0.707, so the vertex moves 1.41 times `d` along the
    // diagonal, which is exactly `d` from each edge. The floor limits the move to about 2.86 times
    // `d`.
    float c = std::max(Dot(m, n1), 0.35f);
    out[i] = cur + m * (d / c);
  }
  return out;
}

void Tri(Mesh& out, MeshVertex a, MeshVertex b, MeshVertex c) {
  out.push_back(a);
  out.push_back(b);
  out.push_back(c);
}

// Quads between two rings of equal size, with a colour on each ring.
void Band(Mesh& out, const std::vector<Vec2>& a, Color ca, const std::vector<Vec2>& b, Color cb) {
  // Vertices are paired by index, so `b` needs at least as many as `a`. The modulo joins the last
  // pair to the first.
  std::size_t n = a.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t j = (i + 1) % n;
    Tri(out, {a[i], ca}, {a[j], ca}, {b[j], cb});
    Tri(out, {a[i], ca}, {b[j], cb}, {b[i], cb});
  }
}

// A convex counter-clockwise polygon as horizontal trapezoids, one between each pair of
// neighbouring vertex heights. A software rasteriser walks each triangle's bounding box,
// so thin slices cost about their area where a fan from the centre costs many times it.
void FillConvexSlices(Mesh& out, const std::vector<Vec2>& poly, Color color) {
  std::size_t n = poly.size();
  std::size_t bottom = 0, top = 0;
  for (std::size_t i = 1; i < n; ++i) {
    if (poly[i].y < poly[bottom].y) bottom = i;
    if (poly[i].y > poly[top].y) top = i;
  }
  // Besides skipping flat polygons, this ensures that bottom and top differ, so each chain below
  // has at least two points.
  if (poly[top].y - poly[bottom].y <= 0) return;
  // Counter-clockwise from the bottom is the right side going up; clockwise the left side.
  std::vector<Vec2> right, left;
  for (std::size_t i = bottom;; i = (i + 1) % n) {
    right.push_back(poly[i]);
    if (i == top) break;
  }
  for (std::size_t i = bottom;; i = (i + n - 1) % n) {
    left.push_back(poly[i]);
    if (i == top) break;
  }
  std::vector<float> levels;
  levels.reserve(n);
  for (Vec2 p : poly) levels.push_back(p.y);
  std::sort(levels.begin(), levels.end());
  // Equal heights would give slices without height. A rectangle is left with two levels, so one
  // slice of two triangles.
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  // The levels only rise, so each chain's index only moves forward and the chain is walked once.
  std::size_t li = 0, ri = 0;
  // x of a y-monotone chain at y0 and y1, from the one segment that spans both.
  auto span = [](const std::vector<Vec2>& chain, std::size_t& i, float y0, float y1, float& x0,
                 float& x1) {
    while (i + 2 < chain.size() && chain[i + 1].y <= y0) ++i;
    Vec2 a = chain[i], b = chain[i + 1];
    float dy = b.y - a.y;
    auto at = [&](float y) {
      // The clamp keeps rounding from carrying x beyond the segment's ends. A level segment has no
      // slope to follow, so its far end is used.
      return dy > 0 ? a.x + (b.x - a.x) * std::clamp((y - a.y) / dy, 0.0f, 1.0f) : b.x;
    };
    x0 = at(y0);
    x1 = at(y1);
    (void)y1;
  };
  for (std::size_t k = 0; k + 1 < levels.size(); ++k) {
    float y0 = levels[k], y1 = levels[k + 1];
    float l0, l1, r0, r1;
    span(left, li, y0, y1, l0, l1);
    span(right, ri, y0, y1, r0, r1);
    Tri(out, {{l0, y0}, color}, {{r0, y0}, color}, {{r1, y1}, color});
    Tri(out, {{l0, y0}, color}, {{r1, y1}, color}, {{l1, y1}, color});
  }
}

void FillConvex(Mesh& out, const std::vector<Vec2>& edge, Color color, float feather) {
  if (edge.size() < 3) return;
  // The feather straddles the true edge: with feather 1 the solid part stops 0.5 inside and the
  // fade ends 0.5 outside.
  std::vector<Vec2> inner = Offset(edge, -feather / 2);
  std::vector<Vec2> outer = Offset(edge, feather / 2);
  FillConvexSlices(out, inner, color);
  Band(out, inner, color, outer, WithAlpha(color, 0));
}

// The area between an outer and an inner edge (both counter-clockwise, equal size).
void FillBand(Mesh& out, const std::vector<Vec2>& outerEdge, const std::vector<Vec2>& innerEdge,
              Color color, float feather) {
  Color clear = WithAlpha(color, 0);
  std::vector<Vec2> o1 = Offset(outerEdge, -feather / 2), o2 = Offset(outerEdge, feather / 2);
  // The signs are the reverse of the outer edge's: moving the inner edge outwards goes into the
  // solid band, moving it inwards goes into the hole.
  std::vector<Vec2> i1 = Offset(innerEdge, feather / 2), i2 = Offset(innerEdge, -feather / 2);
  Band(out, o1, color, i1, color);
  Band(out, o1, color, o2, clear);
  Band(out, i1, color, i2, clear);
}

float RingThickness(const ShapeSpec& s) {
  // A thickness of zero or less means a tenth of the shorter side: a 40 by 40 ring gets 4. The cap
  // below stops at the centre, here 20.
  float t = s.ringThickness > 0 ? s.ringThickness : std::min(s.w, s.h) * 0.1f;
  return std::min(t, std::min(s.w, s.h) / 2);
}

}  // namespace

int CircleSegments(float radiusPixels) {
  // About one segment for every 4 pixels of circumference, rounded up to a multiple of 4 so that
  // it divides evenly among four corners. Radius 21 gives 33, then 36.
  int n = static_cast<int>(std::ceil(2 * kPi * radiusPixels / 4));
  n = std::clamp(n, 16, 256);
  return (n + 3) / 4 * 4;
}

void AppendShape(const ShapeSpec& spec, Color color, Mesh& out) {
  if (spec.w <= 0 || spec.h <= 0 || color.a <= 0) return;
  if (spec.shape == Shape::Ring) {
    FillBand(out, Contour(spec, 0), Contour(spec, RingThickness(spec)), color, spec.feather);
    return;
  }
  FillConvex(out, Contour(spec, 0), color, spec.feather);
}

void AppendOutline(const ShapeSpec& spec, Color color, float width, Mesh& out) {
  if (spec.w <= 0 || spec.h <= 0 || width <= 0 || color.a <= 0) return;
  FillBand(out, Contour(spec, 0), Contour(spec, width), color, spec.feather);
  // A ring has a second edge around its hole, outlined from within the ring's body: thickness 10
  // and width 3 cover insets 0 to 3 and 7 to 10. The `max` keeps a wide outline from starting
  // outside the shape.
  if (spec.shape == Shape::Ring) {
    float t = RingThickness(spec);
    FillBand(out, Contour(spec, std::max(0.0f, t - width)), Contour(spec, t), color, spec.feather);
  }
}

// Keeps the side where `Dot(n, p) <= d`. Triangles that cross the line are cut, with colours
// interpolated at the cut so that a feathered edge keeps its fade.
Mesh ClipHalfPlane(const Mesh& mesh, Vec2 n, float d) {
  Mesh out;
  out.reserve(mesh.size());
  auto dist = [&](const MeshVertex& v) { return Dot(n, v.pos) - d; };
  auto cut = [&](const MeshVertex& a, const MeshVertex& b) {
    float da = dist(a), db = dist(b);
    // Called only when the ends lie on different sides, so the divisor is not zero. Distances -1
    // and 3 give t = 0.25.
    float t = da / (da - db);
    return MeshVertex{a.pos + (b.pos - a.pos) * t, Lerp(a.color, b.color, t)};
  };
  for (std::size_t i = 0; i + 2 < mesh.size(); i += 3) {
    const MeshVertex* v = &mesh[i];
    // One line cuts a triangle into at most four corners, which the fan below turns into one or
    // two triangles.
    MeshVertex poly[4];
    int count = 0;
    for (int k = 0; k < 3; ++k) {
      const MeshVertex& a = v[k];
      const MeshVertex& b = v[(k + 1) % 3];
      bool ina = dist(a) <= 0, inb = dist(b) <= 0;
      if (ina) poly[count++] = a;
      if (ina != inb) poly[count++] = cut(a, b);
    }
    for (int k = 1; k + 1 < count; ++k) Tri(out, poly[0], poly[k], poly[k + 1]);
  }
  return out;
}

// The filled part is the union of the regions, and a region is the overlap of its half-planes. An
// empty list means nothing is filled.
std::vector<FillRegion> FillRegions(float w, float h, FillMethod method, float amount,
                                    float startAngle, bool clockwise) {
  if (amount <= 0) return {};
  if (amount >= 1) return {FillRegion{}};
  switch (method) {
    case FillMethod::Horizontal:
      // Amount 0.25 of width 200 keeps x up to 50.
      return {FillRegion{{{{1, 0}, amount * w}}}};
    case FillMethod::Vertical:
      return {FillRegion{{{{0, 1}, amount * h}}}};
    case FillMethod::Radial360:
      break;
  }
  // The swept sector, in pieces of at most a quarter turn, each the intersection of two
  // half-planes through the centre.
  Vec2 c{w / 2, h / 2};
  // Amount 0.4 sweeps 144 degrees, made of one piece of 90 and one of 54. Two half-planes can't
  // describe a sector of more than half a turn, hence the pieces.
  float sweep = amount * 2 * kPi;
  float dir = clockwise ? -1.0f : 1.0f;
  float a = startAngle * kPi / 180;
  std::vector<FillRegion> out;
  while (sweep > 0) {
    float step = std::min(sweep, kPi / 2);
    float b = a + dir * step;
    // A clockwise sweep steps to smaller angles, so the ends are swapped to keep `lo` to `hi`
    // counter-clockwise.
    float lo = clockwise ? b : a, hi = clockwise ? a : b;  // sector from lo to hi, ccw
    // Left of the ray at lo: -sin(lo) x + cos(lo) y >= 0  <=>  sin(lo) x - cos(lo) y <= 0.
    Vec2 nLo{std::sin(lo), -std::cos(lo)};
    // The matching test for the right of the ray at `hi`. From 0 to 90 degrees the two normals
    // keep y above and x right of the centre, the upper right quarter.
    Vec2 nHi{-std::sin(hi), std::cos(hi)};
    out.push_back({{{nLo, Dot(nLo, c)}, {nHi, Dot(nHi, c)}}});
    sweep -= step;
    a = b;
  }
  return out;
}

Mesh ClipToFill(const Mesh& mesh, float w, float h, FillMethod method, float amount,
                float startAngle, bool clockwise) {
  Mesh out;
  for (const FillRegion& region : FillRegions(w, h, method, amount, startAngle, clockwise)) {
    // Each region starts from the whole mesh. Cutting one shared copy would leave the overlap of
    // the regions instead of their union.
    Mesh piece = mesh;
    for (const HalfPlane& hp : region.planes) piece = ClipHalfPlane(piece, hp.n, hp.d);
    out.insert(out.end(), piece.begin(), piece.end());
  }
  return out;
}

// Cuts by the same rule as `ClipHalfPlane` but returns one outline. A convex counter-clockwise
// polygon stays so, as `FillConvexSlices` needs.
std::vector<Vec2> ClipPolygon(const std::vector<Vec2>& poly, Vec2 n, float d) {
  std::vector<Vec2> out;
  std::size_t count = poly.size();
  for (std::size_t i = 0; i < count; ++i) {
    Vec2 a = poly[i], b = poly[(i + 1) % count];
    float da = Dot(n, a) - d, db = Dot(n, b) - d;
    if (da <= 0) out.push_back(a);
    if ((da <= 0) != (db <= 0)) out.push_back(a + (b - a) * (da / (da - db)));
  }
  return out;
}

void AppendShapeParts(const ShapeSpec& spec, Color color, ShapeParts& out) {
  if (spec.w <= 0 || spec.h <= 0 || color.a <= 0) return;
  // A ring has a hole and so no convex interior. All of it goes into `edges` as triangles.
  if (spec.shape == Shape::Ring) {
    AppendShape(spec, color, out.edges);
    return;
  }
  std::vector<Vec2> edge = Contour(spec, 0);
  std::vector<Vec2> inner = Offset(edge, -spec.feather / 2);
  // Must run before the move below, which empties `inner`.
  Band(out.edges, inner, color, Offset(edge, spec.feather / 2), WithAlpha(color, 0));
  out.interiors.push_back(std::move(inner));
}

void ClipPartsToFill(ShapeParts& parts, float w, float h, FillMethod method, float amount,
                     float startAngle, bool clockwise) {
  // A full fill leaves the parts untouched. At zero or less there are no regions, so both the
  // interiors and the edges end up empty.
  if (amount >= 1) return;
  std::vector<FillRegion> regions = FillRegions(w, h, method, amount, startAngle, clockwise);
  std::vector<std::vector<Vec2>> interiors;
  for (const FillRegion& region : regions)
    for (const auto& poly : parts.interiors) {
      std::vector<Vec2> piece = poly;
      for (const HalfPlane& hp : region.planes) piece = ClipPolygon(piece, hp.n, hp.d);
      // Fewer than three points enclose no area. A radial fill can turn one interior into several
      // pieces, one for each region it meets.
      if (piece.size() >= 3) interiors.push_back(std::move(piece));
    }
  parts.interiors = std::move(interiors);
  parts.edges = ClipToFill(parts.edges, w, h, method, amount, startAngle, clockwise);
}

// Turns the interiors into triangles only now, after any clipping, so the cuts work on a few
// outlines rather than on many slices.
void SliceInteriors(const ShapeParts& parts, Color color, Mesh& out) {
  for (const auto& poly : parts.interiors) FillConvexSlices(out, poly, color);
}

}  // namespace keldrim
