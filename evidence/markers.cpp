/*
 * Pairs markers with log words in one forward pass; a marker without a match leaves the search
 * position where it was, so the markers after it can still match.
 */
#include "evidence/markers.h"

namespace keldrim {

std::vector<std::optional<std::size_t>> AlignMarkers(const std::vector<std::string>& logWords,
                                                     const std::vector<std::string>& markerWords) {
  std::vector<std::optional<std::size_t>> out;
  std::size_t next = 0;
  for (const std::string& m : markerWords) {
    std::size_t i = next;
    while (i < logWords.size() && logWords[i] != m) ++i;
    if (i < logWords.size()) {
      out.emplace_back(i);
      next = i + 1;
    } else {
      out.emplace_back();
    }
  }
  return out;
}

}  // namespace keldrim
