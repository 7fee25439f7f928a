/*
 * Keeps the lowest and highest sample of each of a fixed number of columns, however long the sound
 * grows. Add takes samples in order and calls Grow when they reach the capacity, which halves the
 * resolution instead of taking more memory. Columns folds the stored columns into those asked for.
 * The mutex lets one thread add while another reads; Grow takes no lock and relies on Add holding
 * it.
 */
#include "review/wave_overview.h"

#include <algorithm>
#include <cmath>

namespace keldrim {

WaveOverview::WaveOverview(std::uint64_t capacity)
    : capacity_(std::max<std::uint64_t>(capacity, kFineColumns)),
      perColumn_((capacity_ + kFineColumns - 1) / kFineColumns),
      lows_(kFineColumns, 0.0f),
      highs_(kFineColumns, 0.0f) {}

void WaveOverview::Grow() {
  // Twice the frames per column: each new column is two old ones.
  for (std::size_t c = 0; c < kFineColumns; ++c) {
    const std::size_t a = 2 * c, b = 2 * c + 1;
    // In place, going up: 2c is never below c, so no source is overwritten before it is read.
    lows_[c] = a < kFineColumns ? std::min(lows_[a], b < kFineColumns ? lows_[b] : 0.0f) : 0.0f;
    highs_[c] = a < kFineColumns ? std::max(highs_[a], b < kFineColumns ? highs_[b] : 0.0f) : 0.0f;
  }
  perColumn_ *= 2;
  capacity_ = perColumn_ * kFineColumns;
}

void WaveOverview::Add(const float* mono, std::size_t count) {
  std::lock_guard lock(mutex_);
  for (std::size_t i = 0; i < count; ++i, ++seen_) {
    while (seen_ >= capacity_) Grow();
    const auto c = static_cast<std::size_t>(seen_ / perColumn_);
    const float v = std::isfinite(mono[i]) ? std::clamp(mono[i], -1.0f, 1.0f) : 0.0f;
    // The first sample replaces the column's 0, which would otherwise count as its low or high.
    if (seen_ % perColumn_ == 0) {
      lows_[c] = highs_[c] = v;
    } else {
      lows_[c] = std::min(lows_[c], v);
      highs_[c] = std::max(highs_[c], v);
    }
  }
}

std::uint64_t WaveOverview::Seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

bool WaveOverview::Columns(std::uint64_t from, std::uint64_t to, std::size_t columns,
                           std::vector<float>& lows, std::vector<float>& highs) const {
  std::lock_guard lock(mutex_);
  if (columns == 0 || to <= from) return false;
  // Finer than what is stored: 1000 frames over 100 columns need 10 each, refused when perColumn_
  // is 16.
  if ((to - from) / columns < perColumn_) return false;
  lows.assign(columns, 0.0f);
  highs.assign(columns, 0.0f);
  for (std::size_t c = 0; c < columns; ++c) {
    const std::uint64_t a = from + (to - from) * c / columns;
    const std::uint64_t b = std::min(seen_, from + (to - from) * (c + 1) / columns);
    if (a >= b) continue;  // not reached yet
    const auto first = static_cast<std::size_t>(a / perColumn_);
    // b is exclusive, so a range ending on a column's edge leaves out the next column.
    const auto last = std::max(first, static_cast<std::size_t>((b - 1) / perColumn_));
    float lo = lows_[first], hi = highs_[first];
    for (std::size_t k = first + 1; k <= last && k < kFineColumns; ++k) {
      lo = std::min(lo, lows_[k]);
      hi = std::max(hi, highs_[k]);
    }
    lows[c] = lo;
    highs[c] = hi;
  }
  return true;
}

}  // namespace keldrim
