/*
 * Converts the voice choice to text and back; matching is exact, so "Online" with a capital gives
 * nullopt.
 */
#include "platform/services/preferences.h"

namespace keldrim {

const char* VoiceName(VoiceKind voice) { return voice == VoiceKind::Device ? "device" : "online"; }

std::optional<VoiceKind> ParseVoice(std::string_view name) {
  if (name == "online") return VoiceKind::Online;
  if (name == "device") return VoiceKind::Device;
  return std::nullopt;
}

}  // namespace keldrim
