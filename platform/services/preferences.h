#pragma once
// The user's choices of voice and panel look, as the scenes' tool keys see them. The app
// applies a change at once and keeps it for the next launch.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace keldrim {

enum class VoiceKind { Online, Device };

// "online" / "device" and back; none for any other text.
const char* VoiceName(VoiceKind voice);
std::optional<VoiceKind> ParseVoice(std::string_view name);

class Preferences {
 public:
  virtual ~Preferences() = default;
  virtual VoiceKind Voice() const = 0;
  virtual void SetVoice(VoiceKind voice) = 0;
  virtual bool Night() const = 0;
  virtual void SetNight(bool night) = 0;
  // Where the knob `name` was left (its setting, 0..1), none when never kept.
  virtual std::optional<float> Knob(std::string_view name) const {
    (void)name;
    return std::nullopt;
  }
  virtual void SetKnob(std::string_view name, float value) {
    (void)name;
    (void)value;
  }
};

// Choices held for the run only (tests, and a runtime without the app's own).
class MemoryPreferences final : public Preferences {
 public:
  VoiceKind Voice() const override { return voice_; }
  void SetVoice(VoiceKind voice) override { voice_ = voice; }
  bool Night() const override { return night_; }
  void SetNight(bool night) override { night_ = night; }
  std::optional<float> Knob(std::string_view name) const override {
    auto it = knobs_.find(std::string(name));
    if (it == knobs_.end()) return std::nullopt;
    return it->second;
  }
  void SetKnob(std::string_view name, float value) override { knobs_[std::string(name)] = value; }

 private:
  VoiceKind voice_ = VoiceKind::Online;
  bool night_ = false;
  std::map<std::string, float> knobs_;
};

}  // namespace keldrim
