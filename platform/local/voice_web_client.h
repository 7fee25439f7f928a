#pragma once
// The web client of the app's speech: with the online voice every request goes to the
// network client; with the device voice a speech request (path "/translate_tts", the word
// in "q=") is answered on the device by the synthesiser with a WAV body, and nothing goes
// to the network. Answers complete through Pump like any other request.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/services/preferences.h"
#include "platform/services/speech_synthesizer.h"
#include "platform/services/web.h"

namespace keldrim {

// The text a speech request asks for, percent-decoded; none when `url` is not one.
std::optional<std::string> SpeechRequestText(const std::string& url);

class VoiceWebClient final : public WebClient {
 public:
  // `device` may be null: then the device voice answers every request with a failure.
  VoiceWebClient(WebClient& online, SpeechSynthesizer* device) : online_(online), device_(device) {}

  void SetVoice(VoiceKind voice);
  VoiceKind Voice() const { return voice_; }

  std::shared_ptr<WebRequest> Get(const std::string& url) override;
  // Pumps the network client too: requests made before a switch to the device voice
  // still complete.
  void Pump(std::uint64_t frame) override;

 private:
  WebClient& online_;
  SpeechSynthesizer* device_;
  VoiceKind voice_ = VoiceKind::Online;
  std::unordered_map<std::uint64_t, std::weak_ptr<WebRequest>> speaking_;
  std::vector<std::pair<std::weak_ptr<WebRequest>, std::string>> refused_;  // with the reason
};

}  // namespace keldrim
