/*
 * Allows standby when there is no current scene, no ITCmod in it, or one neither started nor
 * turning off.
 */
#include "app/audio_standby.h"

#include "core/itc_mod.h"
#include "platform/runtime/scene.h"

namespace keldrim {

bool AudioStandbyAllowed(const Runtime& runtime) {
  const Scene* scene = runtime.CurrentScene();
  const ITCmod* itc = scene ? scene->FindComponent<ITCmod>() : nullptr;
  return !itc || (!itc->isStarted && !itc->turningOff);
}

}  // namespace keldrim
