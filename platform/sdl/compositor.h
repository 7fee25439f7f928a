#pragma once
// Puts kept element drawings together into the output. The frame is kept in a texture
// between paints: a paint that need not be full redraws only the regions where a drawing
// appeared, went or changed, with every drawing that reaches into them, in order, so the
// pixels come out as a full draw's; then only those regions are copied to the output.
// Drawings wholly under an opaque area drawn later are left out.
#include <SDL_rect.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/sdl/canvas_view.h"
#include "platform/sdl/paint_list.h"

struct SDL_Renderer;
struct SDL_Texture;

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
  ~Compositor();
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Forgets the kept frame (render targets lost): the next paint is full.
  void Reset();
  // The output lost its pixels (window exposed): the next paint copies the whole kept frame.
  void OutputLost() { outputInSync_ = false; }

  // Draws `order` (bottom first) over `background`: every pixel when `full` or when no
  // frame is kept yet, else only inside `dirty`.
  void Compose(const CanvasView& view, const std::vector<Drawing*>& order,
               const std::vector<SDL_Rect>& dirty, const Color& background, bool full);
  // The output pixels the last paint replaced.
  const std::vector<SDL_Rect>& Replaced() const { return replaced_; }

 private:
  bool EnsureFrameTexture(const CanvasView& view);
  void PaintRegion(const SDL_Rect& region, const std::vector<Drawing*>& order,
                   const Color& background);

  SDL_Renderer* renderer_;
  TextCache& texts_;
  SDL_Texture* frame_ = nullptr;  // the kept frame; null: drawn straight to the output
  int frameW_ = 0, frameH_ = 0;
  bool frameValid_ = false;
  bool outputInSync_ = false;      // the output holds the kept frame as of the last paint
  std::vector<SDL_Rect> regions_;  // drawn by the last paint that was not full
  std::vector<SDL_Rect> replaced_;
  std::vector<SDL_Rect> later_;
  std::vector<std::pair<std::size_t, SDL_Rect>> covers_;  // opaque areas by drawing index
};

}  // namespace keldrim
