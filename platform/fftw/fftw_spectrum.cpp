/*
 * Computes the power of each frequency bin of a block of samples, windowed first to limit leakage
 * between bins. The constructor does the costly work once, and Power reuses the same buffers and
 * plan on each call.
 */
#include "platform/fftw/fftw_spectrum.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace keldrim {
namespace {

// FFTW's planner is not thread-safe; its plans' execution is.
std::mutex& PlannerMutex() {
  static std::mutex m;
  return m;
}

}  // namespace

struct FftwSpectrum::Plan {
  float* in = nullptr;
  fftwf_complex* out = nullptr;
  fftwf_plan plan = nullptr;
  std::vector<float> window;
  double scale = 1;
};

FftwSpectrum::FftwSpectrum(std::size_t size)
    : size_(std::max<std::size_t>(size, 2)), plan_(new Plan) {
  std::lock_guard lock(PlannerMutex());
  plan_->in = fftwf_alloc_real(size_);
  // Real input has a mirrored spectrum, so size / 2 + 1 bins hold all of it.
  plan_->out = fftwf_alloc_complex(size_ / 2 + 1);
  plan_->plan =
      fftwf_plan_dft_r2c_1d(static_cast<int>(size_), plan_->in, plan_->out, FFTW_ESTIMATE);
  plan_->window.resize(size_);
  double sum = 0;
  for (std::size_t i = 0; i < size_; ++i) {
    plan_->window[i] = static_cast<float>(
        0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) / (size_ - 1)));
    sum += plan_->window[i];
  }
  // A sine of amplitude 1 gives |X| = sum(window) / 2 at its bin.
  plan_->scale = 2 / sum;
}

FftwSpectrum::~FftwSpectrum() {
  // Destroying a plan counts as planner work, so it needs the lock too.
  std::lock_guard lock(PlannerMutex());
  fftwf_destroy_plan(plan_->plan);
  fftwf_free(plan_->in);
  fftwf_free(plan_->out);
}

void FftwSpectrum::Power(const float* in, float* out) {
  for (std::size_t i = 0; i < size_; ++i) plan_->in[i] = in[i] * plan_->window[i];
  fftwf_execute(plan_->plan);
  // Writes size / 2 + 1 values. A sine of amplitude 0.5 centred on a bin scales to magnitude 0.5
  // and gives 0.25.
  for (std::size_t k = 0; k <= size_ / 2; ++k) {
    const double re = plan_->out[k][0] * plan_->scale, im = plan_->out[k][1] * plan_->scale;
    out[k] = static_cast<float>(re * re + im * im);
  }
}

}  // namespace keldrim
