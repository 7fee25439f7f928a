#pragma once
// A main scene on the virtual clock, driven through the runtime's input queue.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "app/scenes.h"
#include "core/itc_mod.h"
#include "navigation/menu_controller1.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"

namespace keldrim::test {

inline ITCmod& Receiver(const Scene& scene) {
  ITCmod* itc = scene.FindComponent<ITCmod>();
  if (!itc) throw std::runtime_error("no receiver in the scene");
  return *itc;
}

inline MenuController1& Toggles(const Scene& scene) {
  MenuController1* m = scene.FindComponent<MenuController1>();
  if (!m) throw std::runtime_error("no panel toggles in the scene");
  return *m;
}

// The canvas point a press on `e` should use: its centre.
inline Vec2 CentreOf(const Element& e) {
  Vec2 corners[4];
  e.WorldCorners(corners);
  return {(corners[0].x + corners[2].x) / 2, (corners[0].y + corners[2].y) / 2};
}

// Press and release over an element, through the runtime's input queue.
inline void Tap(Runtime& runtime, FrameDriver& driver, const Element& e) {
  const Vec2 at = CentreOf(e);
  runtime.PostPointer(Runtime::PointerAction::Move, at);
  runtime.PostPointer(Runtime::PointerAction::Down, at);
  runtime.PostPointer(Runtime::PointerAction::Up, at);
  driver.Step();
}

inline Element& Named(const Scene& scene, std::string_view name) {
  Element* e = scene.Find(name);
  if (!e) throw std::runtime_error("no element " + std::string(name));
  return *e;
}

}  // namespace keldrim::test
