/*
 * Reads the drawn output back, turns each pixel into a red level and copies it onto the same
 * place. Apply works rectangle by rectangle: cut to the output, read into pixels_, look the
 * brightness up in red_, upload to scratch_ and copy. The rectangles must not overlap, as a shared
 * pixel would be read back already red and tinted twice.
 */
#include "platform/sdl/night_tint.h"

#include <SDL.h>

#include <algorithm>

#include "platform/services/log.h"

namespace keldrim {

NightTint::NightTint(SDL_Renderer* renderer) : renderer_(renderer) {
  for (int v = 0; v < 256; ++v) red_[v] = NightRed(v);
}

NightTint::~NightTint() {
  if (scratch_) SDL_DestroyTexture(scratch_);
}

bool NightTint::EnsureScratch(int w, int h) {
  if (scratch_ && scratchW_ >= w && scratchH_ >= h) return true;
  if (scratch_) SDL_DestroyTexture(scratch_);
  // Neither side shrinks here, and Apply asks for the whole output's size, so rectangles of
  // differing sizes share one texture.
  scratchW_ = std::max(w, scratchW_);
  scratchH_ = std::max(h, scratchH_);
  scratch_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               scratchW_, scratchH_);
  if (!scratch_) {
    Log::Warning(std::string("night panel: no scratch texture (") + SDL_GetError() +
                 "); drawn untinted");
    scratchW_ = scratchH_ = 0;
    return false;
  }
  SDL_SetTextureBlendMode(scratch_, SDL_BLENDMODE_NONE);
  return true;
}

void NightTint::Apply(const std::vector<SDL_Rect>& rects) {
  int ow = 0, oh = 0;
  if (SDL_GetRendererOutputSize(renderer_, &ow, &oh) != 0) return;
  const SDL_Rect output{0, 0, ow, oh};
  for (const SDL_Rect& wanted : rects) {
    SDL_Rect r;
    if (!SDL_IntersectRect(&wanted, &output, &r)) continue;
    if (!EnsureScratch(ow, oh)) return;
    pixels_.resize(static_cast<std::size_t>(r.w) * r.h);
    const int pitch = r.w * 4;
    if (SDL_RenderReadPixels(renderer_, &r, SDL_PIXELFORMAT_ARGB8888, pixels_.data(), pitch) != 0)
      continue;
    for (std::uint32_t& p : pixels_) {
      int v = NightBrightness((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      // Opaque, with the level in the red byte: level 0x40 gives 0xFF400000.
      p = 0xFF000000u | static_cast<std::uint32_t>(red_[v]) << 16;
    }
    SDL_Rect at{r.x, r.y, r.w, r.h};
    if (SDL_UpdateTexture(scratch_, &at, pixels_.data(), pitch) == 0)
      SDL_RenderCopy(renderer_, scratch_, &at, &r);
  }
}

}  // namespace keldrim
