/*
 * Fills a grid of levels in the background and hands it over once. The constructor starts Run,
 * which reads a block per column, takes its power and has Bands fold that into the column's slice.
 * Run works on a local grid and moves it into levels_ just before setting done_, so a caller must
 * see Done, or return from Wait, before reading Levels. A scan that cannot start is done at once
 * with no levels.
 */
#include "review/spectrogram_scan.h"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace keldrim {

SpectrogramScan::SpectrogramScan(std::shared_ptr<RecordingSound> sound,
                                 std::unique_ptr<Spectrum> spectrum, int rate, std::uint64_t from,
                                 std::uint64_t to, std::size_t columns, std::size_t bands)
    : sound_(std::move(sound)),
      spectrum_(std::move(spectrum)),
      rate_(std::max(rate, 1)),
      from_(from),
      to_(std::max(to, from)),
      columns_(columns),
      bands_(bands) {
  if (!sound_ || !spectrum_ || columns_ == 0 || bands_ == 0) {
    done_.store(true);
    return;
  }
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    levels_.clear();
    done_.store(true);
  }
}

SpectrogramScan::~SpectrogramScan() {
  // The thread uses this object's members, so it must be joined before they go; Run looks at the
  // flag between columns.
  cancel_.store(true);
  Wait();
}

void SpectrogramScan::Wait() {
  if (thread_.joinable()) thread_.join();
}

void SpectrogramScan::Bands(const float* power, std::size_t size, int rate, std::size_t bands,
                            float* out) {
  const double high = std::min(kHighHz, rate / 2.0);
  const double ratio = std::log(high / kLowHz);
  const std::size_t bins = size / 2 + 1;
  for (std::size_t b = 0; b < bands; ++b) {
    const double lo = kLowHz * std::exp(ratio * static_cast<double>(b) / bands);
    const double hi = kLowHz * std::exp(ratio * static_cast<double>(b + 1) / bands);
    auto first = static_cast<std::size_t>(std::floor(lo * size / rate));
    auto last = static_cast<std::size_t>(std::ceil(hi * size / rate));
    first = std::min(first, bins - 1);
    // A low band can be narrower than a bin: it still gets one, so neighbouring bands may share
    // it.
    last = std::clamp(last, first + 1, bins);
    float p = 0;
    for (std::size_t k = first; k < last; ++k) p = std::max(p, power[k]);
    // The 1e-12 keeps silence from log10(0): it gives -120 dB, clamped to 0. A power of 1 gives 1,
    // and -35 dB gives 0.5.
    const double db = 10 * std::log10(static_cast<double>(p) + 1e-12);
    out[b] = static_cast<float>(std::clamp((db - kFloorDb) / -kFloorDb, 0.0, 1.0));
  }
}

void SpectrogramScan::Run() {
  const std::size_t n = spectrum_->Size();
  std::vector<float> block(n), power(n / 2 + 1);
  std::vector<float> levels(columns_ * bands_, 0.0f);
  const std::uint64_t span = to_ - from_;
  for (std::size_t c = 0; c < columns_ && !cancel_.load(std::memory_order_relaxed); ++c) {
    const std::uint64_t mid = from_ + span * (2 * c + 1) / (2 * columns_);
    const std::uint64_t start = mid > n / 2 ? mid - n / 2 : 0;
    std::fill(block.begin(), block.end(), 0.0f);
    const std::size_t got = sound_->Read(start, block.data(), n);
    // The columns left stay 0, and the scan still ends as done.
    if (got == 0 && start < sound_->Frames()) break;  // the file could not give it
    spectrum_->Power(block.data(), power.data());
    Bands(power.data(), n, rate_, bands_, levels.data() + c * bands_);
  }
  levels_ = std::move(levels);
  done_.store(true, std::memory_order_release);
}

}  // namespace keldrim
