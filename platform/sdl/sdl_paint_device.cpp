/*
 * Carries out paint operations on an SDL renderer, reading the caller's rectangles and vertices
 * through pointer casts that depend on the layout assertions below. Clip and blend mode are
 * renderer state: what one call sets holds for the calls after it, so their order matters. Text is
 * drawn from textures requested from the cache at each call.
 */
#include "platform/sdl/sdl_paint_device.h"

#include <SDL.h>

#include <cstddef>

namespace keldrim {
namespace {

// The renderer reads the kept rectangles and vertices in place.
static_assert(sizeof(PixelRect) == sizeof(SDL_Rect) &&
              offsetof(PixelRect, x) == offsetof(SDL_Rect, x) &&
              offsetof(PixelRect, y) == offsetof(SDL_Rect, y) &&
              offsetof(PixelRect, w) == offsetof(SDL_Rect, w) &&
              offsetof(PixelRect, h) == offsetof(SDL_Rect, h));
static_assert(sizeof(FloatRect) == sizeof(SDL_FRect) &&
              offsetof(FloatRect, x) == offsetof(SDL_FRect, x) &&
              offsetof(FloatRect, y) == offsetof(SDL_FRect, y) &&
              offsetof(FloatRect, w) == offsetof(SDL_FRect, w) &&
              offsetof(FloatRect, h) == offsetof(SDL_FRect, h));
static_assert(sizeof(Rgba8) == sizeof(SDL_Color) && offsetof(Rgba8, r) == offsetof(SDL_Color, r) &&
              offsetof(Rgba8, g) == offsetof(SDL_Color, g) &&
              offsetof(Rgba8, b) == offsetof(SDL_Color, b) &&
              offsetof(Rgba8, a) == offsetof(SDL_Color, a));

// Null passes through as null, which SetClip relies on to switch clipping off.
const SDL_Rect* Sdl(const PixelRect* r) { return reinterpret_cast<const SDL_Rect*>(r); }

}  // namespace

// Leaves clipping and blending off for what follows, so a caller that needs either must set it
// after this.
void SdlPaintDevice::ClearAll() {
  SDL_RenderSetClipRect(renderer_, nullptr);
  SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
}

void SdlPaintDevice::SetClip(const PixelRect* clip) { SDL_RenderSetClipRect(renderer_, Sdl(clip)); }

void SdlPaintDevice::SetBlending(bool on) {
  SDL_SetRenderDrawBlendMode(renderer_, on ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
}

// Opaque fills overwrite pixels without blending, then set the mode to blend, even if
// SetBlending(false) was in force before.
void SdlPaintDevice::FillRects(Rgba8 color, bool opaque, const PixelRect* rects, int count) {
  if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(renderer_, color.r, color.g, color.b, color.a);
  SDL_RenderFillRects(renderer_, Sdl(rects), count);
  if (opaque) SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

void SdlPaintDevice::FillTriangles(const MeshPoint* v, int count) {
  // Positions and colours through strides; a mesh has no texture.
  constexpr int kStride = sizeof(MeshPoint);
  // No index list is passed, so each three consecutive vertices form one triangle: a count of 6
  // draws two.
  SDL_RenderGeometryRaw(renderer_, nullptr, &v[0].position.x, kStride,
                        reinterpret_cast<const SDL_Color*>(&v[0].color), kStride, nullptr, 0, count,
                        nullptr, 0, 0);
}

void SdlPaintDevice::CopyText(const TextOp& op) {
  TextTexture tex = texts_.Get(op.text, op.face, op.pixelSize, op.color);
  if (!tex.texture) return;
  // Upright text lands on whole pixels; other text uses a fractional rectangle turned clockwise by
  // op.angle degrees about its centre, which the null point selects.
  if (op.upright)
    SDL_RenderCopy(renderer_, tex.texture, Sdl(&op.src), Sdl(&op.dst));
  else
    SDL_RenderCopyExF(renderer_, tex.texture, Sdl(&op.src),
                      reinterpret_cast<const SDL_FRect*>(&op.fdst), op.angle, nullptr,
                      SDL_FLIP_NONE);
}

void ToSdlRects(const std::vector<PixelRect>& rects, std::vector<SDL_Rect>& out) {
  out.clear();
  for (const PixelRect& r : rects) out.push_back(ToSdlRect(r));
}

}  // namespace keldrim
