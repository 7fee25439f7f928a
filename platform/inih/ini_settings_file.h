#pragma once
// The settings file as INI text, read with inih:
//   [section]
//   key = value
#include <filesystem>

#include "platform/services/settings_file.h"

namespace keldrim {

// $XDG_CONFIG_HOME/keldrim-itc, else $HOME/.config/keldrim-itc.
std::filesystem::path DefaultConfigDir();

class IniSettingsFile final : public SettingsFile {
 public:
  explicit IniSettingsFile(std::filesystem::path file) : file_(std::move(file)) {}
  const std::filesystem::path& Path() const { return file_; }

  SettingValues Load() override;
  void SetAside(const std::string& why) override;
  bool Save(const SettingValues& values) override;

 private:
  std::filesystem::path file_;
};

}  // namespace keldrim
