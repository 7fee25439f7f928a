#pragma once
// The recording view: an overlay panel with a recording's waveform and its words marked on
// it; a press on a word plays the recording from there through the scene's audio. The sound
// is never held: the wave is read in one pass on a thread of its own while the view shows
// how far it got, and a word plays by streaming from the file.
#include <string>

#include "platform/runtime/element.h"

namespace keldrim {

// Opens the view over `device` (the panel's canvas-sized root) for the recording `name`
// (as the recordings service lists it). It says so in the view, and why, when the recording
// cannot be read; false then.
bool ShowRecording(Element& device, const std::string& name);
// The newest recording, or the view saying there is none yet.
bool ShowLastRecording(Element& device);
// Blocks until the open view's wave has been read; the next frame shows it (for tests and
// benchmarks).
void WaitForRecordingWave(Element& device);

}  // namespace keldrim
