/*
 * Keeps the settings as one text under a single store key. Saving replaces the whole text; loading
 * parses it, and text that does not parse is moved to a second key, with no values returned.
 */
#include "platform/web/web_settings.h"

#include "platform/services/log.h"

namespace keldrim::web {

std::string SettingsText(const SettingValues& values) {
  std::string out;
  // A pair that could not be read back is left out alone, and the others are still written; '=' is
  // refused only in keys.
  for (const auto& [key, value] : values) {
    // Values are the app's own words: a line break in one would split it.
    if (key.empty() || key.find_first_of("=\n") != std::string::npos ||
        value.find('\n') != std::string::npos)
      continue;
    out += key + "=" + value + "\n";
  }
  return out;
}

SettingValues ParseSettingsText(const std::string& text, bool& ok) {
  SettingValues values;
  ok = true;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (line.empty()) continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos || eq == 0) {
      ok = false;
      return {};
    }
    // Only the first '=' splits, so "a=b=c" gives key "a" and value "b=c"; a repeated key keeps
    // its last value.
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

SettingValues StoreSettingsFile::Load() {
  const std::string text = store_.GetString(kSettingsKey, "");
  bool ok = true;
  SettingValues values = ParseSettingsText(text, ok);
  if (!ok) {
    SetAside("it cannot be read");
    return {};
  }
  return values;
}

void StoreSettingsFile::SetAside(const std::string& why) {
  // The text is copied before the main key is emptied, so a stop between the two writes does not
  // lose it.
  const std::string text = store_.GetString(kSettingsKey, "");
  Log::Warning("the saved settings were set aside (" + why + "); the defaults are used");
  // Kept under another key, never changed, as a file would be renamed.
  store_.SetString(std::string(kSettingsKey) + ".aside", text);
  store_.SetString(kSettingsKey, "");
}

bool StoreSettingsFile::Save(const SettingValues& values) {
  return store_.SetString(kSettingsKey, SettingsText(values));
}

}  // namespace keldrim::web
