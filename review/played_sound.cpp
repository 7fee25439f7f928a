/*
 * Plays a recording through optional reversal, filters and a change of speed. ReadPlain fetches
 * from the source, turns the block round if asked and runs the biquads in chain_ over it; Read
 * passes that on directly or feeds it through the time stretch. Filters and stretch keep state
 * from one block to the next, so a read that does not continue the last one resets them. Frames
 * and SourceFrame convert between the played sound's length and positions and those of the source.
 */
#include "review/played_sound.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>

namespace keldrim {

// Dividing by a0 normalises the coefficients for Process. The gain is 1 at the centre and falls to
// 0 at zero frequency and at half the rate.
Biquad Biquad::BandPass(double rate, double centre, double q) {
  const double w = 2 * std::numbers::pi * centre / rate, alpha = std::sin(w) / (2 * q);
  const double a0 = 1 + alpha;
  Biquad f;
  f.b0_ = alpha / a0;
  f.b1_ = 0;
  f.b2_ = -alpha / a0;
  f.a1_ = -2 * std::cos(w) / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

// The numerator's zeros lie on the unit circle at the given frequency, so the gain is 0 there; at
// zero frequency and at half the rate it is 1.
Biquad Biquad::Notch(double rate, double frequency, double q) {
  const double w = 2 * std::numbers::pi * frequency / rate, alpha = std::sin(w) / (2 * q);
  const double a0 = 1 + alpha;
  Biquad f;
  f.b0_ = 1 / a0;
  f.b1_ = -2 * std::cos(w) / a0;
  f.b2_ = 1 / a0;
  f.a1_ = -2 * std::cos(w) / a0;
  f.a2_ = (1 - alpha) / a0;
  return f;
}

float Biquad::Process(float x) {
  const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
  x2_ = x1_;
  x1_ = x;
  y2_ = y1_;
  y1_ = y;
  return static_cast<float>(y);
}

void Biquad::Reset() { x1_ = x2_ = y1_ = y2_ = 0; }

double Biquad::GainAt(double rate, double frequency) const {
  // z stands for a delay of one sample at this frequency, so the fraction below is the transfer
  // function itself; rate must be the one the filter was made for.
  const std::complex<double> z = std::polar(1.0, -2 * std::numbers::pi * frequency / rate);
  return std::abs((b0_ + b1_ * z + b2_ * z * z) / (1.0 + a1_ * z + a2_ * z * z));
}

PlayedSound::PlayedSound(std::shared_ptr<RecordingSound> source, int rate, PlayFilters filters,
                         std::uint64_t reverseEnd, std::unique_ptr<TimeStretch> stretch)
    : source_(std::move(source)),
      filters_(filters),
      reverseEnd_(reverseEnd),
      stretch_(std::move(stretch)) {
  filters_.speed = std::clamp(filters_.speed, 0.25, 2.0);
  const double r = std::max(rate, 1);
  if (filters_.bandPass) {
    // 300 Hz to 3.4 kHz: about the geometric middle, a bandwidth of some 3.5 octaves.
    const double low = 300, high = 3400, centre = std::sqrt(low * high);
    // The centre is about 1010 Hz, which over a width of 3100 Hz gives a q of about 0.33.
    const double q = centre / (high - low);
    chain_.push_back(Biquad::BandPass(r, centre, q));
  }
  if (filters_.humHz == 50 || filters_.humHz == 60)
    for (int k = 1; k <= 3; ++k)
      if (filters_.humHz * k < r / 2) chain_.push_back(Biquad::Notch(r, filters_.humHz * k, 30));
}

std::uint64_t PlayedSound::Frames() const {
  const std::uint64_t plain =
      filters_.reverse ? std::min(reverseEnd_, source_->Frames()) : source_->Frames();
  // Frames before base_ count one for one and the rest is stretched: with base_ 8000, 48000 plain
  // frames at speed 0.5 become 8000 + 40000 / 0.5 = 88000.
  if (!Stretched() || plain <= base_) return plain;
  return base_ + static_cast<std::uint64_t>(static_cast<double>(plain - base_) / filters_.speed);
}

std::uint64_t PlayedSound::Refresh() {
  source_->Refresh();
  return Frames();
}

std::uint64_t PlayedSound::SourceFrame(std::uint64_t played) const {
  if (Stretched() && played > base_)
    played =
        base_ + static_cast<std::uint64_t>(static_cast<double>(played - base_) * filters_.speed);
  if (!filters_.reverse) return played;
  return played < reverseEnd_ ? reverseEnd_ - 1 - played : 0;
}

std::size_t PlayedSound::Read(std::uint64_t from, float* out, std::size_t count) {
  if (!Stretched()) return ReadPlain(from, out, count);
  std::lock_guard lock(stretchMutex_);
  if (from != outNext_) {
    // A new stream: the stretch starts afresh at `from`.
    stretch_->Reset(filters_.speed);
    base_ = inNext_ = outNext_ = from;
    pushedLast_ = false;
  }
  std::size_t got = 0;
  while (got < count) {
    const std::size_t pulled = stretch_->Pull(out + got, count - got);
    got += pulled;
    if (got == count) break;
    // After the last push the stretch is pulled until it gives nothing; a short pull alone is not
    // the end.
    if (pushedLast_) {
      if (pulled == 0) break;  // all of it out
      continue;
    }
    const std::size_t wanted = std::min<std::size_t>(stretch_->Wanted(), 8192);
    block_.resize(wanted);
    const std::size_t in = ReadPlain(inNext_, block_.data(), wanted);
    inNext_ += in;
    // The file's end: what is in the stretch comes out, and the stream ends there.
    pushedLast_ = in < wanted;
    stretch_->Push(block_.data(), in, pushedLast_);
  }
  outNext_ = from + got;
  return got;
}

std::size_t PlayedSound::ReadPlain(std::uint64_t from, float* out, std::size_t count) {
  std::size_t got = 0;
  if (!filters_.reverse) {
    got = source_->Read(from, out, count);
  } else {
    const std::uint64_t end = std::min(reverseEnd_, source_->Frames());
    if (from >= end) return 0;
    // Frames [from, from + n) backwards are the source's [end - from - n, end - from).
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, end - from));
    // Reading 50 frames from 100 with end 1000 takes the source's [850, 900); turned round, the
    // first frame out is 899.
    got = source_->Read(end - from - n, out, n);
    if (got < n) return 0;  // the file could not give them (logged by the source)
    std::reverse(out, out + got);
  }
  std::lock_guard lock(mutex_);
  if (from != next_)
    for (Biquad& f : chain_) f.Reset();
  for (Biquad& f : chain_)
    for (std::size_t i = 0; i < got; ++i) out[i] = f.Process(out[i]);
  next_ = from + got;
  return got;
}

}  // namespace keldrim
