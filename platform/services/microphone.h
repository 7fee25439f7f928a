#pragma once
// Microphone capture: the devices by name, and a looping capture clip recorded on one of
// them without end. The recording runs in the platform's audio system.
#include <string>
#include <vector>

#include "platform/services/audio.h"

namespace keldrim {

class Microphone {
 public:
  virtual ~Microphone() = default;
  // The capture devices' names, read afresh at every call.
  virtual std::vector<std::string> Devices() = 0;
  // Starts recording `device` into a new clip of `seconds` at `frequency` samples per
  // second that wraps round at its end (`loop`). Null, with the reason in the log, when
  // the device cannot be opened.
  virtual ClipPtr Start(const std::string& device, bool loop, int seconds, int frequency) = 0;
  // Ends the recording on `device` (nothing when it is not recording).
  virtual void End(const std::string& device) = 0;
  // True while `device` records; false once it ended or the device went away.
  virtual bool IsRecording(const std::string& device) = 0;
};

// No capture devices at all.
class NoMicrophone final : public Microphone {
 public:
  std::vector<std::string> Devices() override { return {}; }
  ClipPtr Start(const std::string&, bool, int, int) override { return nullptr; }
  void End(const std::string&) override {}
  bool IsRecording(const std::string&) override { return false; }
};

}  // namespace keldrim
