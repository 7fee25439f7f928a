/*
 * Asks the page for the microphone's state before a start or a recording check reaches the wrapped
 * microphone, which does the capturing itself.
 */
#include "platform/web/web_microphone.h"

#include "platform/services/log.h"
#include "platform/web/web_page.h"

namespace keldrim::web {

bool BrowserMicrophone::Refused() {
  const std::string state = MicrophoneState();
  if (state != "refused" && state != "absent") return false;
  // Start and IsRecording both come through here, so told_ keeps the warning to one in the
  // object's life.
  if (!told_) {
    told_ = true;
    Log::Warning(state == "absent" ? "microphone: this browser has no capture"
                                   : "microphone: the browser refused it; the monitor stays off");
  }
  return true;
}

std::vector<std::string> BrowserMicrophone::Devices() {
  // Only a missing capture empties the list; after a refusal the devices are still listed.
  if (MicrophoneState() == "absent") return {};
  return inner_.Devices();
}

ClipPtr BrowserMicrophone::Start(const std::string& device, bool loop, int seconds, int frequency) {
  if (Refused()) return nullptr;
  return inner_.Start(device, loop, seconds, frequency);
}

bool BrowserMicrophone::IsRecording(const std::string& device) {
  if (Refused()) {
    inner_.End(device);
    return false;
  }
  return inner_.IsRecording(device);
}

}  // namespace keldrim::web
