/*
 * Stores levels for drawing, trimmed to whole columns so that Columns() times Bands() is the size
 * of Levels().
 */
#include "platform/elements/spectrogram.h"

namespace keldrim {

Spectrogram::Spectrogram(Scene& scene, std::string name) : Element(scene, std::move(name)) {}

void Spectrogram::SetLevels(std::vector<float> levels, std::size_t bands) {
  levels_ = std::move(levels);
  bands_ = bands;
  if (bands_ == 0) levels_.clear();
  // Ten levels in bands of 4 keep 8.
  levels_.resize(bands_ ? levels_.size() / bands_ * bands_ : 0);
  MarkDirty();
}

void Spectrogram::SetPlayhead(double at) { SetDrawn(playhead_, at); }

}  // namespace keldrim
