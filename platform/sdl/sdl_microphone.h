#pragma once
// Microphone capture through SDL: each recording opens the named capture device at the
// clip's rate, mono float, in small blocks, and writes into the clip's ring from SDL's
// capture thread. SDL audio must already be up (the output device starts it). Free of SDL's
// own headers.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/microphone.h"

namespace keldrim {

class CaptureRing;

class SdlMicrophone final : public Microphone {
 public:
  SdlMicrophone();
  ~SdlMicrophone() override;  // ends every recording
  SdlMicrophone(const SdlMicrophone&) = delete;
  SdlMicrophone& operator=(const SdlMicrophone&) = delete;

  std::vector<std::string> Devices() override;
  ClipPtr Start(const std::string& device, bool loop, int seconds, int frequency) override;
  void End(const std::string& device) override;
  bool IsRecording(const std::string& device) override;

 private:
  struct Capture {
    std::uint32_t id = 0;
    std::shared_ptr<CaptureRing> ring;
  };
  static void Callback(void* user, std::uint8_t* stream, int length);
  std::map<std::string, std::unique_ptr<Capture>> captures_;
};

}  // namespace keldrim
