#include "platform/services/journal.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace keldrim {

std::int64_t SystemUtcMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const JournalRecord& Journal::Append(JournalRecord record) {
  record.sequence = next_++;
  record.utcMillis = utcNow ? utcNow() : SystemUtcMillis();
  record.seed = seed;
  records_.push_back(std::move(record));
  return records_.back();
}

void Journal::Clear() {
  records_.clear();
  ++clears_;
}

Journal::Batch Journal::Read(Cursor& cursor) const {
  Batch batch;
  batch.cleared = cursor.clears != clears_;
  // records_ holds the sequences first .. next_ - 1.
  const std::uint64_t first = next_ - records_.size();
  const std::uint64_t from = batch.cleared ? first : std::clamp(cursor.next, first, next_);
  batch.records = std::span<const JournalRecord>(records_).subspan(from - first);
  cursor = End();
  return batch;
}

}  // namespace keldrim
