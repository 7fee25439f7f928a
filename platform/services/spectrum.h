#pragma once
// The power spectrum of a block of sound (a Hann window applied first).
#include <cstddef>

namespace keldrim {

class Spectrum {
 public:
  virtual ~Spectrum() = default;
  // Frames in a block; the spectrum has Size() / 2 + 1 bins, bin k at k * rate / Size().
  virtual std::size_t Size() const = 0;
  // The power of each bin of the Size() frames at `in` into `out` (Size() / 2 + 1 values),
  // scaled so that a full-scale sine at a bin's frequency gives about 1 there.
  virtual void Power(const float* in, float* out) = 0;
};

}  // namespace keldrim
