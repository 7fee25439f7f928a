/*
 * Each Tick shows the hint exactly while the history label, held by reference, has no text.
 */
#include "widgets/empty_history_hint.h"

namespace keldrim {

EmptyHistoryHint::EmptyHistoryHint(const Label& history, Element& hint)
    : history_(history), hint_(hint) {}

void EmptyHistoryHint::Tick() { hint_.SetShown(history_.Text().empty()); }

}  // namespace keldrim
