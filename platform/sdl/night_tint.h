#pragma once
// The night panel: the output turned into dim red on black, pixel by pixel, by each
// pixel's brightness (so blue and green parts stay as legible as white ones). Applied to
// the output after the scene is drawn; the scene and its colours are untouched.
#include <SDL_rect.h>

#include <cstdint>
#include <vector>

#include "platform/draw/night_color.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace keldrim {

class NightTint {
 public:
  explicit NightTint(SDL_Renderer* renderer);
  ~NightTint();
  NightTint(const NightTint&) = delete;
  NightTint& operator=(const NightTint&) = delete;

  // Tints the output's pixels inside `rects` in place (each pixel once).
  void Apply(const std::vector<SDL_Rect>& rects);

 private:
  bool EnsureScratch(int w, int h);

  SDL_Renderer* renderer_;
  SDL_Texture* scratch_ = nullptr;  // the tinted pixels, copied onto the output
  int scratchW_ = 0, scratchH_ = 0;
  std::vector<std::uint32_t> pixels_;
  std::uint8_t red_[256];  // brightness -> red level
};

}  // namespace keldrim
