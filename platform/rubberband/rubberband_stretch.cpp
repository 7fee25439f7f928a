/*
 * Changes the speed of mono audio with one Rubber Band stretcher: Reset sets the speed, then input
 * goes in through Push and output comes out through Pull.
 */
#include "platform/rubberband/rubberband_stretch.h"

#include <rubberband/RubberBandStretcher.h>

#include <algorithm>

namespace keldrim {

struct RubberBandStretch::Impl {
  explicit Impl(int rate)
      : stretcher(static_cast<std::size_t>(std::max(rate, 1)), 1,
                  RubberBand::RubberBandStretcher::OptionProcessRealTime |
                      RubberBand::RubberBandStretcher::OptionPitchHighConsistency) {}
  RubberBand::RubberBandStretcher stretcher;
};

RubberBandStretch::RubberBandStretch(int rate) : impl_(std::make_unique<Impl>(rate)) {}
RubberBandStretch::~RubberBandStretch() = default;

void RubberBandStretch::Reset(double speed) {
  impl_->stretcher.reset();
  // The ratio is output length over input length, so speed 2.0 gives 0.5, and speed 0 is clamped
  // to 0.25 and gives 4.
  impl_->stretcher.setTimeRatio(1.0 / std::clamp(speed, 0.25, 2.0));
}

std::size_t RubberBandStretch::Wanted() const {
  return std::max<std::size_t>(impl_->stretcher.getSamplesRequired(), 1);
}

void RubberBandStretch::Push(const float* in, std::size_t count, bool last) {
  const float* channels[1] = {in};
  impl_->stretcher.process(channels, count, last);
}

std::size_t RubberBandStretch::Pull(float* out, std::size_t count) {
  const int available = impl_->stretcher.available();
  // available() is -1 once the final block has been read out; cast to size_t it would become a
  // huge count.
  if (available <= 0) return 0;
  float* channels[1] = {out};
  return impl_->stretcher.retrieve(channels, std::min(count, static_cast<std::size_t>(available)));
}

}  // namespace keldrim
