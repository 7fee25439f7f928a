#pragma once
// Paint lists drawn with an SDL renderer, text from the texture cache. The paint list's
// plain types share SDL's layouts, so rectangles and vertices go to the renderer as they
// are kept.
#include <SDL_rect.h>

#include <vector>

#include "platform/draw/paint_device.h"
#include "platform/sdl/text_cache.h"

struct SDL_Renderer;

namespace keldrim {

class SdlPaintDevice final : public PaintDevice {
 public:
  SdlPaintDevice(SDL_Renderer* renderer, TextCache& texts) : renderer_(renderer), texts_(texts) {}

  void ClearAll() override;
  void SetClip(const PixelRect* clip) override;
  void SetBlending(bool on) override;
  void FillRects(Rgba8 color, bool opaque, const PixelRect* rects, int count) override;
  void FillTriangles(const MeshPoint* vertices, int count) override;
  void CopyText(const TextOp& op) override;

 private:
  SDL_Renderer* renderer_;
  TextCache& texts_;
};

inline SDL_Rect ToSdlRect(const PixelRect& r) { return {r.x, r.y, r.w, r.h}; }
// `rects` as SDL rectangles into `out` (its storage kept).
void ToSdlRects(const std::vector<PixelRect>& rects, std::vector<SDL_Rect>& out);

}  // namespace keldrim
