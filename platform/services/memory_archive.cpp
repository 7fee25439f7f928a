/*
 * Keeps session records in a vector and derives the rest from them on request: period summaries,
 * pages, counts and readers. The SessionArchive methods here build on Periods() and Records(),
 * which MemoryArchive answers from its vector with a fresh pass per call.
 */
#include <algorithm>
#include <map>

#include "platform/services/archive.h"

namespace keldrim {

std::string_view RecordKindName(RecordKind kind) {
  switch (kind) {
    case RecordKind::PowerOn:
      return "power-on";
    case RecordKind::Word:
      return "word";
    case RecordKind::PowerOff:
      return "power-off";
  }
  // A kind not listed above reads as a word.
  return "word";
}

std::optional<RecordKind> RecordKindFromName(std::string_view name) {
  for (RecordKind kind : {RecordKind::PowerOn, RecordKind::Word, RecordKind::PowerOff})
    if (RecordKindName(kind) == name) return kind;
  return std::nullopt;
}

// Groups by period in an ordered map, so one period's records need not be adjacent; walking the
// map backwards then puts the highest period first.
std::vector<PeriodSummary> SummarizePeriods(const std::vector<ArchiveRecord>& records) {
  std::map<std::int64_t, PeriodSummary> byPeriod;
  for (const ArchiveRecord& r : records) {
    auto [it, fresh] = byPeriod.try_emplace(r.period);
    PeriodSummary& s = it->second;
    if (fresh) {
      s.period = r.period;
      s.session = r.session;
      s.location = r.location;
      s.date = r.date;
      s.time = r.time;
      s.firstUtcMillis = r.utcMillis;
    }
    // A power-on record sets the start even when it is not the period's first; without one, the
    // first record seen provides it.
    if (r.kind == RecordKind::PowerOn) {
      s.date = r.date;
      s.time = r.time;
      s.firstUtcMillis = r.utcMillis;
    }
    s.lastUtcMillis = std::max(s.lastUtcMillis, r.utcMillis);
    if (r.kind == RecordKind::Word) ++s.words;
    // Only the first power-off counts. Its text up to the first line break is kept: "a\nb" gives
    // "a", and text without a break is kept whole.
    if (r.kind == RecordKind::PowerOff && !s.complete) {
      s.complete = true;
      s.onTime = r.text.substr(0, r.text.find('\n'));
    }
  }
  std::vector<PeriodSummary> out;
  out.reserve(byPeriod.size());
  for (auto it = byPeriod.rbegin(); it != byPeriod.rend(); ++it) out.push_back(it->second);
  return out;
}

bool VectorArchiveReader::Next(ArchiveRecord& record) {
  if (next_ >= records_.size()) return false;
  // Moved out rather than copied, so each record can be read only once.
  record = std::move(records_[next_++]);
  return true;
}

std::int64_t SessionArchive::PeriodCount() { return static_cast<std::int64_t>(Periods().size()); }

std::vector<PeriodSummary> SessionArchive::PeriodPage(std::int64_t offset, int limit) {
  std::vector<PeriodSummary> all = Periods();
  // Both ends stay inside the list: with 5 periods, offset 3 and limit 10 give begin 3 and end 5.
  // An offset past the end or a negative limit gives an empty page.
  const auto begin = static_cast<std::size_t>(
      std::clamp<std::int64_t>(offset, 0, static_cast<std::int64_t>(all.size())));
  const std::size_t end =
      std::min(all.size(), begin + static_cast<std::size_t>(std::max(0, limit)));
  return {all.begin() + static_cast<std::ptrdiff_t>(begin),
          all.begin() + static_cast<std::ptrdiff_t>(end)};
}

int SessionArchive::OlderPeriodsStartedWith(const PeriodSummary& p) {
  int n = 0;
  for (const PeriodSummary& q : Periods())
    if (q.period < p.period && q.date == p.date && q.time == p.time) ++n;
  return n;
}

std::unique_ptr<ArchiveReader> SessionArchive::Reader(std::optional<std::int64_t> period) {
  return std::make_unique<VectorArchiveReader>(Records(period));
}

bool MemoryArchive::Append(const ArchiveRecord& record) {
  records_.push_back(record);
  // Replaces whatever id the caller set. Clear leaves nextId_ alone, so ids are not reused after
  // it.
  records_.back().id = nextId_++;
  return true;
}

bool MemoryArchive::Clear() {
  records_.clear();
  return true;
}

// Gives 0 when there are no records, also after Clear.
std::int64_t MemoryArchive::LastPeriod() {
  std::int64_t last = 0;
  for (const ArchiveRecord& r : records_) last = std::max(last, r.period);
  return last;
}

std::vector<PeriodSummary> MemoryArchive::Periods() { return SummarizePeriods(records_); }

std::vector<ArchiveRecord> MemoryArchive::Records(std::optional<std::int64_t> period) {
  if (!period) return records_;
  std::vector<ArchiveRecord> out;
  for (const ArchiveRecord& r : records_)
    if (r.period == *period) out.push_back(r);
  return out;
}

}  // namespace keldrim
