/*
 * Sets the legend's colour each Tick from whether its key is interactable.
 */
#include "widgets/legend_follows_key.h"

namespace keldrim {

void LegendFollowsKey::Tick() { legend->SetColor(key->Interactable() ? lit : dim); }

}  // namespace keldrim
