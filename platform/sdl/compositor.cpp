/*
 * Paints the kept drawings into the output, whole or by region. Compose decides which, limits the
 * regions to the canvas and notes in replaced_ what it touched. PaintRegion then draws bottom
 * first under a clip, handing DrawList the opaque areas that come later. covers_ and later_ are
 * scratch lists refilled as it goes.
 */
#include "platform/sdl/compositor.h"

#include <SDL.h>

#include <cmath>

#include "platform/sdl/rasteriser.h"

namespace keldrim {

void Compositor::Compose(const CanvasView& view, const std::vector<Drawing*>& order,
                         const std::vector<SDL_Rect>& dirty, const Color& background, bool full) {
  const int w = view.OutputWidth(), h = view.OutputHeight();
  // After a resize the kept pixels no longer fit the view, so `dirty` alone would not do.
  if (!outputInSync_ || w != outputW_ || h != outputH_) full = true;
  Vec2 topLeft = view.CanvasToPixel({0, view.CanvasHeight()});
  Vec2 bottomRight = view.CanvasToPixel({view.CanvasWidth(), 0});
  SDL_Rect canvas{static_cast<int>(std::lround(topLeft.x)),
                  static_cast<int>(std::lround(topLeft.y)),
                  static_cast<int>(std::lround(bottomRight.x - topLeft.x)),
                  static_cast<int>(std::lround(bottomRight.y - topLeft.y))};
  replaced_.clear();
  if (full) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // The black stays visible only outside the canvas, which is why the whole output counts as
    // replaced.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    PaintRegion(canvas, order, background);
    replaced_.push_back({0, 0, w, h});
  } else {
    for (const SDL_Rect& r : MergeRects(dirty)) {
      SDL_Rect region = Intersection(r, canvas);
      if (IsEmpty(region)) continue;
      PaintRegion(region, order, background);
      replaced_.push_back(region);
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  outputInSync_ = true;
  outputW_ = w;
  outputH_ = h;
}

void Compositor::PaintRegion(const SDL_Rect& region, const std::vector<Drawing*>& order,
                             const Color& background) {
  SDL_RenderSetClipRect(renderer_, &region);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
  // The opaque areas in the region, by drawing order: what lies wholly under one drawn
  // later is never seen.
  covers_.clear();
  later_.clear();
  for (std::size_t i = 0; i < order.size(); ++i) {
    SDL_Rect c = Intersection(order[i]->list.cover, region);
    if (IsEmpty(c)) continue;
    covers_.push_back({i, c});
    later_.push_back(c);
  }
  // The backdrop, where no opaque area comes over it.
  PaintList backdrop;
  backdrop.Add(SpanOp{
      {Channel(background.r), Channel(background.g), Channel(background.b), 255}, true, {region}});
  DrawList(renderer_, texts_, backdrop, region, later_);
  // covers_ is in ascending drawing order, so one forward index is enough. It skips entries up to
  // and including i, so a drawing is never hidden by its own cover: with covers at 1 and 4,
  // drawing 1 is tested against 4 only.
  std::size_t nextCover = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    while (nextCover < covers_.size() && covers_[nextCover].first <= i) ++nextCover;
    const PaintList& list = order[i]->list;
    SDL_Rect shown = Intersection(list.bounds, region);
    if (IsEmpty(shown)) continue;
    later_.clear();
    bool hidden = false;
    for (std::size_t k = nextCover; k < covers_.size(); ++k) {
      const SDL_Rect& c = covers_[k].second;
      SDL_Rect over = Intersection(c, shown);
      if (IsEmpty(over)) continue;
      // Only a single cover holding all of the shown part hides a drawing; several that do so
      // together are passed on in later_.
      if (Contains(c, shown)) {
        hidden = true;
        break;
      }
      later_.push_back(over);
    }
    if (hidden) continue;
    DrawList(renderer_, texts_, list, region, later_);
  }
}

}  // namespace keldrim
