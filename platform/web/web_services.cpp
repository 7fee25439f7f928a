/*
 * Answers the app's service interfaces from what the web page reports. The store and archive
 * wrappers pass a change to the object they wrap first and ask for a storage sync second; a change
 * that reports failure is not synced. Trouble with that storage reaches the user through the
 * store's notice.
 */
#include "platform/web/web_services.h"

#include "platform/services/log.h"
#include "platform/web/web_page.h"

namespace keldrim::web {

void BrowserShell::KeepScreenOn() { web::KeepScreenOn(); }

bool BrowserShell::OpenUrl(const std::string& url) {
  if (web::OpenTab(url)) return true;
  Log::Warning("the browser did not open a tab for " + url + " (pop-ups blocked?)");
  return false;
}

float BrowserBattery::Level() { return BatteryLevel(); }

BatteryStatus BrowserBattery::Status() {
  switch (BatteryCharging()) {
    case 1:
      // A level of 1 while charging counts as full, so 0.99 is still Charging; when not charging,
      // even a level of 1 is Discharging.
      return BatteryLevel() >= 1 ? BatteryStatus::Full : BatteryStatus::Charging;
    case 0:
      return BatteryStatus::Discharging;
    default:
      return BatteryStatus::Unknown;
  }
}

Culture BrowserCulture(const std::string& name) {
  std::string tag = name.empty() ? BrowserLanguage() : name;
  // "de_DE.UTF-8" and "de-DE" alike: Intl wants the second.
  if (std::size_t dot = tag.find('.'); dot != std::string::npos) tag.resize(dot);
  // With the encoding cut off, "de_DE.UTF-8" is "de_DE" here and "de-DE" for the lookup; the
  // culture's name is turned back to "de_DE" below.
  for (char& c : tag)
    if (c == '_') c = '-';
  Culture culture = InvariantCulture();
  if (tag.empty()) return culture;
  IntlParts parts = IntlFor(tag);
  if (!parts.ok) {
    Log::Warning("the browser knows no culture '" + tag + "': invariant formats are used");
    return culture;
  }
  culture.name = tag;
  for (char& c : culture.name)
    if (c == '-') c = '_';
  culture.dateSeparator = parts.dateSeparator;
  culture.amDesignator = parts.am;
  culture.pmDesignator = parts.pm;
  culture.decimalSeparator = parts.decimal;
  return culture;
}

std::string StorageNotice() {
  switch (Storage()) {
    case StorageState::Saved:
      return {};
    case StorageState::OtherTab:
      return "History is not saved: the app is open in another tab";
    case StorageState::Refused:
    default:
      return "History is not saved";
  }
}

bool SyncedStore::SetString(std::string_view key, std::string_view value) {
  const bool ok = inner_.SetString(key, value);
  if (ok) SyncStorage();
  return ok;
}

std::string SyncedStore::Notice() const {
  // A storage problem takes precedence: the wrapped store's own notice shows only when there is
  // none.
  std::string notice = StorageNotice();
  return notice.empty() ? inner_.Notice() : notice;
}

bool SyncedArchive::Append(const ArchiveRecord& record) {
  const bool ok = inner_.Append(record);
  if (ok) SyncStorage();
  return ok;
}

bool SyncedArchive::Clear() {
  const bool ok = inner_.Clear();
  if (ok) SyncStorage();
  return ok;
}

void SyncedArchive::Tidy() {
  // Tidy returns no result to test, so the sync follows whether or not anything changed.
  inner_.Tidy();
  SyncStorage();
}

std::string SyncedArchive::Notice() const { return inner_.Notice(); }

}  // namespace keldrim::web
