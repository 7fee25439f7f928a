// Any settings.ini: reading it never crashes, a value the app cannot use only sets the file
// aside, and what is saved reads back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/settings.h"
#include "app/user_settings.h"
#include "platform/inih/ini_settings_file.h"
#include "tests/fuzz/fuzz_folder.h"
#include "tests/fuzz/quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  keldrim::fuzz::QuietLog();
  using namespace keldrim;
  const auto file = fuzz::FreshFile("settings.ini", data, size);
  IniSettingsFile settingsFile(file);
  AppSettings settings = DefaultSettings();
  SettingValues values = ApplySavedSettings(settingsFile, settings);
  if (settings.windowWidth < 0 || settings.windowHeight < 0) std::abort();
  // Saved, the values read back; saved again, they stay the same.
  if (!settingsFile.Save(values)) return 0;
  const SettingValues once = settingsFile.Load();
  for (const auto& [key, value] : once) {
    auto it = values.find(key);
    if (it == values.end() || it->second != value) std::abort();
  }
  if (!settingsFile.Save(once) || settingsFile.Load() != once) std::abort();
  return 0;
}
