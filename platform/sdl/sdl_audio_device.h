#pragma once
// The audio device: SDL's output at 44100 Hz stereo float, fed by the software mixer from
// SDL's audio thread. Falls back to SDL's silent "dummy" driver when no real device opens,
// so the app plays on without sound rather than failing. Free of SDL's own headers.
#include <cstdint>
#include <string>

#include "platform/local/audio_mixer_core.h"

namespace keldrim {

class SdlAudioDevice {
 public:
  explicit SdlAudioDevice(AudioMixerCore& mixer);
  ~SdlAudioDevice();  // closes the device
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Initialises SDL audio (once), opens the default device and starts it. False only when
  // even the dummy driver fails; the reason goes to the log.
  bool Open();
  void Close();
  bool IsOpen() const { return device_ != 0; }
  // The SDL audio driver in use ("pulseaudio", "alsa", "disk", "dummy", ...).
  const std::string& DriverName() const { return driver_; }
  // The device's buffer size in frames, as SDL granted it.
  int BufferFrames() const { return bufferFrames_; }

 private:
  static void Callback(void* user, std::uint8_t* stream, int length);
  bool OpenDevice();

  AudioMixerCore& mixer_;
  std::uint32_t device_ = 0;
  bool subsystemInit_ = false;  // SDL_InitSubSystem(SDL_INIT_AUDIO) is ours to undo
  bool driverInit_ = false;     // SDL_AudioInit("dummy") without the subsystem is ours
  std::string driver_;
  int bufferFrames_ = 0;
};

}  // namespace keldrim
