#include "platform/elements/marker_layout.h"

#include <algorithm>
#include <optional>

namespace keldrim {

std::vector<MarkerLabel> LayOutMarkerLabels(const std::vector<float>& xs,
                                            const std::function<float(std::size_t)>& widthOf,
                                            float width, float gap, float margin, int selected) {
  std::vector<MarkerLabel> out;
  auto place = [&](std::size_t i, float w) {
    return std::clamp(xs[i] - w / 2, margin, std::max(margin, width - margin - w));
  };
  // The picked word goes first, in the lower row; the others make room for it.
  std::optional<MarkerLabel> picked;
  if (selected >= 0 && static_cast<std::size_t>(selected) < xs.size()) {
    const auto i = static_cast<std::size_t>(selected);
    const float w = widthOf(i);
    picked = MarkerLabel{i, 0, place(i, w), w};
  }
  float rowEnd[2] = {-1e9f, -1e9f};
  for (std::size_t i = 0; i < xs.size(); ++i) {
    if (picked && i == picked->marker) {
      out.push_back(*picked);
      rowEnd[0] = std::max(rowEnd[0], picked->left + picked->width);
      continue;
    }
    // A word starts left of its line: with both rows taken past the line it cannot fit.
    if (xs[i] < std::min(rowEnd[0], rowEnd[1]) + gap) continue;
    const float w = widthOf(i);
    const float left = place(i, w);
    int row = static_cast<int>(i % 2);
    auto fits = [&](int r) {
      if (left < rowEnd[r] + gap || left + w > width - margin + 0.01f) return false;
      // Clear of the picked word, which is laid out ahead of its turn.
      return !(picked && r == 0 && i < picked->marker && left + w + gap > picked->left);
    };
    if (!fits(row)) row = 1 - row;
    if (!fits(row)) continue;
    rowEnd[row] = left + w;
    out.push_back({i, row, left, w});
  }
  return out;
}

}  // namespace keldrim
