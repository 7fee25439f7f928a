#pragma once
// While a recording runs: the time since it began and the input level (the peak of the last
// twentieth of a second, on a scale of 60 dB), in steps so that the readout is not
// repainted every frame. The builder hands in whether it records and the ring it records.
#include <functional>
#include <memory>
#include <string>

#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "platform/runtime/component.h"
#include "platform/services/capture_ring.h"
#include "widgets/keyed_text.h"

namespace keldrim {

// The meter's readings: "MM:SS" (H:MM:SS from an hour on), and the peak of the newest 50 ms
// of `ring` on a 60 dB scale, 0 (silence, -60 dB or less) to 1 (full scale).
std::string RecordedTime(int seconds);
float InputLevel(const CaptureRing& ring);

class RecordingMeter final : public Component {
 public:
  using RingReader = std::function<std::shared_ptr<const CaptureRing>()>;
  // `panel` is shown while `recording`; `time` and `level` show the readings of `ring`
  // (read only while recording; null: no level).
  RecordingMeter(std::function<bool()> recording, RingReader ring, Element& panel, Label& time,
                 FillImage& level);

  void Tick() override;

 private:
  static constexpr float kLevelSteps = 20;
  std::function<bool()> recording_;
  RingReader ring_;
  Element& panel_;
  Label& time_;
  FillImage& level_;
  bool wasOn_ = false;
  double began_ = 0;
  KeyedText<int> timeText_;
};

}  // namespace keldrim
