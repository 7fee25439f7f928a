// Compares two screenshots: prints the share of pixels (0 to 1) in which any channel
// differs by more than a small tolerance, so anti-aliasing noise does not count.
//
//   shot_difference A.png B.png
//
// Exit status 0 after printing, 2 when a picture cannot be read. Pictures of different
// sizes differ in every pixel.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kTolerance = 12;

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

Surface LoadRgba(const char* path) {
  Surface loaded(IMG_Load(path), &SDL_FreeSurface);
  if (!loaded) {
    std::fprintf(stderr, "cannot read %s: %s\n", path, IMG_GetError());
    return {nullptr, &SDL_FreeSurface};
  }
  return Surface(SDL_ConvertSurfaceFormat(loaded.get(), SDL_PIXELFORMAT_RGBA32, 0),
                 &SDL_FreeSurface);
}

double DifferingShare(const SDL_Surface& a, const SDL_Surface& b) {
  if (a.w != b.w || a.h != b.h) return 1.0;
  long differing = 0;
  for (int y = 0; y < a.h; ++y) {
    const auto* rowA = static_cast<const Uint8*>(a.pixels) + y * a.pitch;
    const auto* rowB = static_cast<const Uint8*>(b.pixels) + y * b.pitch;
    for (int x = 0; x < a.w * 4; x += 4) {
      int worst = 0;
      for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(rowA[x + k] - rowB[x + k]));
      if (worst > kTolerance) ++differing;
    }
  }
  return a.w * a.h == 0 ? 0.0 : static_cast<double>(differing) / (a.w * a.h);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: shot_difference A.png B.png\n");
    return 2;
  }
  Surface a = LoadRgba(argv[1]);
  Surface b = LoadRgba(argv[2]);
  if (!a || !b) return 2;
  std::printf("%.6f\n", DifferingShare(*a, *b));
  return 0;
}
