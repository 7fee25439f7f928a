#pragma once
// Shared by the tests that run the real SDL backend headless.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/runtime.h"
#include "platform/sdl/sdl_backend.h"

namespace keldrim::test {

inline void UseHeadlessDrivers() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

inline std::unique_ptr<SdlBackend> OpenBackend(int w = 450, int h = 800) {
  UseHeadlessDrivers();
  SdlOptions options;
  options.width = w;
  options.height = h;
  std::string error;
  auto backend = SdlBackend::Create(options, &error);
  EXPECT_TRUE(backend) << error;
  return backend;
}

struct Rgba {
  int r = 0, g = 0, b = 0, a = 0;
};

// The last drawn frame, looked up by canvas point. The dummy driver has one pixel per
// window point, so window coordinates are pixel coordinates.
class Frame {
 public:
  explicit Frame(SdlBackend& backend) : backend_(backend) {
    EXPECT_TRUE(backend.ReadPixels(rgba_, w_, h_));
  }
  Rgba At(Vec2 canvas) const {
    int x = 0, y = 0;
    backend_.CanvasToWindow(canvas, x, y);
    return AtPixel(x, y);
  }
  Rgba AtPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return {};
    const std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * w_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
  int Width() const { return w_; }
  int Height() const { return h_; }
  bool operator==(const Frame& o) const { return rgba_ == o.rgba_; }

 private:
  SdlBackend& backend_;
  std::vector<std::uint8_t> rgba_;
  int w_ = 0, h_ = 0;
};

inline bool IsRed(Rgba c) { return c.r > 200 && c.g < 60 && c.b < 60; }
inline bool IsGreen(Rgba c) { return c.g > 200 && c.r < 60 && c.b < 60; }
inline bool IsBlack(Rgba c) { return c.r < 20 && c.g < 20 && c.b < 20; }

}  // namespace keldrim::test
