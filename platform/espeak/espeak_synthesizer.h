#pragma once
// The device voice: libespeak-ng on a thread of its own. The library is not thread-safe
// and keeps global state, so one thread in the process owns it from its first use to
// the end of the process (espeak-ng 1.51 can hang in espeak_Terminate, so it is never
// called); every synthesiser hands text to that thread and takes PCM back through
// queues, and the main thread never waits for a synthesis.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/services/speech_synthesizer.h"

namespace keldrim {

struct EspeakSettings {
  std::string voice = "en";  // espeak-ng voice name
  // Longer speech is cut here: a word is a second or so.
  double maxSeconds = 20.0;
};

class EspeakSynthesizer final : public SpeechSynthesizer {
 public:
  // Starts nothing: the thread and the library start at Prepare or the first text.
  explicit EspeakSynthesizer(EspeakSettings settings = {});
  ~EspeakSynthesizer() override;  // its texts still queued are dropped
  EspeakSynthesizer(const EspeakSynthesizer&) = delete;
  EspeakSynthesizer& operator=(const EspeakSynthesizer&) = delete;

  void Prepare() override;
  std::uint64_t Synthesize(std::string text) override;
  void Cancel(std::uint64_t id) override;
  std::vector<SynthesizedSpeech> TakeFinished() override;

 private:
  EspeakSettings settings_;
};

}  // namespace keldrim
