#pragma once
// The session archive: every record of the history kept as a row with its fields, so that
// sessions can be browsed and exported long after the history text was cleared.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace keldrim {

enum class RecordKind { PowerOn, Word, PowerOff };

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

  bool operator==(const PeriodSummary&) const = default;
};

class SessionArchive {
 public:
  virtual ~SessionArchive() = default;
  // Files `record` durably in one transaction, giving it the next id; false (with a
  // warning logged) when it could not be written.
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
  // The records of one on-period, or of all when `period` is empty, oldest first.
  virtual std::vector<ArchiveRecord> Records(std::optional<std::int64_t> period) = 0;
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
