#include "platform/draw/rasteriser.h"
#include "platform/elements/image.h"

#include <algorithm>
#include <cmath>

namespace keldrim {

std::uint8_t Channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

Rgba8 ToRgba8(Color c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

Color Tinted(Color c, Color t) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a * t.a}; }

PixelRect PixelBounds(float x0, float y0, float x1, float y1) {
  int ix0 = static_cast<int>(std::floor(x0)) - 1, iy0 = static_cast<int>(std::floor(y0)) - 1;
  int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
  return {ix0, iy0, ix1 - ix0, iy1 - iy0};
}

PixelRect PixelBox(const CanvasView& view, const PaintFrame& f, float w, float h) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  for (Vec2 local : {Vec2{0, 0}, Vec2{w, 0}, Vec2{w, h}, Vec2{0, h}}) {
    Vec2 p = view.CanvasToPixel(f.ToCanvas(local));
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  int ix0 = static_cast<int>(std::lround(x0)), iy0 = static_cast<int>(std::lround(y0));
  return {ix0, iy0, static_cast<int>(std::lround(x1)) - ix0,
          static_cast<int>(std::lround(y1)) - iy0};
}

void Rasteriser::DrawMesh(const PaintFrame& f, const Mesh& mesh, Vec2 offset) {
  if (mesh.empty()) return;
  // SDL's software renderer takes two consecutive single-coloured triangles that share an
  // edge for a rectangle when they line up with the axes, and then fills their bounding
  // box, which is wrong for some (the halves of a square turned by 45 degrees). Drawing
  // every other triangle first, then an empty one far off, then the rest, leaves no two
  // neighbours sharing an edge.
  std::size_t triangles = mesh.size() / 3;
  MeshOp op;
  op.vertices.resize((triangles + 1) * 3);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  auto put = [&](std::size_t slot, const MeshVertex& m) {
    Vec2 p = view_->CanvasToPixel(f.ToCanvas(m.pos + offset));
    op.vertices[slot] = {{p.x, p.y}, ToRgba8(m.color)};
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  };
  std::size_t slot = 0;
  for (int parity = 0; parity < 2; ++parity) {
    for (std::size_t t = parity; t < triangles; t += 2)
      for (int k = 0; k < 3; ++k) put(slot++, mesh[t * 3 + k]);
    if (parity == 0)
      for (int k = 0; k < 3; ++k) op.vertices[slot++] = {{-64.0f - k, -64.0f}, {0, 0, 0, 0}};
  }
  op.vertices.resize(slot);
  op.bounds = PixelBounds(x0, y0, x1, y1);
  list_->Add(std::move(op));
}

void Rasteriser::FillSpans(const PaintFrame& f, const std::vector<std::vector<Vec2>>& polys,
                           Color color, Vec2 offset) {
  spans_.clear();
  int outH = view_->OutputHeight();
  for (const auto& poly : polys) {
    pixels_.clear();
    float minY = 1e30f, maxY = -1e30f;
    for (Vec2 p : poly) {
      Vec2 q = view_->CanvasToPixel(f.ToCanvas(p + offset));
      pixels_.push_back(q);
      minY = std::min(minY, q.y);
      maxY = std::max(maxY, q.y);
    }
    // Rows whose pixel centres lie inside; each row's span from the edges crossing it.
    int row0 = std::max(0, static_cast<int>(std::ceil(minY - 0.5f)));
    int row1 = std::min(outH - 1, static_cast<int>(std::floor(maxY - 0.5f)));
    if (row1 < row0) continue;
    std::size_t rows = static_cast<std::size_t>(row1 - row0 + 1);
    left_.assign(rows, 1e30f);
    right_.assign(rows, -1e30f);
    for (std::size_t i = 0; i < pixels_.size(); ++i) {
      Vec2 a = pixels_[i], b = pixels_[(i + 1) % pixels_.size()];
      if (a.y == b.y) continue;
      if (a.y > b.y) std::swap(a, b);
      int j0 = std::max(row0, static_cast<int>(std::ceil(a.y - 0.5f)));
      int j1 = std::min(row1, static_cast<int>(std::floor(b.y - 0.5f)));
      float slope = (b.x - a.x) / (b.y - a.y);
      for (int j = j0; j <= j1; ++j) {
        float x = a.x + (j + 0.5f - a.y) * slope;
        std::size_t k = static_cast<std::size_t>(j - row0);
        left_[k] = std::min(left_[k], x);
        right_[k] = std::max(right_[k], x);
      }
    }
    for (std::size_t k = 0; k < rows; ++k) {
      if (left_[k] > right_[k]) continue;
      int x0 = static_cast<int>(std::ceil(left_[k] - 0.5f));
      int x1 = static_cast<int>(std::floor(right_[k] - 0.5f));
      if (x1 < x0) continue;
      int y = row0 + static_cast<int>(k);
      if (!spans_.empty()) {
        PixelRect& last = spans_.back();
        if (last.x == x0 && last.w == x1 - x0 + 1 && last.y + last.h == y) {
          ++last.h;  // rows alike stack into one rectangle
          continue;
        }
      }
      spans_.push_back({x0, y, x1 - x0 + 1, 1});
    }
  }
  if (spans_.empty()) return;
  SpanOp op;
  op.color = ToRgba8(color);
  op.opaque = color.a >= 1;
  op.rects = spans_;
  list_->Add(std::move(op));
}

ShapeSpec Rasteriser::Spec(Shape shape, float w, float h, float radius, float thickness) const {
  ShapeSpec s;
  s.shape = shape;
  s.w = w;
  s.h = h;
  s.cornerRadius = radius;
  s.ringThickness = thickness;
  float scale = view_->Scale();
  s.feather = 1 / scale;
  float r = shape == Shape::RoundedRect ? std::min(radius, std::min(w, h) / 2) : std::max(w, h) / 2;
  s.segments = CircleSegments(r * scale);
  return s;
}

void Rasteriser::DrawParts(const PaintFrame& f, ShapeParts& parts, Color color, Mesh* extra,
                           Vec2 offset) {
  // The insides of upright shapes are rectangles per row of pixels, which a software
  // renderer fills several times faster than triangles (opaque ones without blending);
  // the soft edges stay triangles around them. Rows take the pixels whose centres are
  // inside, as the triangles do, so the two meet without overlap.
  if (f.degrees == 0) {
    FillSpans(f, parts.interiors, color, offset);
  } else {
    SliceInteriors(parts, color, parts.edges);
  }
  DrawMesh(f, parts.edges, offset);
  // Drawn apart: DrawMesh reorders triangles, which must not mix layers that overlap.
  if (extra) DrawMesh(f, *extra, offset);
}

void Rasteriser::FillShape(const PaintFrame& f, const ShapeSpec& spec, Color color, Vec2 offset) {
  ShapeParts parts;
  AppendShapeParts(spec, color, parts);
  DrawParts(f, parts, color, nullptr, offset);
}

}  // namespace keldrim
