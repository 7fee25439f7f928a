#pragma once
// What an element's drawing depends on, folded into one number: two equal signatures
// draw the same pixels (at the same view), so a kept drawing can be used again.
#include <cstddef>
#include <cstdint>

#include "platform/elements/label.h"

namespace keldrim {

// The lines of a label that a bound scroll bar shows: [first, first + count). Not
// `scrolled` when the label has no bar or all its lines fit.
struct LineWindow {
  bool scrolled = false;
  bool atEnd = false;  // the window ends at the last line
  std::size_t first = 0, count = 0;
};
LineWindow ScrolledLines(const Label& label);

// `origin` is the element's lower-left corner on the canvas, `degrees` its world rotation.
std::uint64_t DrawSignature(const Element& e, Vec2 origin, float degrees);

}  // namespace keldrim
