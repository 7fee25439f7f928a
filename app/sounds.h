#pragma once
// The panel's short sounds, synthesised at start-up (no sound files ship with the app):
// 44100 Hz stereo float PCM with short fades at both ends so they start and stop without
// a click.
#include "platform/services/audio.h"

namespace keldrim {

inline constexpr double kPlatesOpeningSeconds = 0.6;
inline constexpr double kPowerOnSeconds = 0.3;
inline constexpr double kPowerOffSeconds = 0.4;

// The cover plates sliding open: a rising sweep with a little mechanical hiss.
ClipPtr SynthPlatesOpening();
// Power on: a two-tone upward chirp.
ClipPtr SynthPowerOn();
// Power off: a falling tone.
ClipPtr SynthPowerOff();

}  // namespace keldrim
