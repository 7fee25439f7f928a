/*
 * Gives marks their text names and keeps entries in a vector, unordered until ForPeriod copies out
 * and sorts one period's.
 */
#include "platform/services/review_marks.h"

#include <algorithm>
#include <tuple>

namespace keldrim {

std::string_view ReviewMarkName(ReviewMark mark) {
  switch (mark) {
    case ReviewMark::HeardVoice:
      return "heard a voice";
    case ReviewMark::Unclear:
      return "unclear";
    case ReviewMark::Nothing:
      break;
  }
  return "nothing";
}

std::optional<ReviewMark> ReviewMarkFromName(std::string_view name) {
  // Comparing through ReviewMarkName keeps both directions in step; a new mark must also join this
  // list.
  for (ReviewMark m : {ReviewMark::HeardVoice, ReviewMark::Unclear, ReviewMark::Nothing}) {
    if (ReviewMarkName(m) == name) return m;
  }
  return std::nullopt;
}

bool MemoryReviewMarks::Put(const ReviewEntry& entry) {
  // The period is not part of the match, so putting the same record and reviewer under another
  // period moves the entry there.
  auto same = std::find_if(entries_.begin(), entries_.end(), [&](const ReviewEntry& e) {
    return e.recordId == entry.recordId && e.reviewer == entry.reviewer;
  });
  if (same != entries_.end()) {
    *same = entry;
  } else {
    entries_.push_back(entry);
  }
  return true;
}

std::vector<ReviewEntry> MemoryReviewMarks::ForPeriod(std::int64_t period) {
  std::vector<ReviewEntry> out;
  for (const ReviewEntry& e : entries_) {
    if (e.period == period) out.push_back(e);
  }
  // Put keeps each record and reviewer pair unique, so no ties arise and the order is fully
  // determined.
  std::sort(out.begin(), out.end(), [](const ReviewEntry& a, const ReviewEntry& b) {
    return std::tie(a.recordId, a.reviewer) < std::tie(b.recordId, b.reviewer);
  });
  return out;
}

}  // namespace keldrim
