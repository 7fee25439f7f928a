/*
 * Merges the saved settings under the command line's at start-up, then writes later changes back.
 * ApplySavedSettings comes first: the settings it merges and the map it returns seed UserSettings,
 * whose setters and NoteWindowSize all go through Save. That map carries every key that Load
 * returned, known or not, and is written whole, so changing one key keeps the others.
 */
#include "app/user_settings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string>
#include <system_error>

#include "app/cli.h"
#include "platform/services/log.h"

namespace keldrim {
namespace {

constexpr const char* kVoice = "speech.voice";
constexpr const char* kNight = "display.night";
constexpr const char* kWindow = "window.size";
constexpr const char* kKnobs = "knobs.";

// Matches exact lower-case words: "On" gives nullopt, which makes ApplySavedSettings set the whole
// file aside.
std::optional<bool> ParseSwitch(const std::string& v) {
  if (v == "on" || v == "true" || v == "yes" || v == "1") return true;
  if (v == "off" || v == "false" || v == "no" || v == "0") return false;
  return std::nullopt;
}

}  // namespace

SettingValues ApplySavedSettings(SettingsFile& file, AppSettings& settings) {
  SettingValues values = file.Load();
  // Values are parsed into a copy, so a bad one found late leaves `settings` untouched even when
  // earlier keys were good.
  AppSettings read = settings;
  std::string wrong;
  if (auto it = values.find(kVoice); it != values.end()) {
    if (auto voice = ParseVoice(it->second))
      read.voice = *voice;
    else
      wrong = std::string(kVoice) + " '" + it->second + "' is not online or device";
  }
  if (auto it = values.find(kNight); it != values.end()) {
    if (auto night = ParseSwitch(it->second))
      read.night = *night;
    else
      wrong = std::string(kNight) + " '" + it->second + "' is not on or off";
  }
  if (auto it = values.find(kWindow); it != values.end()) {
    if (std::string why = CheckWindowSize(it->second, &read.windowWidth, &read.windowHeight);
        !why.empty())
      wrong = std::string(kWindow) + " '" + it->second + "': " + why;
  }
  // Only the last bad value is named in the report. After this the map is empty, so the next Save
  // starts from no keys.
  if (!wrong.empty()) {
    file.SetAside(wrong);
    return {};
  }
  // With night saved as "on" but given as off on the command line, the run starts off while the
  // returned map still says "on".
  const AppSettings::Given& given = settings.givenOnCommandLine;
  if (!given.voice) settings.voice = read.voice;
  if (!given.night) settings.night = read.night;
  if (!given.window) {
    settings.windowWidth = read.windowWidth;
    settings.windowHeight = read.windowHeight;
  }
  return values;
}

UserSettings::UserSettings(SettingsFile& file, SettingValues saved, const AppSettings& start)
    : file_(file),
      saved_(std::move(saved)),
      voice_(start.voice),
      night_(start.night),
      startWidth_(start.windowWidth),
      startHeight_(start.windowHeight) {}

void UserSettings::SetVoice(VoiceKind voice) {
  voice_ = voice;
  if (applyVoice) applyVoice(voice);
  Save(kVoice, VoiceName(voice));
}

void UserSettings::SetNight(bool night) {
  night_ = night;
  if (applyNight) applyNight(night);
  Save(kNight, night ? "on" : "off");
}

void UserSettings::NoteWindowSize(int width, int height) {
  // The start size may have come from a flag; left unchanged, it must not reach the file.
  if (width <= 0 || height <= 0 || (width == startWidth_ && height == startHeight_)) return;
  std::string size = std::to_string(width) + "x" + std::to_string(height);
  if (CheckWindowSize(size, nullptr, nullptr).empty()) Save(kWindow, size);
}

std::optional<float> UserSettings::Knob(std::string_view name) const {
  const std::string key = kKnobs + std::string(name);
  auto it = saved_.find(key);
  if (it == saved_.end()) return std::nullopt;
  const std::string& text = it->second;
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it cannot use, so "0.5x" reads as 0.5 and only the end
  // check rejects it. A NaN would slip past both range comparisons, hence isfinite.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value < 0 || value > 1) {
    Log::Warning(key + " '" + text + "' is not a number from 0 to 1; the knob starts as built");
    return std::nullopt;
  }
  return value;
}

void UserSettings::SetKnob(std::string_view name, float value) {
  if (!std::isfinite(value)) return;
  // The shortest text that reads back as the same float: a knob comes back exactly.
  char text[32];
  // Out-of-range values are pinned, so 1.2 is stored as "1", which Knob accepts.
  const auto [end, error] = std::to_chars(text, text + sizeof text, std::clamp(value, 0.0f, 1.0f));
  if (error != std::errc()) return;
  Save((kKnobs + std::string(name)).c_str(), std::string(text, end));
}

void UserSettings::Save(const char* key, const std::string& value) {
  auto it = saved_.find(key);
  // Setting a key to the text it already holds costs no file write.
  if (it != saved_.end() && it->second == value) return;
  saved_[key] = value;
  file_.Save(saved_);
}

}  // namespace keldrim
