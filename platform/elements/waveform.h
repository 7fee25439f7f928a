#pragma once
// A recording's waveform: its peaks in columns across the element, and markers (a line and
// a label each) at points along it. A press near a marker reports which one.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/elements/wave_peaks.h"
#include "platform/runtime/element.h"

namespace keldrim {

class Waveform : public Element {
 public:
  static constexpr std::size_t kColumns = WavePeaks::kColumns;

  Waveform(Scene& scene, std::string name);
  ElementKind Kind() const override { return ElementKind::Waveform; }

  struct Marker {
    double at = 0;  // 0..1 along the sound
    std::string label;
  };
  // The sound's lowest and highest sample in each column (none: a flat line).
  void SetSound(std::span<const float> mono);
  // The columns of a sound read elsewhere.
  void SetPeaks(const WavePeaks& peaks);
  void SetColumns(std::vector<float> lows, std::vector<float> highs);
  void SetMarkers(std::vector<Marker> markers);
  const std::vector<float>& Lows() const { return lows_; }
  const std::vector<float>& Highs() const { return highs_; }
  const std::vector<Marker>& Markers() const { return markers_; }
  // The playhead (0..1 along the shown sound; outside: none), the marker picked (-1: none)
  // and a span looped (from > to: none), drawn over the wave.
  void SetPlayhead(double at);
  void SetSelected(int marker);
  void SetLoopSpan(double from, double to);
  double Playhead() const { return playhead_; }
  int Selected() const { return selected_; }
  double LoopFrom() const { return loopFrom_; }
  double LoopTo() const { return loopTo_; }
  // Bumped by every change of the sound or the markers.
  std::uint64_t Revision() const { return revision_; }

  // Where along the element (local x) a point `at` of the sound is drawn: inside a margin.
  static constexpr float kInset = 8;
  float XOf(double at) const;
  // The marker nearest to a local x (0..width), within `hitWidth`; -1 when none is.
  int MarkerNear(float localX) const;

  const Color& Background() const { return background_; }
  const Color& WaveColor() const { return waveColor_; }
  const Color& MarkerColor() const { return markerColor_; }
  float LabelSize() const { return labelSize_; }
  // How far from a marker (local x) a press still picks it.
  float hitWidth = 28;
  std::function<void(int)> onMarker;

  void PointerDown(const PointerEvent& e) override;

 private:
  std::vector<float> lows_, highs_;
  std::vector<Marker> markers_;
  std::uint64_t revision_ = 0;
  double playhead_ = -1;
  int selected_ = -1;
  double loopFrom_ = 1, loopTo_ = 0;
  Color background_ = Color::Rgb(12, 24, 18);
  Color waveColor_ = Color::Rgb(120, 230, 150);
  Color markerColor_ = Color::Rgb(255, 206, 84);
  Color playheadColor_ = Color::Rgb(255, 255, 255);

 public:
  const Color& PlayheadColor() const { return playheadColor_; }
  float labelSize_ = 22;
};

}  // namespace keldrim
