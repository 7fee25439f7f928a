#pragma once
// An element's drawing as a list of renderer calls in output pixels, kept between frames
// so that an element that did not change is drawn again without being laid out or
// tessellated again, and known to touch only its bounds. A PaintDevice (paint_device.h)
// carries the ops out.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/elements/label.h"

namespace keldrim {

// Whole output pixels; empty when w or h <= 0.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Output pixels in floats, for a copy turned about its centre.
struct FloatRect {
  float x = 0, y = 0, w = 0, h = 0;
};

struct PixelPoint {
  float x = 0, y = 0;
};

// A colour as the output stores it, 0..255 a channel, alpha not premultiplied.
struct Rgba8 {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
};

// Rectangles of one colour; opaque ones are written without blending.
struct SpanOp {
  Rgba8 color{};
  bool opaque = false;
  std::vector<PixelRect> rects;
};

// A coloured vertex without the texture coordinates a mesh never uses, so a kept mesh
// takes 12 bytes a vertex instead of 20.
struct MeshPoint {
  PixelPoint position;
  Rgba8 color;
};

// Triangles with their colours, in drawing order.
struct MeshOp {
  std::vector<MeshPoint> vertices;
  PixelRect bounds{};  // pixels the triangles can touch
};

// A text texture copied to the output; looked up in the cache when drawn.
struct TextOp {
  std::string text;
  FontFace face = FontFace::Sans;
  int pixelSize = 0;
  Color color;
  PixelRect src{};
  bool upright = true;
  PixelRect dst{};   // upright: whole pixels
  FloatRect fdst{};  // turned: about its centre by `angle` degrees clockwise
  double angle = 0;
  PixelRect bounds{};  // pixels the copy can touch
};

using PaintOp = std::variant<SpanOp, MeshOp, TextOp>;

struct PaintList {
  std::vector<PaintOp> ops;
  PixelRect bounds{};  // every pixel the ops can touch (empty: none)
  PixelRect cover{};   // pixels the ops set to an opaque colour whatever lay below
  bool clipped = false;
  PixelRect clip{};  // when clipped, the ops draw only inside it

  void Clear();
  void Add(PaintOp op);
  // Limits the drawing to `rect` (and any clip set before): call after the last Add.
  void ClipTo(const PixelRect& rect);
};

// Rectangle helpers; an empty rectangle has w or h <= 0.
bool IsEmpty(const PixelRect& r);
PixelRect Union(const PixelRect& a, const PixelRect& b);
PixelRect Intersection(const PixelRect& a, const PixelRect& b);
bool Contains(const PixelRect& outer, const PixelRect& inner);  // an empty inner is contained
long long Area(const PixelRect& r);

class PaintDevice;

// Draws the list's ops that reach inside `clip` (the device's clip rectangle), leaving out
// what lies wholly under `later`: opaque rectangles drawn after this list.
void DrawList(PaintDevice& device, const PaintList& list, const PixelRect& clip,
              const std::vector<PixelRect>& later);

// Merges overlapping or close rectangles, so that few clip regions cover them all.
std::vector<PixelRect> MergeRects(std::vector<PixelRect> rects);

}  // namespace keldrim
