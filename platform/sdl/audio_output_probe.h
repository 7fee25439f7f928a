#pragma once
// Whether an audio output is likely, found without starting SDL's audio: a sound server's
// socket or an ALSA playback device. Asking SDL instead means starting a driver whose
// device may then not open, and stopping that driver again stalls for about 100 ms (it
// waits out its device-watching thread) before the silent driver can start.
#include <filesystem>
#include <string>

namespace keldrim {

struct AudioProbePaths {
  std::string pulseServer;           // $PULSE_SERVER
  std::filesystem::path runtimeDir;  // $XDG_RUNTIME_DIR
  std::filesystem::path soundDevices = "/dev/snd";
};

AudioProbePaths AudioProbePathsFromEnvironment();

// True when a sound server is named or its socket exists (PulseAudio, PipeWire), or an
// ALSA playback device node exists.
bool AudioOutputLikely(const AudioProbePaths& paths);

}  // namespace keldrim
