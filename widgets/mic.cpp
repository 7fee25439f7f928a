/*
 * Switches live microphone monitoring on and off and keeps the key's pictures in step with it. A
 * click starts a capture and plays its clip through the audio source, or ends the running one.
 * Tick watches the capture between clicks, and both a failed start and a lost device go back
 * through ShowOff.
 */
#include "widgets/mic.h"

#include <vector>

#include "platform/services/log.h"

namespace keldrim {

void Mic::ClickedMic() {
  Microphone& microphone = *Svc().microphone;
  if (!micOn) {
    Log::Info("MIC ON");
    micOff->Hide();
    micStart->Show();
    micOn = true;
    std::vector<std::string> devices = microphone.Devices();
    if (devices.empty()) {
      Log::Warning("microphone: no capture device; the monitor is off");
      ShowOff();
      if (micNoDevice) micNoDevice->Show();
      return;
    }
    if (micNoDevice) micNoDevice->Hide();
    ClipPtr clip = microphone.Start(devices.front(), true, kClipSeconds, kFrequency);
    if (!clip) {
      Log::Warning("microphone: \"" + devices.front() + "\" did not start; the monitor is off");
      ShowOff();
      return;
    }
    // Kept by name because the device list may change order; Tick and the next click use it to
    // find this capture.
    device_ = devices.front();
    mic->clip = std::move(clip);
    mic->Play();
    return;
  }
  Log::Info("MIC OFF");
  micOff->Show();
  micStart->Hide();
  micOn = false;
  std::vector<std::string> devices = microphone.Devices();
  // If A is recording and B now heads the list, B is ended here and A just below.
  if (!devices.empty()) microphone.End(devices.front());
  // A device that came to the head of the list since the capture began is not the one
  // recording; that one ends too, so off means silent.
  if (devices.empty() || devices.front() != device_) microphone.End(device_);
  device_.clear();
}

void Mic::Tick() {
  if (!micOn || Svc().microphone->IsRecording(device_)) return;
  Log::Warning("microphone: \"" + device_ + "\" stopped recording (the device went away?); " +
               "the monitor is off");
  // Must come before ShowOff, which clears device_.
  Svc().microphone->End(device_);
  ShowOff();
  if (micNoDevice) micNoDevice->Show();
}

void Mic::ShowOff() {
  micOff->Show();
  micStart->Hide();
  micOn = false;
  device_.clear();
}

}  // namespace keldrim
