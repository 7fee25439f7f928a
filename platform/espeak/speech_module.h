#pragma once
// The device voice module's entry point, shared by the module and the loader.
#include "platform/espeak/espeak_synthesizer.h"

namespace keldrim {

inline constexpr const char* kSpeechModuleName = "keldrim_speech_espeak";
inline constexpr const char* kSpeechModuleEntry = "keldrim_speech_synthesizer_create";
// Makes an espeak-ng synthesiser; null when it cannot. The module is never unloaded
// (OpenKeptModule): its thread owns the library until the process ends.
using SpeechModuleEntry = SpeechSynthesizer*(const EspeakSettings* settings);

}  // namespace keldrim
