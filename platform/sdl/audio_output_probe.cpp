/*
 * Judges from the environment and the file system whether sound can play, trying a named server,
 * then sockets, then ALSA devices.
 */
#include "platform/sdl/audio_output_probe.h"

#include <cstdlib>
#include <system_error>

namespace keldrim {

AudioProbePaths AudioProbePathsFromEnvironment() {
  AudioProbePaths paths;
  if (const char* server = std::getenv("PULSE_SERVER")) paths.pulseServer = server;
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) paths.runtimeDir = runtime;
  return paths;
}

bool AudioOutputLikely(const AudioProbePaths& paths) {
  // With an error code, a missing path counts as absent instead of throwing.
  std::error_code ec;
  if (!paths.pulseServer.empty()) return true;
  if (!paths.runtimeDir.empty()) {
    for (const char* socket : {"pulse/native", "pipewire-0"}) {
      if (std::filesystem::exists(paths.runtimeDir / socket, ec)) return true;
    }
  }
  // ALSA names playback devices pcmC<card>D<device>p.
  for (const auto& entry : std::filesystem::directory_iterator(paths.soundDevices, ec)) {
    const std::string name = entry.path().filename().string();
    // The playback node pcmC0D0p matches; the capture node pcmC0D0c does not.
    if (name.rfind("pcmC", 0) == 0 && name.back() == 'p') return true;
  }
  return false;
}

}  // namespace keldrim
