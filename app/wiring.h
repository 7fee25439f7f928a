#pragma once
// The pointer fields a scene must wire, by name: the builder refuses to start a scene
// with one left null, and tests check names against the elements behind them.
#include <vector>

#include "core/itc_mod.h"
#include "navigation/menu_controller1.h"

namespace keldrim {

struct WiredField {
  const char* name;
  const void* ptr;
};

std::vector<WiredField> ReceiverWiring(const ITCmod& c);
std::vector<WiredField> ToggleWiring(const MenuController1& m);

}  // namespace keldrim
