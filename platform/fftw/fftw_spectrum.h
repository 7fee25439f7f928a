#pragma once
#include <cstddef>
#include <memory>

#include "platform/services/spectrum.h"

namespace keldrim {

// A spectrum through one FFTW plan of its own; used from one thread at a time.
class FftwSpectrum final : public Spectrum {
 public:
  explicit FftwSpectrum(std::size_t size);
  ~FftwSpectrum() override;
  FftwSpectrum(const FftwSpectrum&) = delete;
  FftwSpectrum& operator=(const FftwSpectrum&) = delete;
  std::size_t Size() const override { return size_; }
  void Power(const float* in, float* out) override;

 private:
  struct Plan;
  std::size_t size_;
  std::unique_ptr<Plan> plan_;
};

}  // namespace keldrim
