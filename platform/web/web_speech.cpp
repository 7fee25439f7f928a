#include "platform/web/web_speech.h"

#include <utility>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// clang-format off
// 1 when spoken (queued in the browser), 0 when the browser has no speech or no voice.
EM_JS(int, keldrim_js_speak, (const char* text, const char* lang), {
  var k = Module['keldrim'];
  return k ? k.speak(UTF8ToString(text), UTF8ToString(lang)) : 0;
});
EM_JS(void, keldrim_js_speech_prepare, (), {
  if (Module['keldrim']) Module['keldrim'].prepareSpeech();
});
// clang-format on
#endif

namespace keldrim::web {
namespace {
constexpr int kRate = 22050;
constexpr int kSilenceSamples = kRate / 20;  // what the app plays in place of the word
}  // namespace

void BrowserSpeech::Prepare() {
#ifdef __EMSCRIPTEN__
  keldrim_js_speech_prepare();
#endif
}

std::uint64_t BrowserSpeech::Synthesize(std::string text) {
  SynthesizedSpeech speech;
  speech.id = next_++;
  speech.rate = kRate;
#ifdef __EMSCRIPTEN__
  speech.ok = keldrim_js_speak(text.c_str(), language_.c_str()) != 0;
#endif
  if (speech.ok)
    speech.samples.assign(kSilenceSamples, 0);
  else
    speech.error = "the browser has no speech voice";
  finished_.push_back(std::move(speech));
  return finished_.back().id;
}

void BrowserSpeech::Cancel(std::uint64_t id) {
  std::erase_if(finished_, [id](const SynthesizedSpeech& s) { return s.id == id; });
}

std::vector<SynthesizedSpeech> BrowserSpeech::TakeFinished() {
  return std::exchange(finished_, {});
}

}  // namespace keldrim::web
