#pragma once
// Puts kept element drawings together into the output. The software renderer's output
// keeps its pixels between presents, so it is the kept frame: a paint that need not be
// full redraws there only the regions where a drawing appeared, went or changed, with
// every drawing that reaches into them, in order. Each region starts from an opaque
// backdrop, so what the output held there before (a night tint, an ad) does not show
// through and the pixels come out as a full draw's. Drawings wholly under an opaque area
// drawn later are left out.
#include <SDL_rect.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/draw/canvas_view.h"
#include "platform/sdl/paint_list.h"

struct SDL_Renderer;

namespace keldrim {

// One element's drawing as the painter keeps it.
struct Drawing {
  PaintList list;
  std::uint64_t recordedAt = 0;  // the scene's change count when it was recorded
  bool present = false;          // in the frame as last painted
  bool watched = false;          // its drawing reads another element
  bool clipped = false;          // an ancestor clips it to `clip`
  SDL_Rect clip{};
};

class Compositor {
 public:
  Compositor(SDL_Renderer* renderer, TextCache& texts) : renderer_(renderer), texts_(texts) {}
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Forgets the kept frame (render targets lost): the next paint is full.
  void Reset() { outputInSync_ = false; }
  // The output lost its pixels (window exposed, an ad gone): the next paint is full.
  void OutputLost() { outputInSync_ = false; }

  // Draws `order` (bottom first) over `background`: every pixel when `full` or when the
  // output does not hold the last paint, else only inside `dirty`.
  void Compose(const CanvasView& view, const std::vector<Drawing*>& order,
               const std::vector<SDL_Rect>& dirty, const Color& background, bool full);
  // The output pixels the last paint replaced.
  const std::vector<SDL_Rect>& Replaced() const { return replaced_; }

 private:
  void PaintRegion(const SDL_Rect& region, const std::vector<Drawing*>& order,
                   const Color& background);

  SDL_Renderer* renderer_;
  TextCache& texts_;
  bool outputInSync_ = false;  // the output holds the last paint's pixels
  int outputW_ = 0, outputH_ = 0;
  std::vector<SDL_Rect> replaced_;
  std::vector<SDL_Rect> later_;
  std::vector<std::pair<std::size_t, SDL_Rect>> covers_;  // opaque areas by drawing index
};

}  // namespace keldrim
