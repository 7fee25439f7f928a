#pragma once
// The user's settings that outlast a launch: the voice, the night panel and the window
// size, kept in the settings file as
//   [speech]  voice = online | device
//   [display] night = on | off
//   [window]  size = WIDTHxHEIGHT
//   [knobs]   sensitivity = 0.3, volume = ..., echo = ...  (each knob's setting, 0..1)
// Flags given on the command line win over the file for that run and are not saved.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/settings.h"
#include "platform/services/preferences.h"
#include "platform/services/settings_file.h"

namespace keldrim {

// Reads the file into the settings the command line did not give. A value the app cannot
// use sets the file aside with a warning, and the defaults stay.
SettingValues ApplySavedSettings(SettingsFile& file, AppSettings& settings);

// The choices the "more" menu's keys change: each change is applied at once (through the
// hooks) and written to the file. Keys of the file that the app does not know are kept.
class UserSettings final : public Preferences {
 public:
  UserSettings(SettingsFile& file, SettingValues saved, const AppSettings& start);

  std::function<void(VoiceKind)> applyVoice;
  std::function<void(bool)> applyNight;

  VoiceKind Voice() const override { return voice_; }
  void SetVoice(VoiceKind voice) override;
  bool Night() const override { return night_; }
  void SetNight(bool night) override;
  // The window's size at exit: kept when the user changed it during the run.
  void NoteWindowSize(int width, int height);
  // A knob's value from the file; none when absent or not a number in 0..1 (then the
  // knob starts where the panel puts it, and the line is logged).
  std::optional<float> Knob(std::string_view name) const override;
  void SetKnob(std::string_view name, float value) override;

 private:
  void Save(const char* key, const std::string& value);

  SettingsFile& file_;
  SettingValues saved_;
  VoiceKind voice_;
  bool night_;
  int startWidth_, startHeight_;
};

}  // namespace keldrim
