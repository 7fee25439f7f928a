#pragma once
// The audio device: SDL's output at 44100 Hz stereo float, fed by the software mixer from
// SDL's audio thread. Falls back to SDL's silent "dummy" driver when no real device opens,
// so the app plays on without sound rather than failing; with no sound server or sound
// card in sight it starts on the dummy driver at once. Free of SDL's own headers.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "platform/local/audio_mixer_core.h"
#include "platform/sdl/audio_buffer_timing.h"

namespace keldrim {

class SdlAudioDevice {
 public:
  // 256 frames (5.8 ms): a clip started in a frame reaches the device within that, and
  // the audio thread has room for the scheduling delays of a busy machine (128 frames
  // came late about ten times as often in the speech benchmark).
  static constexpr int kBufferFrames = 256;
  // How long nothing may have been heard before the device goes to standby.
  static constexpr double kStandbySettleSeconds = 10;

  explicit SdlAudioDevice(AudioMixerCore& mixer);
  ~SdlAudioDevice();  // closes the device
  SdlAudioDevice(const SdlAudioDevice&) = delete;
  SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

  // Called on the audio thread with every buffer handed to the device (interleaved
  // stereo); for measuring what reaches the device. Set before Open. While one is set the
  // device never goes to standby.
  using Tap = std::function<void(const float* samples, std::size_t frames)>;
  void SetTap(Tap tap) { tap_ = std::move(tap); }

  // Initialises SDL audio (once), opens the default device and starts it. False only when
  // even the dummy driver fails; the reason goes to the log.
  bool Open();
  // Closes the device for good (also from standby) and logs the buffer totals once.
  void Close();
  bool IsOpen() const { return device_ != 0; }

  // Standby, checked once a frame on the main thread, after the frame has started its
  // sounds. The device closes (the mixer keeps its state, its voices stand still) once the
  // mixer has been quiet, no tap was set and `standbyAllowed` held for
  // kStandbySettleSeconds of `nowSeconds` (any steadily rising clock); it opens again on
  // the first call where any of that no longer holds, so a voice started in standby plays
  // from its first sample. Nothing happens before Open or after Close.
  void Idle(double nowSeconds, bool standbyAllowed);
  bool InStandby() const { return standby_; }
  // The SDL audio driver in use ("pulseaudio", "alsa", "disk", "dummy", ...).
  const std::string& DriverName() const { return driver_; }
  // The device's buffer size in frames, as SDL granted it.
  int BufferFrames() const { return bufferFrames_; }
  // Buffers the device asked for so far; of those, the ones a device could have run dry
  // for: "slow" when our callback took longer than a buffer lasts, "late" when it came more
  // than two buffers after the one before (the OS or the driver).
  std::uint64_t Callbacks() const { return timing_.Buffers(); }
  std::uint64_t SlowCallbacks() const { return timing_.Slow(); }
  std::uint64_t LateCallbacks() const { return timing_.Late(); }

 private:
  static void Callback(void* user, std::uint8_t* stream, int length);
  bool OpenDevice();
  bool OpenDummy();
  // The configured driver's device, else the dummy driver's; logs `opened` when the first
  // opens (null: the driver's name), a warning when it falls back.
  bool OpenOrFallBack(const char* opened);

  AudioMixerCore& mixer_;
  std::uint32_t device_ = 0;
  bool subsystemInit_ = false;  // SDL_InitSubSystem(SDL_INIT_AUDIO) is ours to undo
  bool driverInit_ = false;     // SDL_AudioInit("dummy") without the subsystem is ours
  std::string driver_;
  int bufferFrames_ = 0;
  bool started_ = false;  // a device opened and Close was not called since
  bool standby_ = false;
  double quietSince_ = -1;  // when the current quiet spell began; negative: not quiet
  Tap tap_;
  AudioBufferTiming timing_;  // in performance-counter ticks
};

}  // namespace keldrim
