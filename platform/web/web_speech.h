#pragma once
// The device voice in a browser: the browser's own speech synthesis speaks the word. It
// plays through the browser, not through the app's mixer, so what comes back to the app is
// a short silence standing for it (the receiver's timing goes on as with any voice). A
// browser with no voice at all answers with a failure, which the panel's voice mark shows.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/speech_synthesizer.h"

namespace keldrim::web {

class BrowserSpeech final : public SpeechSynthesizer {
 public:
  // `language`: the tag voices are picked by ("de-DE"); empty: the browser's.
  explicit BrowserSpeech(std::string language) : language_(std::move(language)) {}
  void Prepare() override;
  std::uint64_t Synthesize(std::string text) override;
  void Cancel(std::uint64_t id) override;
  std::vector<SynthesizedSpeech> TakeFinished() override;

 private:
  std::string language_;
  std::uint64_t next_ = 1;
  std::vector<SynthesizedSpeech> finished_;
};

}  // namespace keldrim::web
