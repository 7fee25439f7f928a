/*
 * Reduces a sound to a low and a high per column in one of two ways, chosen by whether its length
 * reaches kColumns. Long sounds are folded into the columns as Add receives them, with column_ and
 * seen_ carrying the position from block to block. Short ones are kept whole in few_, and their
 * columns are worked out when Lows or Highs is called.
 */
#include "platform/elements/wave_peaks.h"

#include <algorithm>
#include <cmath>

namespace keldrim {

WavePeaks::WavePeaks(std::uint64_t frames)
    : frames_(frames),
      lows_(frames ? kColumns : 0, 0.0f),
      highs_(lows_.size(), 0.0f),
      reached_(lows_.size(), false) {}

// Column c holds the frames [From(c), To(c)); with fewer frames than columns, a frame
// stands in several.
std::uint64_t WavePeaks::From(std::size_t column) const { return frames_ * column / kColumns; }
std::uint64_t WavePeaks::To(std::size_t column) const {
  // 1000 frames give column 1 the frames 2 to 4; with 100 frames, the minimum of one makes columns
  // 0 to 3 all hold frame 0.
  return std::min(frames_, std::max(From(column) + 1, frames_ * (column + 1) / kColumns));
}

void WavePeaks::Add(const float* mono, std::size_t count) {
  // Samples past the declared length are dropped, which also keeps column_ in range.
  count = static_cast<std::size_t>(std::min<std::uint64_t>(count, frames_ - seen_));
  if (frames_ < kColumns) {
    few_.insert(few_.end(), mono, mono + count);
    seen_ += count;
    return;
  }
  // Here the columns follow one another without overlap.
  for (std::size_t i = 0; i < count; ++i, ++seen_) {
    while (seen_ >= To(column_)) ++column_;
    const float v = std::isfinite(mono[i]) ? std::clamp(mono[i], -1.0f, 1.0f) : 0.0f;
    // The first sample replaces the initial 0, which would otherwise become the low of an
    // all-positive column.
    if (!reached_[column_]) {
      reached_[column_] = true;
      lows_[column_] = highs_[column_] = v;
    } else {
      lows_[column_] = std::min(lows_[column_], v);
      highs_[column_] = std::max(highs_[column_], v);
    }
  }
}

std::vector<float> WavePeaks::Lows() const { return Few(false); }
std::vector<float> WavePeaks::Highs() const { return Few(true); }

std::vector<float> WavePeaks::Few(bool highs) const {
  if (frames_ >= kColumns || few_.empty()) return highs ? highs_ : lows_;
  std::vector<float> out(kColumns, 0.0f);
  for (std::size_t c = 0; c < kColumns; ++c) {
    const auto from = few_.begin() + static_cast<std::ptrdiff_t>(From(c));
    const auto to =
        few_.begin() + static_cast<std::ptrdiff_t>(std::min<std::uint64_t>(To(c), few_.size()));
    if (from >= to) continue;
    const float v = highs ? *std::max_element(from, to) : *std::min_element(from, to);
    out[c] = std::isfinite(v) ? std::clamp(v, -1.0f, 1.0f) : 0.0f;
  }
  return out;
}

}  // namespace keldrim
