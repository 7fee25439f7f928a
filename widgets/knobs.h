#pragma once
// The knobs' companions in the main scene: KnobMemory keeps where the user left each knob
// for the next start, and KnobHint shows the user where the knobs are (an ad's "DRAG A
// KNOB" leads there).
#include <string>
#include <vector>

#include "platform/elements/fill_image.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"
#include "platform/runtime/component.h"
#include "platform/runtime/sequence.h"
#include "widgets/radial_slider.h"

namespace keldrim {

class KnobMemory : public Component {
 public:
  struct Knob {
    std::string name;                // its key in the preferences
    FillImage* fill = nullptr;       // its setting is the fill amount
    RadialSlider* radial = nullptr;  // set for a radial knob, whose readout it updates
  };
  std::vector<Knob> knobs;
  // Real seconds a changed setting stays unchanged, with no press held, before it is kept:
  // a drag or a spin of the wheel is written once, not at every step.
  static constexpr double kSettle = 1.0;

  // Each knob takes its kept setting, before the receiver first reads it.
  void OnSceneStart() override;
  void LateTick() override;
  // Whatever has not settled yet is kept too.
  void OnQuit() override;

 private:
  void Keep();
  std::vector<float> kept_;
  double changedAt_ = 0;
  bool pending_ = false;
};

class KnobHint : public Component {
 public:
  std::vector<Label*> legends;  // lit in turn with the rings' wells
  std::vector<Image*> wells;
  Color litColor;        // of the legends and the wells' outlines while lit
  float litOutline = 6;  // the wells' outline width while lit

  // Blinks the knobs' legends and wells three times; a new call starts afresh.
  void Show();

 private:
  Sequence Blink();
  std::vector<Color> legendColors_, wellColors_;
  std::vector<float> wellWidths_;
  bool lit_ = false;
  void Light(bool on);
};

}  // namespace keldrim
