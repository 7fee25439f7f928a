#pragma once
// A spectrogram: columns across the element (time), each of bands from low (bottom) to
// high (top), every cell a level 0..1 drawn as a colour.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/runtime/element.h"

namespace keldrim {

class Spectrogram : public Element {
 public:
  Spectrogram(Scene& scene, std::string name);
  ElementKind Kind() const override { return ElementKind::Spectrogram; }
  // `levels` column by column, `bands` to a column (none: an empty field).
  void SetLevels(std::vector<float> levels, std::size_t bands);
  const std::vector<float>& Levels() const { return levels_; }
  std::size_t Bands() const { return bands_; }
  std::size_t Columns() const { return bands_ ? levels_.size() / bands_ : 0; }
  // The playhead (0..1 across; outside: none).
  void SetPlayhead(double at);
  double Playhead() const { return playhead_; }

 private:
  std::vector<float> levels_;
  std::size_t bands_ = 0;
  double playhead_ = -1;
};

}  // namespace keldrim
