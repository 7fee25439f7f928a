#include "platform/sdl/compositor.h"

#include <SDL.h>

#include <cmath>

#include "platform/sdl/rasteriser.h"
#include "platform/sdl/render_target.h"

namespace keldrim {

Compositor::~Compositor() {
  if (frame_) SDL_DestroyTexture(frame_);
}

void Compositor::Reset() {
  frameValid_ = false;
  outputInSync_ = false;
  if (frame_) SDL_DestroyTexture(frame_);
  frame_ = nullptr;
  frameW_ = frameH_ = 0;
}

bool Compositor::EnsureFrameTexture(const CanvasView& view) {
  int w = view.OutputWidth(), h = view.OutputHeight();
  if (frame_ && frameW_ == w && frameH_ == h) return true;
  if (frame_) SDL_DestroyTexture(frame_);
  frameValid_ = false;
  frameW_ = w;
  frameH_ = h;
  frame_ = CreateTargetTexture(renderer_, w, h);
  return frame_ != nullptr;
}

void Compositor::Compose(const CanvasView& view, const std::vector<Drawing*>& order,
                         const std::vector<SDL_Rect>& dirty, const Color& background, bool full) {
  bool kept = EnsureFrameTexture(view);
  if (!kept || !frameValid_) full = true;
  Vec2 topLeft = view.CanvasToPixel({0, view.CanvasHeight()});
  Vec2 bottomRight = view.CanvasToPixel({view.CanvasWidth(), 0});
  SDL_Rect canvas{static_cast<int>(std::lround(topLeft.x)),
                  static_cast<int>(std::lround(topLeft.y)),
                  static_cast<int>(std::lround(bottomRight.x - topLeft.x)),
                  static_cast<int>(std::lround(bottomRight.y - topLeft.y))};
  if (kept) SDL_SetRenderTarget(renderer_, frame_);
  if (full) {
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    PaintRegion(canvas, order, background);
  } else {
    regions_.clear();
    for (const SDL_Rect& r : MergeRects(dirty)) {
      SDL_Rect region = Intersection(r, canvas);
      if (IsEmpty(region)) continue;
      PaintRegion(region, order, background);
      regions_.push_back(region);
    }
  }
  SDL_RenderSetClipRect(renderer_, nullptr);
  if (kept) {
    SDL_SetRenderTarget(renderer_, nullptr);
    // The software renderer keeps the output's pixels between presents, so only what was
    // drawn again needs copying once the whole frame went there.
    const bool whole = full || !outputInSync_;
    if (whole) {
      SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    } else {
      for (const SDL_Rect& r : regions_) SDL_RenderCopy(renderer_, frame_, &r, &r);
    }
    replaced_ = whole ? std::vector<SDL_Rect>{{0, 0, frameW_, frameH_}} : regions_;
    frameValid_ = true;
    outputInSync_ = true;
  } else {
    replaced_ = {{0, 0, view.OutputWidth(), view.OutputHeight()}};
  }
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
