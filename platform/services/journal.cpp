#include "platform/services/journal.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <memory>
#include <utility>

namespace keldrim {

std::int64_t SystemUtcMillis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const JournalRecord& Journal::Append(JournalRecord record) {
  Trim();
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

Journal::Cursor Journal::End() {
  Cursor cursor;
  cursor.at_ = std::make_shared<Cursor::Position>(Cursor::Position{next_, clears_});
  followers_.push_back(cursor.at_);
  return cursor;
}

Journal::Batch Journal::Read(Cursor& cursor) {
  Batch batch;
  if (!cursor.at_) {  // its first read: all that is kept
    cursor = End();
    batch.records = records_;
    return batch;
  }
  Cursor::Position& at = *cursor.at_;
  batch.cleared = at.clears != clears_;
  const std::uint64_t from = batch.cleared ? First() : std::clamp(at.next, First(), next_);
  batch.records = std::span<const JournalRecord>(records_).subspan(from - First());
  at = {next_, clears_};
  return batch;
}

void Journal::Trim() {
  // A cursor that has not seen the last clear reads every record since it.
  std::uint64_t keepFrom = next_;
  std::erase_if(followers_, [&](const std::weak_ptr<Cursor::Position>& follower) {
    const std::shared_ptr<Cursor::Position> at = follower.lock();
    if (!at) return true;
    keepFrom = std::min(keepFrom, at->clears == clears_ ? at->next : First());
    return false;
  });
  if (keepFrom <= First()) return;
  records_.erase(records_.begin(),
                 records_.begin() + static_cast<std::ptrdiff_t>(keepFrom - First()));
  // A reader that fell far behind once does not keep the room it needed.
  if (records_.capacity() > 64 && records_.size() < records_.capacity() / 4)
    records_.shrink_to_fit();
}

}  // namespace keldrim
