#pragma once
// The power key. The receiver's handler tests only whether it is on, so the key keeps
// presses from reaching it while a switch is under way.
#include "core/itc_mod.h"

namespace keldrim {

// False while a switch is under way: from the press that starts a power-off (it sets
// `turningOff` at once, so a second press in the same frame's input is held too), while
// the turning face shows, and after a power-off has completed but before its sequence
// has given the session keys back.
bool PowerKeyTakesPress(const ITCmod& c);

// A press of the power key: passed on to ClickedStart when the key takes it.
void PressPowerKey(ITCmod& c);

}  // namespace keldrim
