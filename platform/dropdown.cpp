/*
 * Replaces a dropdown's options or chosen index, calling MarkDirty only when the new value
 * differs.
 */
#include "platform/elements.h"

namespace keldrim {

void Dropdown::SetOptions(std::vector<std::string> options) {
  if (options == options_) return;
  options_ = std::move(options);
  MarkDirty();
}

void Dropdown::SetValue(int index) {
  if (index == value_) return;
  value_ = index;
  MarkDirty();
}

}  // namespace keldrim
