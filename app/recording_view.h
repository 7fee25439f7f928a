#pragma once
// The review of a recording: an overlay panel with the recording's waveform, its spectrogram
// and a time axis, its words marked on the wave and listed below it (the list and the markers
// select each other), a playhead with play, pause and stop, a loop around the picked word,
// filters on what is played (reverse, the voice band, a mains-hum notch), zoom and scroll by
// drag, wheel, keys and the + and - keys; and a blind review, where a reviewer marks what
// each word's moment holds with the word hidden. The sound is never held: the wave and the
// spectrogram are read on threads of their own (following a recording still being written),
// and playback streams from the file. Here the panel is built and wired to this build's
// backends; review/recording_viewer.h is the view itself.
#include <cstddef>
#include <string>

#include "platform/runtime/element.h"
#include "review/recording_viewer.h"

namespace keldrim {

// Opens the view over `device` (the panel's canvas-sized root) for the recording `name`
// (as the recordings service lists it). It says so in the view, and why, when the recording
// cannot be read; false then. With `period`, the blind review marks its words.
bool ShowRecording(Element& device, const std::string& name,
                   const ReviewedPeriod* period = nullptr);
// The newest recording, or the view saying there is none yet.
bool ShowLastRecording(Element& device);
// Plays the open recording from its marker `marker` (the word's row of the archive).
void PlayRecordingFrom(Element& device, std::size_t marker);
// Blocks until the open view's wave has been read as far as the file held when it was
// opened; the next frame shows it (for tests and benchmarks).
void WaitForRecordingWave(Element& device);

}  // namespace keldrim
