#pragma once
// A paint device that draws into an array of pixels, for testing the painter without a
// renderer: rectangles and triangles (flat, in their first vertex's colour, by pixel
// centres) blended over what is there, text copies as boxes in the text's colour. It keeps
// how often each pixel was written and what was called.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/paint_device.h"
#include "platform/draw/rasteriser.h"
#include "platform/draw/text_backend.h"

namespace keldrim::test {

class GridDevice final : public PaintDevice {
 public:
  GridDevice(int w, int h)
      : w_(w),
        h_(h),
        pixels_(static_cast<std::size_t>(w) * h),
        writes_(static_cast<std::size_t>(w) * h) {}

  using Pixel = std::array<std::uint8_t, 3>;

  void ClearAll() override {
    clip_.reset();
    blending_ = false;
    std::fill(pixels_.begin(), pixels_.end(), Pixel{0, 0, 0});
    ++calls;
  }
  void SetClip(const PixelRect* clip) override {
    if (clip)
      clip_ = *clip;
    else
      clip_.reset();
  }
  void SetBlending(bool on) override { blending_ = on; }
  void FillRects(Rgba8 color, bool opaque, const PixelRect* rects, int count) override {
    ++calls;
    for (int i = 0; i < count; ++i) {
      const PixelRect& r = rects[i];
      for (int y = r.y; y < r.y + r.h; ++y)
        for (int x = r.x; x < r.x + r.w; ++x) Put(x, y, color, !opaque && blending_);
    }
  }
  void FillTriangles(const MeshPoint* v, int count) override {
    ++calls;
    triangles.assign(v, v + count);
    for (int i = 0; i + 2 < count; i += 3) {
      const PixelPoint a = v[i].position, b = v[i + 1].position, c = v[i + 2].position;
      const float area = Edge(a, b, c);
      if (area == 0) continue;
      const int x0 = static_cast<int>(std::floor(std::min({a.x, b.x, c.x})));
      const int x1 = static_cast<int>(std::ceil(std::max({a.x, b.x, c.x})));
      const int y0 = static_cast<int>(std::floor(std::min({a.y, b.y, c.y})));
      const int y1 = static_cast<int>(std::ceil(std::max({a.y, b.y, c.y})));
      for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
          const PixelPoint p{x + 0.5f, y + 0.5f};
          const float e0 = Edge(b, c, p) / area, e1 = Edge(c, a, p) / area,
                      e2 = Edge(a, b, p) / area;
          if (e0 >= 0 && e1 >= 0 && e2 >= 0) Put(x, y, v[i].color, blending_);
        }
    }
  }
  void CopyText(const TextOp& op) override {
    ++calls;
    texts.push_back(op.text);
    const Rgba8 c = ToRgba8(op.color);
    if (op.upright) {
      FillRects(c, false, &op.dst, 1);
    } else {
      const PixelRect box{static_cast<int>(std::lround(op.fdst.x)),
                          static_cast<int>(std::lround(op.fdst.y)), static_cast<int>(op.fdst.w),
                          static_cast<int>(op.fdst.h)};
      FillRects(c, false, &box, 1);
    }
    --calls;  // the fill above counted it
  }

  const std::vector<Pixel>& Pixels() const { return pixels_; }
  int Writes(int x, int y) const { return writes_[Index(x, y)]; }
  void ForgetWrites() { std::fill(writes_.begin(), writes_.end(), 0); }

  int calls = 0;                     // clears, fills and copies
  std::vector<MeshPoint> triangles;  // the last FillTriangles' vertices
  std::vector<std::string> texts;    // the texts copied, in order

 private:
  static float Edge(PixelPoint a, PixelPoint b, PixelPoint p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  }
  std::size_t Index(int x, int y) const { return static_cast<std::size_t>(y) * w_ + x; }
  void Put(int x, int y, Rgba8 c, bool blend) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    if (clip_ &&
        (x < clip_->x || y < clip_->y || x >= clip_->x + clip_->w || y >= clip_->y + clip_->h))
      return;
    Pixel& p = pixels_[Index(x, y)];
    const std::uint8_t src[3] = {c.r, c.g, c.b};
    for (int k = 0; k < 3; ++k)
      p[k] = blend ? static_cast<std::uint8_t>((src[k] * c.a + p[k] * (255 - c.a) + 127) / 255)
                   : src[k];
    ++writes_[Index(x, y)];
  }

  int w_, h_;
  std::optional<PixelRect> clip_;
  bool blending_ = true;
  std::vector<Pixel> pixels_;
  std::vector<int> writes_;
};

// Every byte of text half its pixel size wide; the line as high as the size.
class HalfWidthFonts final : public FontMetrics, public TextTextures {
 public:
  int Measure(FontFace, int px, std::string_view text) override {
    return static_cast<int>(text.size()) * px / 2;
  }
  int CaretX(FontFace, int px, std::string_view, std::size_t caret) override {
    return static_cast<int>(caret) * px / 2;
  }
  int Ascent(FontFace, int px) override { return px * 4 / 5; }
  int Height(FontFace, int px) override { return px; }
  TextImage Image(std::string_view text, FontFace face, int px, Color) override {
    ++images;
    if (text.empty() || text == unrenderable) return {};
    return {true, Measure(face, px, text), px};
  }

  std::string unrenderable = "\x01";  // text that has no texture
  int images = 0;
};

}  // namespace keldrim::test
