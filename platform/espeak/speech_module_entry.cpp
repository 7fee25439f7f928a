// The device voice module: espeak-ng on its own thread, loaded when the device voice is
// first wanted (lazy_espeak_synthesizer.h).
#include <exception>
#include <type_traits>

#include "platform/espeak/speech_module.h"

extern "C" keldrim::SpeechSynthesizer* keldrim_speech_synthesizer_create(
    const keldrim::EspeakSettings* settings) {
  try {
    return new keldrim::EspeakSynthesizer(settings ? *settings : keldrim::EspeakSettings{});
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The loader casts the entry to this type.
static_assert(
    std::is_same_v<decltype(keldrim_speech_synthesizer_create), keldrim::SpeechModuleEntry>);
