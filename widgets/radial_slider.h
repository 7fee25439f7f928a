#pragma once
// RadialSlider: a round knob that follows the pointer round its centre while pressed. Its
// setting is the fill amount of its own element's fill image, growing clockwise from
// 9 o'clock; the image is coloured from green (empty) to red (full) and a label in the knob
// shows the clockwise angle from 9 o'clock in whole degrees. A wheel notch up turns it one
// step clockwise, down one step back, within the turn.
#include "platform/runtime/pointer_input.h"
#include "platform/runtime/sequence.h"

namespace keldrim {

class RadialSlider : public Component, public PointerHandler {
 public:
  void PointerEntered(const PointerEvent& eventData) override;
  void PointerLeft(const PointerEvent& eventData) override;
  void PointerPressed(const PointerEvent& eventData) override;
  void PointerReleased(const PointerEvent& eventData) override;
  // Follows the pointer every frame while it is held down on the knob.
  Sequence TrackPointer();

  bool IsPointerDown() const { return isPointerDown; }

  // The setting as a fill amount, 0..1 (clamped), with the ring's colour and the readout.
  void SetValue(float fill);
  // Turns the knob by `notches` steps (a wheel's movement, up positive); false when there
  // is no fill image to turn.
  bool Turn(float notches);
  static constexpr float kStep = 10.0f / 360;  // ten degrees a notch

 private:
  bool isPointerDown = false;
};

}  // namespace keldrim
