/*
 * Reaches the runtime's scheduler, services and frame times through scene_. The sequence calls and
 * the destructor check for a null scene_; the plain getters dereference it, so they need an
 * attached component.
 */
#include "platform/runtime/component.h"

#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"

namespace keldrim {

// Sequences are registered with this pointer as their owner, so they must be stopped before it
// dangles.
Component::~Component() {
  if (scene_) scene_->GetRuntime().Sequences().StopAll(this);
}

Runtime& Component::GetRuntime() const { return scene_->GetRuntime(); }

Services& Component::Svc() const { return scene_->Svc(); }

void Component::StartSequence(Sequence sequence) {
  StartSequence(std::string(), std::move(sequence));
}

void Component::StartSequence(std::string name, Sequence sequence) {
  // The sequence is dropped, not kept for a later attachment.
  if (!scene_) {
    Log::Warning("component not attached to a scene started a sequence; it does not run");
    return;
  }
  GetRuntime().Sequences().Start(this, std::move(sequence), std::move(name));
}

void Component::StopSequence(std::string_view name) {
  if (scene_) GetRuntime().Sequences().StopByName(this, name);
}

void Component::StopAllSequences() {
  if (scene_) GetRuntime().Sequences().StopAll(this);
}

float Component::DeltaTime() const { return GetRuntime().Time().deltaTime; }

double Component::Time() const { return GetRuntime().Time().time; }

bool Component::IsPlaying() const { return GetRuntime().IsPlaying(); }

}  // namespace keldrim
