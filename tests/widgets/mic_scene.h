#pragma once
// A microphone monitor wired as a scene wires it: its source, its off mark shown, its on
// mark hidden.
#include "platform/elements/audio_source.h"
#include "platform/runtime/scene.h"
#include "widgets/mic.h"

namespace keldrim::test {

inline Mic& AddMicMonitor(Scene& scene) {
  Element& e = scene.Root().AddChild<Element>("mic");
  Mic& monitor = e.AddComponent<Mic>();
  monitor.mic = &e.AddChild<AudioSource>("source");
  monitor.mic->loop = true;
  monitor.micOff = &e.AddChild<Element>("micOff");
  monitor.micStart = &e.AddChild<Element>("micStart");
  monitor.micStart->Hide();
  monitor.micNoDevice = &e.AddChild<Element>("micNoDevice");
  monitor.micNoDevice->Hide();
  return monitor;
}

}  // namespace keldrim::test
