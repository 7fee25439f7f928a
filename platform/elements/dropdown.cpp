/*
 * Stores a dropdown's options and index through SetDrawn, without checking one against the other.
 */
#include "platform/elements/dropdown.h"

namespace keldrim {

void Dropdown::SetOptions(std::vector<std::string> options) {
  SetDrawn(options_, std::move(options));
}

void Dropdown::SetValue(int index) { SetDrawn(value_, index); }

}  // namespace keldrim
