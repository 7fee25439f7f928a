#pragma once
// The microphone in a browser: SDL's capture asks for getUserMedia and, when the browser
// refuses, simply never delivers. This says so: once the page has seen a refusal (or has
// no capture at all) a start fails with the reason logged, and a capture under way ends.
#include <string>
#include <vector>

#include "platform/services/microphone.h"

namespace keldrim::web {

class BrowserMicrophone final : public Microphone {
 public:
  explicit BrowserMicrophone(Microphone& inner) : inner_(inner) {}
  std::vector<std::string> Devices() override;
  ClipPtr Start(const std::string& device, bool loop, int seconds, int frequency) override;
  void End(const std::string& device) override { inner_.End(device); }
  bool IsRecording(const std::string& device) override;

 private:
  bool Refused();
  Microphone& inner_;
  bool told_ = false;
};

}  // namespace keldrim::web
