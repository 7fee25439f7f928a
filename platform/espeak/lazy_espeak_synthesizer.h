#pragma once
// The app's device voice: espeak-ng (with the sound libraries it drags in) comes in a
// module, loaded on a thread of its own when the voice is first prepared or asked for a
// word, so neither start-up nor a frame waits for it; it then stays loaded. Texts asked
// for while it loads wait and are handed over once it is there. A module that will not
// load is logged once, and every text fails with the reason, as any other speech failure.
//
// The module holds its own copy of the espeak-ng engine: a process uses this or
// EspeakSynthesizer, never both.
#include <cstdint>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/espeak/espeak_synthesizer.h"
#include "platform/services/speech_synthesizer.h"

namespace keldrim {

class LazyEspeakSynthesizer final : public SpeechSynthesizer {
 public:
  // `moduleFile` empty: the module is looked up beside the executable (module.h).
  explicit LazyEspeakSynthesizer(EspeakSettings settings = {},
                                 std::filesystem::path moduleFile = {});
  ~LazyEspeakSynthesizer() override;  // waits for a load under way
  LazyEspeakSynthesizer(const LazyEspeakSynthesizer&) = delete;
  LazyEspeakSynthesizer& operator=(const LazyEspeakSynthesizer&) = delete;

  // Starts loading the module (and the voice in it) in the background.
  void Prepare() override;
  std::uint64_t Synthesize(std::string text) override;
  void Cancel(std::uint64_t id) override;
  std::vector<SynthesizedSpeech> TakeFinished() override;
  // True once the module is loaded and its synthesiser made.
  bool Loaded() const { return voice_ != nullptr; }

 private:
  struct Load {
    std::unique_ptr<SpeechSynthesizer> voice;
    std::string error;
  };
  static Load LoadVoice(const EspeakSettings& settings, const std::filesystem::path& file);
  // Takes the load's outcome once it is there, without waiting, and hands over the texts
  // that waited for it.
  void Settle();
  void Speak(std::uint64_t id, std::string text);

  EspeakSettings settings_;
  std::filesystem::path moduleFile_;
  std::future<Load> loading_;
  bool settled_ = false;
  std::string loadError_;
  std::unique_ptr<SpeechSynthesizer> voice_;
  std::uint64_t nextId_ = 1;
  std::vector<std::pair<std::uint64_t, std::string>> waiting_;  // ours, while it loads
  std::map<std::uint64_t, std::uint64_t> handedOver_;           // the module's id -> ours
  std::vector<SynthesizedSpeech> failed_;
};

}  // namespace keldrim
