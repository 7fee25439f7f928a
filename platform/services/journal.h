#pragma once
// The receiver's journal: every record of its history as it was made, typed, appended next
// to the history entry. Readers (the session archive, the recorder, later ones) each keep a
// cursor and read, after a frame step, what was appended since their last read; nobody parses
// the history text back. Plain data, so that any layer can read it.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/services/archive.h"

namespace keldrim {

// Milliseconds since 1970 UTC, from the system clock.
std::int64_t SystemUtcMillis();

struct JournalRecord {
  // 1 for the first record of a launch, one more for each after it; never reused, not even
  // after a clear, so a reader can chain records by it.
  std::uint64_t sequence = 0;
  RecordKind kind = RecordKind::Word;
  std::string word;                   // the shown word; empty for power-on and power-off
  std::string session;                // the receiver's session name when the record was made
  std::string location;               // the receiver's location when the record was made
  std::string date;                   // local date text as the record shows it; empty for power-off
  std::string time;                   // local time text as the record shows it; empty for power-off
  std::int64_t utcMillis = 0;         // when it was made, ms since 1970 UTC
  std::optional<std::uint64_t> seed;  // the run's random seed, when known
  std::uint64_t frame = 0;            // the runtime frame it was made in
  double realTime = 0;  // the runtime's real seconds then: records' offsets from each other
  std::string text;     // the history entry, byte for byte
  // A power-on record only: the target words entered before it, one a line (empty: none).
  std::string targets;

  bool operator==(const JournalRecord&) const = default;
};

class Journal {
 public:
  // Where one reader is. A default cursor reads from the first record of the launch.
  struct Cursor {
    std::uint64_t next = 1;    // the sequence of the first record not read yet
    std::uint64_t clears = 0;  // clears seen so far
  };
  // What a read returns. When `cleared`, the history was cleared since the last read: the
  // records before the clear are gone, and `records` all came after it. The span lasts
  // until the next Append or Clear.
  struct Batch {
    bool cleared = false;
    std::span<const JournalRecord> records;
  };

  // Stamped on every record as it is appended.
  std::optional<std::uint64_t> seed;
  std::function<std::int64_t()> utcNow = SystemUtcMillis;

  // Appends `record`, giving it the next sequence, the UTC time and the seed.
  const JournalRecord& Append(JournalRecord record);
  // The history was cleared: its records go, and every cursor's next read says so.
  void Clear();

  // A cursor past every record appended so far (and every clear): it reads what comes next.
  Cursor End() const { return {next_, clears_}; }
  // The records appended since `cursor`'s last read, oldest first; moves the cursor past them.
  Batch Read(Cursor& cursor) const;

  // The records since the last clear, oldest first.
  const std::vector<JournalRecord>& Records() const { return records_; }

 private:
  std::vector<JournalRecord> records_;
  std::uint64_t next_ = 1;
  std::uint64_t clears_ = 0;
};

}  // namespace keldrim
