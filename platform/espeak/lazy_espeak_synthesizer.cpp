/*
 * Stands in for a synthesiser that is still being loaded, giving out its own ids from the start.
 * Synthesize and TakeFinished both call Settle, which polls the load, so the switch from waiting
 * to handing over happens on the caller's thread and the members need no lock. From then on each
 * text goes to the loaded voice, or becomes a failed result if there is none.
 */
#include "platform/espeak/lazy_espeak_synthesizer.h"

#include <algorithm>
#include <chrono>

#include "platform/espeak/speech_module.h"
#include "platform/modules/module.h"
#include "platform/services/log.h"

namespace keldrim {

LazyEspeakSynthesizer::LazyEspeakSynthesizer(EspeakSettings settings,
                                             std::filesystem::path moduleFile)
    : settings_(std::move(settings)), moduleFile_(std::move(moduleFile)) {}

LazyEspeakSynthesizer::~LazyEspeakSynthesizer() {
  if (loading_.valid()) loading_.wait();
}

// Runs on the loading thread; being static, it touches no member and passes everything back
// through the future.
LazyEspeakSynthesizer::Load LazyEspeakSynthesizer::LoadVoice(const EspeakSettings& settings,
                                                             const std::filesystem::path& file) {
  Load out;
  out.voice.reset(
      MakeFromModule<SpeechModuleEntry>(OpenKeptModule(kSpeechModuleName, file, &out.error),
                                        kSpeechModuleEntry, &out.error, &settings));
  if (out.voice) out.voice->Prepare();
  return out;
}

void LazyEspeakSynthesizer::Prepare() {
  // get() in Settle leaves the future invalid, so settled_ is what prevents a second load.
  if (!loading_.valid() && !settled_)
    loading_ = std::async(std::launch::async, LoadVoice, settings_, moduleFile_);
}

void LazyEspeakSynthesizer::Settle() {
  if (settled_ || !loading_.valid() ||
      loading_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
    return;
  Load load = loading_.get();
  settled_ = true;
  voice_ = std::move(load.voice);
  if (!voice_) {
    loadError_ = "module not loaded: " + load.error;
    Log::Warning("device voice: " + loadError_ + "; every word stays silent");
  }
  // Synthesize settles before it adds its own text, so the waiting texts go first, in the order
  // they were asked for.
  for (auto& [id, text] : std::exchange(waiting_, {})) Speak(id, std::move(text));
}

void LazyEspeakSynthesizer::Speak(std::uint64_t id, std::string text) {
  if (voice_) {
    // The two id sequences can differ: if text 1 is cancelled during the load, text 2 may be the
    // module's first, stored as handedOver_[1] = 2.
    handedOver_[voice_->Synthesize(std::move(text))] = id;
  } else {
    SynthesizedSpeech failure;
    failure.id = id;
    failure.error = loadError_;
    failed_.push_back(std::move(failure));
  }
}

std::uint64_t LazyEspeakSynthesizer::Synthesize(std::string text) {
  Prepare();
  Settle();
  const std::uint64_t id = nextId_++;
  if (settled_)
    Speak(id, std::move(text));
  else
    waiting_.emplace_back(id, std::move(text));
  return id;
}

void LazyEspeakSynthesizer::Cancel(std::uint64_t id) {
  std::erase_if(waiting_, [id](const auto& w) { return w.first == id; });
  std::erase_if(failed_, [id](const SynthesizedSpeech& s) { return s.id == id; });
  auto it = std::find_if(handedOver_.begin(), handedOver_.end(),
                         [id](const auto& entry) { return entry.second == id; });
  // Also the way out when no voice was loaded, since the map is then empty and voice_ is not
  // touched.
  if (it == handedOver_.end()) return;
  voice_->Cancel(it->first);
  handedOver_.erase(it);  // should it finish all the same, it is dropped
}

std::vector<SynthesizedSpeech> LazyEspeakSynthesizer::TakeFinished() {
  Settle();
  std::vector<SynthesizedSpeech> done = std::exchange(failed_, {});
  if (!voice_) return done;
  for (SynthesizedSpeech& speech : voice_->TakeFinished()) {
    auto it = handedOver_.find(speech.id);
    // No entry means the text was cancelled after the voice had begun it.
    if (it == handedOver_.end()) continue;
    speech.id = it->second;
    handedOver_.erase(it);
    done.push_back(std::move(speech));
  }
  return done;
}

}  // namespace keldrim
