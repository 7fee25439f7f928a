#pragma once
// The times a frame sees; a whole frame is one instant.
#include <cstdint>

namespace keldrim {

struct FrameTime {
  std::uint64_t frame = 0;  // 1 for the first frame
  double time = 0;          // scaled seconds since the runtime started
  double realTime = 0;      // real seconds since the runtime started
  float deltaTime = 0;      // this frame's scaled delta
  float realDeltaTime = 0;  // this frame's real delta
};

}  // namespace keldrim
