#pragma once
// Mic: a key that plays the microphone live through `mic` while monitoring is on. The
// microphone is the first capture device, the list read afresh on every click. When there
// is no device, or the device goes away while monitoring, the monitor goes back to off with
// a warning.
#include <string>

#include "platform/elements/audio_source.h"
#include "platform/runtime/component.h"

namespace keldrim {

class Mic : public Component {
 public:
  static constexpr int kClipSeconds = 1;
  static constexpr int kFrequency = 44100;

  void ClickedMic();
  // Notices a capture that ended without a click.
  void Tick() override;

  AudioSource* mic = nullptr;
  bool micOn = false;
  Element* micOff = nullptr;
  Element* micStart = nullptr;
  // Shown over the key while there is no capture device to monitor (optional).
  Element* micNoDevice = nullptr;

 private:
  void ShowOff();
  std::string device_;  // the device the running capture was started on
};

}  // namespace keldrim
