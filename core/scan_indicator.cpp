// The scan indicator: an optional blue phase for a pending word, then the black/red blink.
#include "core/itc_mod.h"
#include "platform/runtime/scene.h"

namespace keldrim {

Sequence ITCmod::BeginScan() {
  if (isScan && gotWord) {
    blackL->Hide();
    redL->Hide();
    blueL->Show();
    co_await WaitSeconds(2);

    blackL->Show();
    blueL->Hide();
    StartSequence(Scan());
    // A cycle start consumed the pending word and a new scan began meanwhile.
    if (!(isScan && !gotWord)) co_return;
    co_await WaitSeconds(1);
    StartSequence(Scan());
  } else if (isScan) {
    co_await WaitSeconds(1);
    StartSequence(Scan());
  }
}

Sequence ITCmod::Scan() {
  if (!isScan) co_return;
  yellowL->Hide();
  redL->Hide();
  blackL->Show();
  co_await WaitSeconds(1);
  for (;;) {
    yellowL->Hide();
    redL->Show();
    blackL->Hide();
    co_await WaitSeconds(1);

    blueL->Hide();
    redL->Show();
    blackL->Hide();
    if (!isScan) co_return;
    yellowL->Hide();
    redL->Hide();
    blackL->Show();
    co_await WaitSeconds(1);
  }
}

}  // namespace keldrim
