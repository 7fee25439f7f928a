#pragma once
// Sound played faster or slower at its own pitch: frames pushed in come out stretched.
#include <cstddef>

namespace keldrim {

class TimeStretch {
 public:
  virtual ~TimeStretch() = default;
  // Starts afresh at `speed` (0.25 to 2: half speed doubles the length).
  virtual void Reset(double speed) = 0;
  // How many frames it wants before more come out.
  virtual std::size_t Wanted() const = 0;
  // Frames in (`last`: nothing follows them).
  virtual void Push(const float* in, std::size_t count, bool last) = 0;
  // Up to `count` frames out; how many.
  virtual std::size_t Pull(float* out, std::size_t count) = 0;
};

}  // namespace keldrim
