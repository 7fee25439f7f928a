#pragma once
// A texture to draw into and copy out of as a whole, in the window's own pixel format so
// that blending into it gives the pixels a direct draw would.
#include <SDL.h>

namespace keldrim {

inline SDL_Texture* CreateTargetTexture(SDL_Renderer* renderer, int w, int h) {
  Uint32 format = SDL_PIXELFORMAT_RGB888;
  if (SDL_Window* window = SDL_RenderGetWindow(renderer)) {
    const Uint32 f = SDL_GetWindowPixelFormat(window);
    if (f != SDL_PIXELFORMAT_UNKNOWN) format = f;
  }
  SDL_Texture* texture = SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_TARGET, w, h);
  if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
  return texture;
}

}  // namespace keldrim
