/*
 * Passes a power key press on to the receiver's ClickedStart, unless the receiver's flags and
 * visible keys show a switch still under way.
 */
#include "app/power_key.h"

#include "platform/runtime/scene.h"

namespace keldrim {

bool PowerKeyTakesPress(const ITCmod& c) {
  if (c.turningOff || c.turningBtn->IsShownSelf()) return false;
  return !(c.startBtn->IsShownSelf() && !c.sessionBtns->IsShownSelf());
}

void PressPowerKey(ITCmod& c) {
  if (PowerKeyTakesPress(c)) c.ClickedStart();
}

}  // namespace keldrim
