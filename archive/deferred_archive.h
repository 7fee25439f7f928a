#pragma once
// The session archive lives in the history store's file and may only be opened once the
// store has opened it (an unreadable file is set aside first). The store opens on a thread
// of its own while the first frames show, so the archive opens at its first use, which comes
// with the main scene, long after.
#include <functional>
#include <memory>

#include "platform/services/archive.h"
#include "platform/services/record_chain.h"

namespace keldrim {

class DeferredArchive final : public SessionArchive {
 public:
  using Opener = std::function<std::unique_ptr<SessionArchive>()>;
  // At the first use, `storeReady` waits until the store has opened (or set aside) the
  // file, and then `open` (which must not return null) opens the archive.
  DeferredArchive(std::function<void()> storeReady, Opener open)
      : storeReady_(std::move(storeReady)), open_(std::move(open)) {}
  bool Append(const ArchiveRecord& record) override { return Get().Append(record); }
  bool Clear() override { return Get().Clear(); }
  void Tidy() override { Get().Tidy(); }
  std::int64_t LastPeriod() override { return Get().LastPeriod(); }
  std::vector<PeriodSummary> Periods() override { return Get().Periods(); }
  std::int64_t PeriodCount() override { return Get().PeriodCount(); }
  std::vector<PeriodSummary> PeriodPage(std::int64_t offset, int limit) override {
    return Get().PeriodPage(offset, limit);
  }
  int OlderPeriodsStartedWith(const PeriodSummary& p) override {
    return Get().OlderPeriodsStartedWith(p);
  }
  std::unique_ptr<ArchiveReader> Reader(std::optional<std::int64_t> period) override {
    return Get().Reader(period);
  }
  std::vector<ArchiveRecord> Records(std::optional<std::int64_t> period) override {
    return Get().Records(period);
  }
  std::vector<ChainLink> ChainLinks(std::optional<std::int64_t> period) override {
    return Get().ChainLinks(period);
  }
  std::string Notice() const override { return Get().Notice(); }

 private:
  SessionArchive& Get() const;
  std::function<void()> storeReady_;
  Opener open_;
  mutable std::unique_ptr<SessionArchive> archive_;
};

}  // namespace keldrim
