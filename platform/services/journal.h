#pragma once
// The receiver's journal: every record of its history as it was made, typed, appended next
// to the history entry. Readers (the session archive, the recorder, later ones) each keep a
// cursor and read, after a frame step, what was appended since their last read; nobody parses
// the history text back. A record is kept only until every reader has read it, so the journal
// stays a few records long however long the session. Plain data, so that any layer can read it.
#include <cstdint>
#include <functional>
#include <memory>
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
  // Where one reader is. The journal keeps each record until every cursor that follows it
  // has read past it, and no longer: a reader that stops reading should drop its cursor
  // (assign it `{}`), or the records it has not read stay. Move-only; it may outlive the
  // journal.
  class Cursor {
   public:
    // Follows nothing yet: its first read returns every record the journal still keeps, and
    // from then on it follows.
    Cursor() = default;
    Cursor(Cursor&&) noexcept = default;
    Cursor& operator=(Cursor&&) noexcept = default;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Whether it follows a journal (it was given by End() or has read).
    bool Following() const { return at_ != nullptr; }
    // The sequence of the first record it has not read yet; 0 while it follows nothing.
    std::uint64_t Next() const { return at_ ? at_->next : 0; }

   private:
    friend class Journal;
    struct Position {
      std::uint64_t next = 1;    // the sequence of the first record not read yet
      std::uint64_t clears = 0;  // clears seen so far
    };
    std::shared_ptr<Position> at_;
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

  // Appends `record`, giving it the next sequence, the UTC time and the seed. Records every
  // following cursor has read go first (the history keeps their text).
  const JournalRecord& Append(JournalRecord record);
  // The history was cleared: its records go, and every cursor's next read says so.
  void Clear();

  // A cursor past every record appended so far (and every clear): it reads what comes next,
  // and the journal keeps that for it.
  Cursor End();
  // The records appended since `cursor`'s last read, oldest first; moves the cursor past them.
  Batch Read(Cursor& cursor);

  // The records kept, oldest first: those some cursor has not read yet, and the newest.
  const std::vector<JournalRecord>& Records() const { return records_; }

 private:
  // Drops the records that no following cursor still has to read.
  void Trim();
  std::uint64_t First() const { return next_ - records_.size(); }

  std::vector<JournalRecord> records_;  // the sequences First() .. next_ - 1
  std::vector<std::weak_ptr<Cursor::Position>> followers_;
  std::uint64_t next_ = 1;
  std::uint64_t clears_ = 0;
};

}  // namespace keldrim
