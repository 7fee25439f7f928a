#pragma once
// The user's settings in the browser: kept as one value of the history store (so in
// IndexedDB with it), "section.key=value" a line, instead of a file beside it.
#include <string>

#include "platform/services/settings_file.h"
#include "platform/services/store.h"

namespace keldrim::web {

inline constexpr const char* kSettingsKey = "web.settings";

class StoreSettingsFile final : public SettingsFile {
 public:
  explicit StoreSettingsFile(KeyValueStore& store) : store_(store) {}
  SettingValues Load() override;
  void SetAside(const std::string& why) override;
  bool Save(const SettingValues& values) override;

 private:
  KeyValueStore& store_;
};

// The text form and back; a line without '=' or with an empty name makes the whole text
// unreadable (nullopt-like: `ok` false).
std::string SettingsText(const SettingValues& values);
SettingValues ParseSettingsText(const std::string& text, bool& ok);

}  // namespace keldrim::web
