#pragma once
// The browser's side of the service interfaces: the shell (tabs, wake lock), the battery,
// the culture from the browser's Intl, and the store and archive that write the files to
// IndexedDB after each change.
#include <memory>
#include <string>

#include "platform/services/archive.h"
#include "platform/services/battery.h"
#include "platform/services/culture.h"
#include "platform/services/shell.h"
#include "platform/services/store.h"

namespace keldrim::web {

class BrowserShell final : public SystemShell {
 public:
  void KeepScreenOn() override;
  bool OpenUrl(const std::string& url) override;
};

// navigator.getBattery() where the browser has it; no level otherwise (the gauge's "--%").
class BrowserBattery final : public BatteryInfo {
 public:
  float Level() override;
  BatteryStatus Status() override;
};

// The culture `name` ("de_DE"; empty: the browser's language) with the separators the
// browser's Intl gives for it; the invariant culture's where it has none.
Culture BrowserCulture(const std::string& name);

// What the panel says when the history does not survive the page (empty when it does).
std::string StorageNotice();

// A store whose every write is followed by a write of the files to IndexedDB.
class SyncedStore final : public KeyValueStore {
 public:
  explicit SyncedStore(KeyValueStore& inner) : inner_(inner) {}
  std::string GetString(std::string_view key, std::string_view fallback) override {
    return inner_.GetString(key, fallback);
  }
  bool SetString(std::string_view key, std::string_view value) override;
  std::string Notice() const override;

 private:
  KeyValueStore& inner_;
};

// The same for the session archive.
class SyncedArchive final : public SessionArchive {
 public:
  explicit SyncedArchive(SessionArchive& inner) : inner_(inner) {}
  bool Append(const ArchiveRecord& record) override;
  bool Clear() override;
  void Tidy() override;
  std::int64_t LastPeriod() override { return inner_.LastPeriod(); }
  std::vector<PeriodSummary> Periods() override { return inner_.Periods(); }
  std::int64_t PeriodCount() override { return inner_.PeriodCount(); }
  std::vector<PeriodSummary> PeriodPage(std::int64_t offset, int limit) override {
    return inner_.PeriodPage(offset, limit);
  }
  int OlderPeriodsStartedWith(const PeriodSummary& p) override {
    return inner_.OlderPeriodsStartedWith(p);
  }
  std::vector<ArchiveRecord> Records(std::optional<std::int64_t> period) override {
    return inner_.Records(period);
  }
  std::unique_ptr<ArchiveReader> Reader(std::optional<std::int64_t> period) override {
    return inner_.Reader(period);
  }
  std::string Notice() const override;

 private:
  SessionArchive& inner_;
};

}  // namespace keldrim::web
