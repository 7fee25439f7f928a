/*
 * Repaints the output from kept drawings, either whole or region by region. Compose picks the
 * regions and records them for Replaced(); PaintRegion clips to one, lays the backdrop and draws
 * bottom to top, skipping what opaque areas cover. The scratch vectors are members, so their
 * storage is reused between regions.
 */
#include "platform/draw/compositor.h"

#include <cmath>

#include "platform/draw/rasteriser.h"

namespace keldrim {

void Compositor::Compose(const CanvasView& view, const std::vector<Drawing*>& order,
                         const std::vector<PixelRect>& dirty, const Color& background, bool full) {
  const int w = view.OutputWidth(), h = view.OutputHeight();
  // A resized output can't be patched: its kept pixels belong to the old layout.
  if (!outputInSync_ || w != outputW_ || h != outputH_) full = true;
  // Canvas y points up, so its top edge is at the full height.
  Vec2 topLeft = view.CanvasToPixel({0, view.CanvasHeight()});
  Vec2 bottomRight = view.CanvasToPixel({view.CanvasWidth(), 0});
  PixelRect canvas{static_cast<int>(std::lround(topLeft.x)),
                   static_cast<int>(std::lround(topLeft.y)),
                   static_cast<int>(std::lround(bottomRight.x - topLeft.x)),
                   static_cast<int>(std::lround(bottomRight.y - topLeft.y))};
  replaced_.clear();
  if (full) {
    device_.ClearAll();
    PaintRegion(canvas, order, background);
    // The whole output, not just the canvas, because ClearAll wiped the bars around it as well.
    replaced_.push_back({0, 0, w, h});
  } else {
    for (const PixelRect& r : MergeRects(dirty)) {
      PixelRect region = Intersection(r, canvas);
      if (IsEmpty(region)) continue;
      PaintRegion(region, order, background);
      replaced_.push_back(region);
    }
  }
  device_.SetClip(nullptr);
  outputInSync_ = true;
  outputW_ = w;
  outputH_ = h;
}

void Compositor::PaintRegion(const PixelRect& region, const std::vector<Drawing*>& order,
                             const Color& background) {
  device_.SetClip(&region);
  device_.SetBlending(true);
  // The opaque areas in the region, by drawing order: what lies wholly under one drawn
  // later is never seen.
  covers_.clear();
  later_.clear();
  for (std::size_t i = 0; i < order.size(); ++i) {
    PixelRect c = Intersection(order[i]->list.cover, region);
    if (IsEmpty(c)) continue;
    // Clipped to the region and added in drawing order; the search below relies on that order.
    covers_.push_back({i, c});
    later_.push_back(c);
  }
  // The backdrop, where no opaque area comes over it.
  PaintList backdrop;
  backdrop.Add(SpanOp{
      {Channel(background.r), Channel(background.g), Channel(background.b), 255}, true, {region}});
  DrawList(device_, backdrop, region, later_);
  // First cover drawn after drawing i. It only moves forward, and passing index i itself keeps a
  // drawing from being hidden by its own opaque area.
  std::size_t nextCover = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    while (nextCover < covers_.size() && covers_[nextCover].first <= i) ++nextCover;
    const PaintList& list = order[i]->list;
    PixelRect shown = Intersection(list.bounds, region);
    if (IsEmpty(shown)) continue;
    later_.clear();
    bool hidden = false;
    for (std::size_t k = nextCover; k < covers_.size(); ++k) {
      const PixelRect& c = covers_[k].second;
      PixelRect over = Intersection(c, shown);
      if (IsEmpty(over)) continue;
      // One cover has to contain the whole visible part. Two that hide it only together don't skip
      // the drawing; they are passed on to DrawList.
      if (Contains(c, shown)) {
        hidden = true;
        break;
      }
      later_.push_back(over);
    }
    if (hidden) continue;
    DrawList(device_, list, region, later_);
  }
}

}  // namespace keldrim
