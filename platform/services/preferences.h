#pragma once
// The user's choices of voice and panel look, as the scenes' tool keys see them. The app
// applies a change at once and keeps it for the next launch.
#include <optional>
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
};

// Choices held for the run only (tests, and a runtime without the app's own).
class MemoryPreferences final : public Preferences {
 public:
  VoiceKind Voice() const override { return voice_; }
  void SetVoice(VoiceKind voice) override { voice_ = voice; }
  bool Night() const override { return night_; }
  void SetNight(bool night) override { night_ = night; }

 private:
  VoiceKind voice_ = VoiceKind::Online;
  bool night_ = false;
};

}  // namespace keldrim
