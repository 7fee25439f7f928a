#pragma once
// A recording's word markers lined up with the word log of its on-period.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace keldrim {

// For each marker word (in order), the index into `logWords` of the word it marks: the next
// log word, after the previous match, that equals it; nullopt when none is left. A recording
// begun after the power-on (REC armed later) marks a later part of the log.
std::vector<std::optional<std::size_t>> AlignMarkers(const std::vector<std::string>& logWords,
                                                     const std::vector<std::string>& markerWords);

}  // namespace keldrim
