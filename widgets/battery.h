#pragma once
// Battery: the handset's charge in percent, five level bands and three status marks,
// all set in the frame step from the platform's battery readings. The level bands follow
// the status read in the previous frame step.
#include "platform/elements/label.h"
#include "platform/runtime/component.h"
#include "widgets/figure_text.h"

namespace keldrim {

class Battery : public Component {
 public:
  void Tick() override;

  Label* bText = nullptr;
  float bLevel = 0;
  Element* bFULL = nullptr;
  Element* bYellow = nullptr;
  Element* bOrange = nullptr;
  Element* bRed = nullptr;
  Element* bRedLOW = nullptr;
  Element* bCharging = nullptr;
  Element* bUnknown = nullptr;
  Element* bNotCharging = nullptr;
  bool isCharging = false;
  bool isUnknown = false;
  bool isNotCharging = false;

 private:
  FigureText levelText_;
};

}  // namespace keldrim
