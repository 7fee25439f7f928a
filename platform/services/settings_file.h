#pragma once
// A small file of the user's settings, "section.key" -> text. Its reading and writing
// are a backend's (platform/inih/); the app gives the values their meaning.
#include <map>
#include <string>

namespace keldrim {

using SettingValues = std::map<std::string, std::string>;

class SettingsFile {
 public:
  virtual ~SettingsFile() = default;
  // The values in the file; none when there is no file. A file that cannot be read or
  // parsed is set aside (renamed, never changed) with a warning and gives none.
  virtual SettingValues Load() = 0;
  // Sets the file aside with a warning saying `why`: values the app cannot use.
  virtual void SetAside(const std::string& why) = 0;
  // Replaces the whole file at once (a temporary file renamed over it). False, with a
  // warning, when that fails; the old file then stays as it was.
  virtual bool Save(const SettingValues& values) = 0;
};

}  // namespace keldrim
