#pragma once
// Keeps its button from being pressed for the first three seconds of real time after the
// scene starts, then enables it for good.
#include "platform/elements/button.h"
#include "platform/runtime/component.h"
#include "platform/runtime/sequence.h"

namespace keldrim {

class WaitforButton : public Component {
 public:
  Button* button = nullptr;

  void OnSceneStart() override;
  // Started from its handle by OnSceneStart.
  Sequence WaitButton();
};

}  // namespace keldrim
