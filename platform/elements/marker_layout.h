#pragma once
// Where the words of a waveform's markers go: in one of two rows, each word centred on its
// line where it fits, and left out where neither row has room, so that no two words ever
// overprint however crowded the markers are.
#include <cstddef>
#include <functional>
#include <vector>

namespace keldrim {

struct MarkerLabel {
  std::size_t marker = 0;  // index into the markers
  int row = 0;             // 0: the lower row, 1: the upper
  float left = 0, width = 0;
};

// `xs`: each marker's line, in order along the width; `widthOf(i)`: the width of marker
// i's word, asked only of words that could still fit. Words keep `gap` apart and within
// [margin, width - margin]; `selected` (when a marker) is placed first and always shown.
std::vector<MarkerLabel> LayOutMarkerLabels(const std::vector<float>& xs,
                                            const std::function<float(std::size_t)>& widthOf,
                                            float width, float gap, float margin = 4,
                                            int selected = -1);

}  // namespace keldrim
