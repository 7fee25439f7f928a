#include "navigation/waitfor_button.h"

namespace keldrim {

void WaitforButton::OnSceneStart() {
  button->SetInteractable(false);
  StartSequence(WaitButton());
}

Sequence WaitforButton::WaitButton() {
  // Real time: a paused or slowed time scale does not lengthen the wait.
  co_await WaitRealSeconds(3);
  button->SetInteractable(true);
}

}  // namespace keldrim
