#include "platform/elements/waveform.h"

#include <algorithm>
#include <cmath>

namespace keldrim {

Waveform::Waveform(Scene& scene, std::string name) : Element(scene, std::move(name)) {
  raycastTarget = true;
}

WavePeaks::WavePeaks(std::uint64_t frames)
    : frames_(frames),
      lows_(frames ? kColumns : 0, 0.0f),
      highs_(lows_.size(), 0.0f),
      reached_(lows_.size(), false) {}

// Column c holds the frames [From(c), To(c)); with fewer frames than columns, a frame
// stands in several.
std::uint64_t WavePeaks::From(std::size_t column) const { return frames_ * column / kColumns; }
std::uint64_t WavePeaks::To(std::size_t column) const {
  return std::min(frames_, std::max(From(column) + 1, frames_ * (column + 1) / kColumns));
}

void WavePeaks::Add(const float* mono, std::size_t count) {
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

void Waveform::SetSound(std::span<const float> mono) {
  WavePeaks peaks(mono.size());
  peaks.Add(mono.data(), mono.size());
  SetPeaks(peaks);
}

void Waveform::SetPeaks(const WavePeaks& peaks) {
  lows_ = peaks.Lows();
  highs_ = peaks.Highs();
  ++revision_;
  MarkDirty();
}

void Waveform::SetMarkers(std::vector<Marker> markers) {
  markers_ = std::move(markers);
  ++revision_;
  MarkDirty();
}

float Waveform::XOf(double at) const {
  return kInset +
         static_cast<float>(std::clamp(at, 0.0, 1.0)) * std::max(Rect().w - 2 * kInset, 0.0f);
}

int Waveform::MarkerNear(float localX) const {
  int best = -1;
  float bestDistance = hitWidth;
  for (std::size_t i = 0; i < markers_.size(); ++i) {
    const float d = std::fabs(XOf(markers_[i].at) - localX);
    if (d <= bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

void Waveform::PointerDown(const PointerEvent& e) {
  Element::PointerDown(e);
  const int marker = MarkerNear(ScreenToLocal(e.position).x + Rect().pivot.x * Rect().w);
  if (marker >= 0 && onMarker) {
    auto handler = onMarker;
    handler(marker);
  }
}

}  // namespace keldrim
