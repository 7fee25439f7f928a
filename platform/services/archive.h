#pragma once
// The session archive: every record of the history kept as a row with its fields, so that
// sessions can be browsed and exported long after the history text was cleared.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldrim {

enum class RecordKind { PowerOn, Word, PowerOff };

struct ChainLink;  // platform/services/record_chain.h

// "power-on", "word", "power-off"; a kind from text, or nullopt for an unknown name.
std::string_view RecordKindName(RecordKind kind);
std::optional<RecordKind> RecordKindFromName(std::string_view name);

struct ArchiveRecord {
  std::int64_t id = 0;      // given by the archive; increases with every record
  std::int64_t period = 0;  // the on-period: one power-on and what followed it
  RecordKind kind = RecordKind::Word;
  std::string word;                   // the shown word; empty for power-on and power-off
  std::string session;                // the on-period's session name
  std::string location;               // the on-period's location
  std::string date;                   // local date text as the record has it; empty for power-off
  std::string time;                   // local time text as the record has it; empty for power-off
  std::int64_t utcMillis = 0;         // when the record was filed, ms since 1970 UTC
  std::optional<std::uint64_t> seed;  // the run's random seed, when known
  std::string text;                   // the record exactly as the history holds it
  // A power-on record only: the target words entered before it, one a line (empty: none).
  // Hashed into the record's chain link (platform/services/record_chain.h).
  std::string targets;

  bool operator==(const ArchiveRecord&) const = default;
};

// One on-period as the archive browser lists it.
struct PeriodSummary {
  std::int64_t period = 0;
  std::string session;
  std::string location;
  std::string date;  // of its power-on record, else of its first record
  std::string time;
  std::int64_t firstUtcMillis = 0;
  std::int64_t lastUtcMillis = 0;
  int words = 0;
  bool complete = false;  // its power-off record is archived
  // The on time as the history gives it ("2 Minutes 32 Seconds", the first line of the
  // power-off record); empty while the period has no power-off record.
  std::string onTime;

  bool operator==(const PeriodSummary&) const = default;
};

// Reads records oldest first from the archive as it stood when reading began, on any one
// thread (not necessarily the one that made it), while the archive goes on being written.
class ArchiveReader {
 public:
  virtual ~ArchiveReader() = default;
  // How many records the reading gives; -1 when the archive cannot be read (Error() says).
  virtual std::int64_t Count() = 0;
  // The next record into `record` (its strings reuse their storage); false at the end or
  // on a failure (Error() then says what failed).
  virtual bool Next(ArchiveRecord& record) = 0;
  virtual std::string Error() const = 0;
};

// Hands out records kept in memory (a copy taken when it was made).
class VectorArchiveReader final : public ArchiveReader {
 public:
  explicit VectorArchiveReader(std::vector<ArchiveRecord> records) : records_(std::move(records)) {}
  std::int64_t Count() override { return static_cast<std::int64_t>(records_.size()); }
  bool Next(ArchiveRecord& record) override;
  std::string Error() const override { return {}; }

 private:
  std::vector<ArchiveRecord> records_;
  std::size_t next_ = 0;
};

class SessionArchive {
 public:
  virtual ~SessionArchive() = default;
  // Files `record` durably in one transaction, giving it the next id; false (with a
  // warning logged) when it could not be written. An archive that writes on a thread of its
  // own (with the store, a frame's writes together) tells a later failure through Notice().
  virtual bool Append(const ArchiveRecord& record) = 0;
  // Removes every record (at once as far as every reader sees); false (with a warning
  // logged) when it failed.
  virtual bool Clear() = 0;
  // A bounded slice of work left over from a clear (erasing the cleared rows from the
  // file); called once a frame, so that no single frame pays for a large clear.
  virtual void Tidy() {}
  // The highest on-period filed so far, 0 when there is none.
  virtual std::int64_t LastPeriod() = 0;
  // On-periods, newest first.
  virtual std::vector<PeriodSummary> Periods() = 0;
  // How many on-periods there are, and `limit` of them from the `offset`-th newest on,
  // newest first: what one page of a list costs, however large the archive.
  virtual std::int64_t PeriodCount();
  virtual std::vector<PeriodSummary> PeriodPage(std::int64_t offset, int limit);
  // How many on-periods older than `p` have a head of the same date and time (periods
  // begun in the same second, the clock set back in between).
  virtual int OlderPeriodsStartedWith(const PeriodSummary& p);
  // The records of one on-period, or of all when `period` is empty, oldest first.
  virtual std::vector<ArchiveRecord> Records(std::optional<std::int64_t> period) = 0;
  // The same records, read one at a time (see ArchiveReader); cheap to make, the reading
  // happens on the reader's calls.
  virtual std::unique_ptr<ArchiveReader> Reader(std::optional<std::int64_t> period);
  // The chain links (platform/services/record_chain.h) of one on-period's records, or of
  // all when `period` is empty, oldest first; a record kept before records were chained
  // has none. An archive that keeps no chain gives none.
  virtual std::vector<ChainLink> ChainLinks(std::optional<std::int64_t> period);
  // What the user must be told about the archive (it lives in memory only, say); empty
  // when all is well.
  virtual std::string Notice() const { return {}; }
};

// Keeps records in memory only; for tests and as the fallback when no file can be used.
class MemoryArchive final : public SessionArchive {
 public:
  MemoryArchive() = default;
  explicit MemoryArchive(std::string notice) : notice_(std::move(notice)) {}
  bool Append(const ArchiveRecord& record) override;
  bool Clear() override;
  std::int64_t LastPeriod() override;
  std::vector<PeriodSummary> Periods() override;
  std::vector<ArchiveRecord> Records(std::optional<std::int64_t> period) override;
  std::string Notice() const override { return notice_; }

 private:
  std::vector<ArchiveRecord> records_;
  std::int64_t nextId_ = 1;
  std::string notice_;
};

// The summaries of `records` (oldest first), newest period first. Shared by every archive
// that does not compute them itself.
std::vector<PeriodSummary> SummarizePeriods(const std::vector<ArchiveRecord>& records);

}  // namespace keldrim
