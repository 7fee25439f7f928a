#pragma once
#include <memory>

#include "platform/services/time_stretch.h"

namespace keldrim {

// A mono stretcher at `rate` frames a second; used from one thread at a time.
class RubberBandStretch final : public TimeStretch {
 public:
  explicit RubberBandStretch(int rate);
  ~RubberBandStretch() override;
  RubberBandStretch(const RubberBandStretch&) = delete;
  RubberBandStretch& operator=(const RubberBandStretch&) = delete;
  void Reset(double speed) override;
  std::size_t Wanted() const override;
  void Push(const float* in, std::size_t count, bool last) override;
  std::size_t Pull(float* out, std::size_t count) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace keldrim
