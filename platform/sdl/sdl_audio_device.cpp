/*
 * Plays the mixer's float output through an SDL audio device, and through SDL's silent dummy
 * driver when no real output opens. Open picks the driver and starts the device, after which SDL
 * calls Callback from its own thread to pull blocks from the mixer. Idle, called repeatedly with
 * the current time, closes the device after a quiet spell and opens it again when sound is wanted.
 * Close ends playback but leaves the driver loaded until the destructor.
 */
#include "platform/sdl/sdl_audio_device.h"

#include <SDL.h>

#include "platform/sdl/audio_output_probe.h"
#include "platform/services/log.h"

namespace keldrim {

SdlAudioDevice::SdlAudioDevice(AudioMixerCore& mixer) : mixer_(mixer) {}

// The device goes first, so no callback runs while the driver shuts down. Each flag undoes only
// the initialisation made here.
SdlAudioDevice::~SdlAudioDevice() {
  Close();
  if (driverInit_) SDL_AudioQuit();
  if (subsystemInit_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::Callback(void* user, std::uint8_t* stream, int length) {
  auto* self = static_cast<SdlAudioDevice*>(user);
  const Uint64 start = SDL_GetPerformanceCounter();
  // Length is in bytes: with two channels, 4096 bytes would be 512 frames.
  auto frames = static_cast<std::size_t>(length) / (sizeof(float) * AudioMixerCore::kChannels);
  self->mixer_.Render(reinterpret_cast<float*>(stream), frames);
  if (self->tap_) self->tap_(reinterpret_cast<const float*>(stream), frames);
  // The block's playing time in performance counter ticks, the unit of the two readings it is
  // compared with.
  const double period = static_cast<double>(frames) / AudioMixerCore::kRate *
                        static_cast<double>(SDL_GetPerformanceFrequency());
  self->timing_.Count(start, SDL_GetPerformanceCounter(), period);
}

bool SdlAudioDevice::OpenDevice() {
  SDL_AudioSpec want{};
  want.freq = AudioMixerCore::kRate;
  want.format = AUDIO_F32SYS;
  want.channels = AudioMixerCore::kChannels;
  // Small blocks keep speech and the live microphone path short; the mixer renders them in
  // well under their length.
  want.samples = kBufferFrames;
  want.callback = &SdlAudioDevice::Callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // No allowed changes: SDL converts to whatever the hardware takes, the mixer stays fixed.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) return false;
  bufferFrames_ = have.samples;
  const char* driver = SDL_GetCurrentAudioDriver();
  driver_ = driver ? driver : "";
  // Stays true through standby, when device_ is 0, so that Idle can resume and Close still does
  // its work.
  started_ = true;
  // SDL opens devices paused; no callback comes before this.
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

bool SdlAudioDevice::OpenDummy() {
  if (SDL_AudioInit("dummy") != 0) {
    Log::Warning(std::string("audio: the dummy driver failed too (") + SDL_GetError() +
                 "); no audio output");
    return false;
  }
  if (!subsystemInit_) driverInit_ = true;
  if (!OpenDevice()) {
    Log::Warning(std::string("audio: the dummy device did not open (") + SDL_GetError() +
                 "); no audio output");
    return false;
  }
  Log::Info("audio: output through SDL driver \"" + driver_ + "\" (silent)");
  return true;
}

bool SdlAudioDevice::Open() {
  if (device_ != 0) return true;
  standby_ = false;
  if (!subsystemInit_ && !driverInit_ && !SDL_WasInit(SDL_INIT_AUDIO)) {
    const char* asked = SDL_getenv("SDL_AUDIODRIVER");
    // A driver named in the environment skips the probe; an empty value counts as unset.
    if ((asked == nullptr || *asked == '\0') &&
        !AudioOutputLikely(AudioProbePathsFromEnvironment())) {
      Log::Info("audio: no sound server or sound card found");
      return OpenDummy();
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
      subsystemInit_ = true;
    } else {
      Log::Warning(std::string("audio: SDL audio failed to start (") + SDL_GetError() +
                   "); trying the dummy driver");
    }
  }
  return OpenOrFallBack(nullptr);
}

bool SdlAudioDevice::OpenOrFallBack(const char* opened) {
  if (SDL_GetCurrentAudioDriver() && OpenDevice()) {
    Log::Info(opened ? std::string(opened)
                     : "audio: output through SDL driver \"" + driver_ + "\"");
    return true;
  }
  // With no current driver there was no device to try, so this message would mislead.
  if (SDL_GetCurrentAudioDriver()) {
    Log::Warning(std::string("audio: no audio device opened (") + SDL_GetError() +
                 "); falling back to the silent dummy driver");
  }
  // SDL does not fall back by itself when a driver loads but its device will not open.
  SDL_AudioQuit();
  return OpenDummy();
}

// A tap or a busy mixer keeps the device open. quietSince_ holds when the quiet spell began, or -1
// outside one, so any sound restarts the wait.
void SdlAudioDevice::Idle(double nowSeconds, bool standbyAllowed) {
  if (!started_) return;
  const bool quiet = standbyAllowed && !tap_ && mixer_.Quiet();
  if (standby_) {
    if (quiet) return;
    standby_ = false;
    quietSince_ = -1;
    timing_.Restart();  // the gap was ours, not the driver's
    OpenOrFallBack("audio: resumed");
    return;
  }
  if (!quiet || device_ == 0) {
    quietSince_ = -1;
    return;
  }
  if (quietSince_ < 0) quietSince_ = nowSeconds;
  if (nowSeconds - quietSince_ < kStandbySettleSeconds) return;
  // Only the device closes; the driver stays loaded, so resuming can go straight to OpenDevice.
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  standby_ = true;
  Log::Info("audio: standby");
}

void SdlAudioDevice::Close() {
  if (!started_) return;
  started_ = false;
  standby_ = false;
  quietSince_ = -1;
  // Closed before the counters are read, so the logged totals are final.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  Log::Info("audio: closed after " + std::to_string(Callbacks()) + " buffers of " +
            std::to_string(bufferFrames_) + " frames, " + std::to_string(SlowCallbacks()) +
            " slow, " + std::to_string(LateCallbacks()) + " late");
}

}  // namespace keldrim
