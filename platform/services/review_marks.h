#pragma once
// What reviewers heard at each word of an archived on-period, marked blind (the word hidden
// while its moment of the recording plays). Kept beside the archive, read by the archive
// detail (agreement between reviewers) and carried in a session package.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldrim {

enum class ReviewMark { HeardVoice, Unclear, Nothing };

// "heard a voice", "unclear", "nothing"; a mark from text, or nullopt for an unknown one.
std::string_view ReviewMarkName(ReviewMark mark);
std::optional<ReviewMark> ReviewMarkFromName(std::string_view name);

struct ReviewEntry {
  std::int64_t period = 0;    // the archive's on-period
  std::int64_t recordId = 0;  // the archive id of the word record marked
  std::string reviewer;       // as the reviewer gave it
  ReviewMark mark = ReviewMark::Nothing;
  std::int64_t utcMillis = 0;  // when the mark was made
  bool operator==(const ReviewEntry&) const = default;
};

class ReviewMarks {
 public:
  virtual ~ReviewMarks() = default;
  // Keeps `entry`, replacing an earlier mark of the same reviewer on the same record;
  // false (with a warning logged) when it could not be written.
  virtual bool Put(const ReviewEntry& entry) = 0;
  // The marks of one on-period, by record id then reviewer.
  virtual std::vector<ReviewEntry> ForPeriod(std::int64_t period) = 0;
};

// Keeps marks in memory only; for tests and as the fallback when no file can be used.
class MemoryReviewMarks final : public ReviewMarks {
 public:
  bool Put(const ReviewEntry& entry) override;
  std::vector<ReviewEntry> ForPeriod(std::int64_t period) override;

 private:
  std::vector<ReviewEntry> entries_;
};

}  // namespace keldrim
