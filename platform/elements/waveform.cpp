/*
 * Holds a waveform's columns, markers and overlays and finds the marker a press falls on. SetSound
 * reduces samples through WavePeaks and joins SetPeaks. New columns or markers raise revision_,
 * while the playhead, selection and loop setters leave it alone.
 */
#include "platform/elements/waveform.h"

#include <algorithm>
#include <cmath>

namespace keldrim {

Waveform::Waveform(Scene& scene, std::string name) : Element(scene, std::move(name)) {
  raycastTarget = true;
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

void Waveform::SetColumns(std::vector<float> lows, std::vector<float> highs) {
  lows_ = std::move(lows);
  highs_ = std::move(highs);
  // Keeps both lists equally long; missing highs become 0.
  highs_.resize(lows_.size());
  ++revision_;
  MarkDirty();
}

void Waveform::SetMarkers(std::vector<Marker> markers) {
  markers_ = std::move(markers);
  ++revision_;
  MarkDirty();
}

void Waveform::SetPlayhead(double at) { SetDrawn(playhead_, at); }
void Waveform::SetSelected(int marker) { SetDrawn(selected_, marker); }
void Waveform::SetLoopSpan(double from, double to) {
  SetDrawn(loopFrom_, from);
  SetDrawn(loopTo_, to);
}

float Waveform::XOf(double at) const {
  // At width 416, 0.5 lands on 8 + 0.5 * 400 = 208; a width under 16 puts every point at 8.
  return kInset +
         static_cast<float>(std::clamp(at, 0.0, 1.0)) * std::max(Rect().w - 2 * kInset, 0.0f);
}

int Waveform::MarkerNear(float localX) const {
  int best = -1;
  float bestDistance = hitWidth;
  for (std::size_t i = 0; i < markers_.size(); ++i) {
    const float d = std::fabs(XOf(markers_[i].at) - localX);
    // The bound shrinks to the best distance so far, and on a tie the later marker wins.
    if (d <= bestDistance) {
      best = static_cast<int>(i);
      bestDistance = d;
    }
  }
  return best;
}

void Waveform::PointerDown(const PointerEvent& e) {
  Element::PointerDown(e);
  // Adding the pivot's share of the width gives an x counted from the left edge, as XOf does.
  const int marker = MarkerNear(ScreenToLocal(e.position).x + Rect().pivot.x * Rect().w);
  if (marker >= 0 && onMarker) {
    auto handler = onMarker;
    handler(marker);
  }
}

}  // namespace keldrim
