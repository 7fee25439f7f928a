#include "platform/sdl/night_tint.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/services/log.h"

namespace keldrim {
namespace {

// Surfaces (the body, keys, panels, screens) lie below kSurfaceTop and stay dim, with
// enough steps between them to keep their shapes; what is drawn to be read (legends,
// text, lit segments and lamps) lies above kTextBottom and comes out near full red. Pure
// red at full level is still dim light (a fifth of white's luminance), and the step
// between the two keeps text at a contrast ratio of 4.5 or more on any surface.
constexpr int kSurfaceTop = 92;
constexpr int kTextBottom = 104;
constexpr double kSurfaceRed = 36;  // at kSurfaceTop
constexpr double kTextRed = 245;    // at kTextBottom

// Mostly the strongest channel, a little of the luma: pure blue and green stay readable,
// and parts that differ only in hue keep some difference.
int Brightness(int r, int g, int b) {
  int strongest = std::max({r, g, b});
  int luma = (r * 77 + g * 150 + b * 29) >> 8;
  return (strongest * 3 + luma) / 4;
}

std::uint8_t RedFor(int brightness) {
  const double b = brightness;
  double red;
  if (b <= kSurfaceTop)
    red = kSurfaceRed * b / kSurfaceTop;
  else if (b < kTextBottom)
    red = kSurfaceRed + (kTextRed - kSurfaceRed) * (b - kSurfaceTop) / (kTextBottom - kSurfaceTop);
  else
    red = kTextRed + (255 - kTextRed) * (b - kTextBottom) / (255 - kTextBottom);
  return static_cast<std::uint8_t>(std::lround(red));
}

}  // namespace

Rgb8 NightColor(Rgb8 day) { return {RedFor(Brightness(day.r, day.g, day.b)), 0, 0}; }

NightTint::NightTint(SDL_Renderer* renderer) : renderer_(renderer) {
  for (int v = 0; v < 256; ++v) red_[v] = RedFor(v);
}

NightTint::~NightTint() {
  if (scratch_) SDL_DestroyTexture(scratch_);
}

bool NightTint::EnsureScratch(int w, int h) {
  if (scratch_ && scratchW_ >= w && scratchH_ >= h) return true;
  if (scratch_) SDL_DestroyTexture(scratch_);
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
      int v = Brightness((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
      p = 0xFF000000u | static_cast<std::uint32_t>(red_[v]) << 16;
    }
    SDL_Rect at{r.x, r.y, r.w, r.h};
    if (SDL_UpdateTexture(scratch_, &at, pixels_.data(), pitch) == 0)
      SDL_RenderCopy(renderer_, scratch_, &at, &r);
  }
}

}  // namespace keldrim
