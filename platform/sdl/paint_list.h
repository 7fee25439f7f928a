#pragma once
// An element's drawing as a list of renderer calls in output pixels, kept between frames
// so that an element that did not change is drawn again without being laid out or
// tessellated again, and known to touch only its bounds.
#include <SDL_rect.h>
#include <SDL_render.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/elements/label.h"

namespace keldrim {

class TextCache;

// Rectangles of one colour; opaque ones are written without blending.
struct SpanOp {
  SDL_Color color{};
  bool opaque = false;
  std::vector<SDL_Rect> rects;
};

// A coloured vertex: an SDL_Vertex without the texture coordinates a mesh never uses, so a
// kept mesh takes 12 bytes a vertex instead of 20.
struct MeshPoint {
  SDL_FPoint position;
  SDL_Color color;
};

// Triangles with their colours, in drawing order.
struct MeshOp {
  std::vector<MeshPoint> vertices;
  SDL_Rect bounds{};  // pixels the triangles can touch
};

// A text texture copied to the output; looked up in the cache when drawn.
struct TextOp {
  std::string text;
  FontFace face = FontFace::Sans;
  int pixelSize = 0;
  Color color;
  SDL_Rect src{};
  bool upright = true;
  SDL_Rect dst{};    // upright: whole pixels
  SDL_FRect fdst{};  // turned: about its centre by `angle` degrees clockwise
  double angle = 0;
  SDL_Rect bounds{};  // pixels the copy can touch
};

using PaintOp = std::variant<SpanOp, MeshOp, TextOp>;

struct PaintList {
  std::vector<PaintOp> ops;
  SDL_Rect bounds{};  // every pixel the ops can touch (empty: none)
  SDL_Rect cover{};   // pixels the ops set to an opaque colour whatever lay below
  bool clipped = false;
  SDL_Rect clip{};  // when clipped, the ops draw only inside it

  void Clear();
  void Add(PaintOp op);
  // Limits the drawing to `rect` (and any clip set before): call after the last Add.
  void ClipTo(const SDL_Rect& rect);
};

// Rectangle helpers; an empty rectangle has w or h <= 0.
bool IsEmpty(const SDL_Rect& r);
SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b);
SDL_Rect Intersection(const SDL_Rect& a, const SDL_Rect& b);
bool Contains(const SDL_Rect& outer, const SDL_Rect& inner);  // an empty inner is contained
long long Area(const SDL_Rect& r);

// Draws the list's ops that reach inside `clip` (the renderer's clip rectangle), leaving out
// what lies wholly under `later`: opaque rectangles drawn after this list.
void DrawList(SDL_Renderer* renderer, TextCache& texts, const PaintList& list, const SDL_Rect& clip,
              const std::vector<SDL_Rect>& later);

// Merges overlapping or close rectangles, so that few clip regions cover them all.
std::vector<SDL_Rect> MergeRects(std::vector<SDL_Rect> rects);

}  // namespace keldrim
