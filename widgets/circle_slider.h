#pragma once
// CircleSlider: a dial with a handle dragged round its centre. Its value is the fill amount
// of `fill`, growing clockwise from 3 o'clock; every frame the handle is turned and `valTxt`
// shows the value 0..100, both derived from that fill amount. The handle's world position is
// compared with the pointer's screen position as they stand, so the dial sits on a canvas
// drawn as a screen overlay. A wheel notch up turns the dial one step clockwise, down one
// step back, within the turn.
#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "platform/runtime/component.h"
#include "platform/runtime/rotation.h"
#include "widgets/figure_text.h"

namespace keldrim {

class CircleSlider : public Component {
 public:
  // The three references are the scene's to set, once.
  CircleSlider(Element* handleRef, FillImage* fillRef, Label* valTxtRef)
      : handle(handleRef), fill(fillRef), valTxt(valTxtRef) {}

  void Tick() override;
  // The scene calls this for each drag movement on the handle.
  void OnHandleDrag();
  // Turns the dial by `notches` steps (a wheel's movement, up positive).
  bool Turn(float notches);
  static constexpr float kStep = 0.05f;  // five on the readout a notch

  float angle = 0;  // the pointer's angle round the handle at the last drag, (0, 360]

  Vec3 MousePos() const { return mousePos; }
  Quaternion LastRotation() const { return r; }

 private:
  Element* handle;
  FillImage* fill;
  Label* valTxt;
  Vec3 mousePos;
  Quaternion r;
  FigureText valText_;
};

}  // namespace keldrim
