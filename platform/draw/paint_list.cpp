/*
 * Tracks what a recorded drawing touches and hides, and replays it on a PaintDevice without the
 * parts that would not show. Add grows the bounds and picks the cover as ops arrive, ClipTo then
 * cuts both, and DrawList sends what lies in the clip and is not hidden by the rectangles of
 * `later`. The tests lean towards drawing too much: a cover may be smaller than what is really
 * opaque, and bounds larger than what is really touched.
 */
#include "platform/draw/paint_list.h"

#include <algorithm>
#include <cmath>

#include "platform/draw/paint_device.h"

namespace keldrim {

bool IsEmpty(const PixelRect& r) { return r.w <= 0 || r.h <= 0; }

// An empty side is ignored rather than joined; otherwise a default rectangle at 0,0 would stretch
// the result to the origin.
PixelRect Union(const PixelRect& a, const PixelRect& b) {
  if (IsEmpty(a)) return b;
  if (IsEmpty(b)) return a;
  int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect Intersection(const PixelRect& a, const PixelRect& b) {
  int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {x0, y0, x1 - x0, y1 - y0};
}

bool Contains(const PixelRect& outer, const PixelRect& inner) {
  if (IsEmpty(inner)) return true;
  return !IsEmpty(outer) && inner.x >= outer.x && inner.y >= outer.y &&
         inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

// The empty test comes first because two negative sides would multiply to a positive area; the
// product is 64-bit so that large sides do not overflow int.
long long Area(const PixelRect& r) {
  return IsEmpty(r) ? 0 : static_cast<long long>(r.w) * static_cast<long long>(r.h);
}

void PaintList::Clear() {
  ops.clear();
  bounds = {};
  cover = {};
  clipped = false;
  clip = {};
}

// Bounds and cover are cut here only, so an op added afterwards could grow them past the clip
// again.
void PaintList::ClipTo(const PixelRect& rect) {
  clip = clipped ? Intersection(clip, rect) : rect;
  clipped = true;
  bounds = Intersection(bounds, clip);
  cover = Intersection(cover, clip);
}

namespace {

// The largest rectangle inside a run of rectangles stacked row on row (a shape's
// inside as spans): a round shape's spans differ on every row, so its widest one alone
// would cover little.
PixelRect LargestStacked(const std::vector<PixelRect>& rects) {
  PixelRect best{};
  for (std::size_t i = 0; i < rects.size(); ++i) {
    int x0 = rects[i].x, x1 = rects[i].x + rects[i].w;
    for (std::size_t j = i; j < rects.size(); ++j) {
      const PixelRect& r = rects[j];
      // A gap or a step back in y ends the run, since a rectangle across it would claim rows that
      // were not filled.
      if (j > i && r.y != rects[j - 1].y + rects[j - 1].h) break;
      x0 = std::max(x0, r.x);
      x1 = std::min(x1, r.x + r.w);
      if (x1 <= x0) break;
      // Spans x 0..10 on row 0 and 2..12 on row 1 share 2..10, giving 8 x 2 = 16 pixels against 10
      // for either alone.
      PixelRect c{x0, rects[i].y, x1 - x0, r.y + r.h - rects[i].y};
      if (Area(c) > Area(best)) best = c;
    }
  }
  return best;
}

}  // namespace

void PaintList::Add(PaintOp op) {
  if (const auto* s = std::get_if<SpanOp>(&op)) {
    for (const PixelRect& r : s->rects) bounds = Union(bounds, r);
    if (s->opaque) {
      PixelRect c = LargestStacked(s->rects);
      // The larger rectangle replaces the smaller; a union of the two could take in pixels that
      // neither fills.
      if (Area(c) > Area(cover)) cover = c;
    }
  } else if (const auto* m = std::get_if<MeshOp>(&op)) {
    bounds = Union(bounds, m->bounds);
  } else if (const auto* t = std::get_if<TextOp>(&op)) {
    bounds = Union(bounds, t->bounds);
  }
  // Moved last, as the pointers above look into `op`.
  ops.push_back(std::move(op));
}

namespace {

// Looks for one rectangle that holds all of `r`. Two that hide it only together do not count, and
// it is drawn anyway.
bool Covered(const PixelRect& r, const std::vector<PixelRect>& later) {
  for (const PixelRect& c : later)
    if (Contains(c, r)) return true;
  return false;
}

// `r` less every rectangle of `later`, as rectangles appended to `out`.
void Subtract(const PixelRect& r, const std::vector<PixelRect>& later, std::vector<PixelRect>& out,
              std::vector<PixelRect>& scratch) {
  // Entries before `first` are the pieces of earlier rectangles and must stay untouched.
  std::size_t first = out.size();
  out.push_back(r);
  for (const PixelRect& c : later) {
    scratch.clear();
    for (std::size_t i = first; i < out.size(); ++i) {
      const PixelRect& p = out[i];
      PixelRect in = Intersection(p, c);
      if (IsEmpty(in)) {
        scratch.push_back(p);
        continue;
      }
      // Up to four pieces remain: full-width strips above and below, then the sides between them.
      // Cutting {2,3,4,5} from {0,0,10,10} leaves {0,0,10,3}, {0,8,10,2}, {0,3,2,5} and {6,3,4,5},
      // 80 pixels in all. They do not overlap, so a translucent colour is not blended twice.
      if (in.y > p.y) scratch.push_back({p.x, p.y, p.w, in.y - p.y});
      if (in.y + in.h < p.y + p.h)
        scratch.push_back({p.x, in.y + in.h, p.w, p.y + p.h - in.y - in.h});
      if (in.x > p.x) scratch.push_back({p.x, in.y, in.x - p.x, in.h});
      if (in.x + in.w < p.x + p.w)
        scratch.push_back({in.x + in.w, in.y, p.x + p.w - in.x - in.w, in.h});
    }
    out.resize(first);
    out.insert(out.end(), scratch.begin(), scratch.end());
    if (out.size() == first) return;
  }
}

}  // namespace

// Expects the device's clip to be `regionClip` already: it is set here only for a clipped list,
// and put back at the end.
void DrawList(PaintDevice& device, const PaintList& list, const PixelRect& regionClip,
              const std::vector<PixelRect>& later) {
  static std::vector<PixelRect> pieces, scratch;  // drawing is single-threaded
  static std::vector<MeshPoint> kept;
  PixelRect clip = regionClip;
  if (list.clipped) {
    clip = Intersection(regionClip, list.clip);
    if (IsEmpty(clip)) return;
    device.SetClip(&clip);
  }
  for (const PaintOp& op : list.ops) {
    if (const auto* s = std::get_if<SpanOp>(&op)) {
      pieces.clear();
      for (const PixelRect& r : s->rects) {
        PixelRect v = Intersection(r, clip);
        if (!IsEmpty(v)) Subtract(v, later, pieces, scratch);
      }
      if (pieces.empty()) continue;
      device.FillRects(s->color, s->opaque, pieces.data(), static_cast<int>(pieces.size()));
    } else if (const auto* m = std::get_if<MeshOp>(&op)) {
      PixelRect v = Intersection(m->bounds, clip);
      if (IsEmpty(v) || Covered(v, later)) continue;
      // With the whole mesh in view and nothing above it, the kept vertices go out as they are,
      // without a copy.
      if (Contains(clip, m->bounds) && later.empty()) {
        device.FillTriangles(m->vertices.data(), static_cast<int>(m->vertices.size()));
        continue;
      }
      // Triangles that would touch no pixel in view cost the renderer as much as any, so
      // they are left out; the rest keep their order.
      kept.clear();
      for (std::size_t i = 0; i + 2 < m->vertices.size(); i += 3) {
        const MeshPoint* t = &m->vertices[i];
        // Rasteriser::DrawMesh puts an empty triangle at x = -64 between its two passes, to keep
        // neighbours that share an edge apart. The view test would drop it.
        if (t[0].position.x < -32) {  // the separator stays
          kept.insert(kept.end(), t, t + 3);
          continue;
        }
        float x0 = std::min({t[0].position.x, t[1].position.x, t[2].position.x});
        float y0 = std::min({t[0].position.y, t[1].position.y, t[2].position.y});
        float x1 = std::max({t[0].position.x, t[1].position.x, t[2].position.x});
        float y1 = std::max({t[0].position.y, t[1].position.y, t[2].position.y});
        // A spare pixel on each side, as in PixelBounds, so rounding cannot drop a triangle that
        // still touches the view.
        int ix0 = static_cast<int>(std::floor(x0)) - 1, iy0 = static_cast<int>(std::floor(y0)) - 1;
        int ix1 = static_cast<int>(std::ceil(x1)) + 1, iy1 = static_cast<int>(std::ceil(y1)) + 1;
        PixelRect in = Intersection({ix0, iy0, ix1 - ix0, iy1 - iy0}, clip);
        if (IsEmpty(in) || Covered(in, later)) continue;
        kept.insert(kept.end(), t, t + 3);
      }
      if (!kept.empty()) device.FillTriangles(kept.data(), static_cast<int>(kept.size()));
    } else if (const auto* t = std::get_if<TextOp>(&op)) {
      PixelRect v = Intersection(t->bounds, clip);
      if (IsEmpty(v) || Covered(v, later)) continue;
      // Text is sent whole even when partly hidden; the device's clip cuts it at the edges.
      device.CopyText(*t);
    }
  }
  if (list.clipped) device.SetClip(&regionClip);
}

// The results can still overlap: a wide and a tall thin rectangle that cross stay apart, because
// their union would add too much.
std::vector<PixelRect> MergeRects(std::vector<PixelRect> rects) {
  rects.erase(
      std::remove_if(rects.begin(), rects.end(), [](const PixelRect& r) { return IsEmpty(r); }),
      rects.end());
  bool merged = true;
  // Starts over after each join, since the grown rectangle may now be close to one it was too far
  // from before.
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < rects.size() && !merged; ++i)
      for (std::size_t j = i + 1; j < rects.size(); ++j) {
        // Two 100 x 100 squares 10 pixels apart have a union of 21000, under the limit of 20000 *
        // 5 / 4 + 4096 = 29096, and are joined; 300 apart it is 50000, and they are not.
        PixelRect u = Union(rects[i], rects[j]);
        // Joining costs the pixels the union adds; a region costs a pass over the items.
        if (Area(u) <= (Area(rects[i]) + Area(rects[j])) * 5 / 4 + 4096) {
          rects[i] = u;
          rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
          break;
        }
      }
  }
  // Past 16 regions, one rectangle around them all replaces the list, which bounds the number of
  // passes.
  if (rects.size() > 16) {
    PixelRect all{};
    for (const PixelRect& r : rects) all = Union(all, r);
    rects.assign(1, all);
  }
  return rects;
}

}  // namespace keldrim
