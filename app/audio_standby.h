#pragma once
// Whether the audio device may go to standby: only while the receiver is off. While it is
// on, a word must reach the device within a frame, and reopening a device on a sound
// server can take tens of milliseconds. Reads the receiver's public fields only.
#include "platform/runtime/runtime.h"

namespace keldrim {

// True unless the current scene holds a receiver that is on or switching off (a scene
// without one, such as the loading scene, allows it).
bool AudioStandbyAllowed(const Runtime& runtime);

}  // namespace keldrim
