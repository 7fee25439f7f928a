#pragma once
// The top screen while the receiver is on: a blip sweeping to and fro while the receiver
// scans, and the on-time counted from the frame the receiver reports itself on. It only
// reads the receiver, through the two readings the builder hands in.
#include <functional>

#include "platform/elements/label.h"
#include "platform/runtime/component.h"
#include "widgets/keyed_text.h"

namespace keldrim {

class TopScreenLive final : public Component {
 public:
  // `on` and `scanning` read the receiver; `panel` is shown while on, `blip` sweeps along
  // `track` while scanning and `time` shows the on-time.
  TopScreenLive(std::function<bool()> on, std::function<bool()> scanning, Element& panel,
                Element& track, Element& blip, Label& time);

  void Tick() override;

 private:
  static constexpr float kSweepSeconds = 2;
  static constexpr float kCells = 12;  // steps each way
  std::function<bool()> on_, scanning_;
  Element& panel_;
  Element& track_;
  Element& blip_;
  Label& time_;
  bool wasOn_ = false;
  double onSeconds_ = 0;
  KeyedText<int> timeText_;  // the whole seconds the time label shows
  float sweep_ = 0;
};

}  // namespace keldrim
