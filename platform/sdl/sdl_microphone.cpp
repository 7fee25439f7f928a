#include "platform/sdl/sdl_microphone.h"

#include <SDL.h>

#include <string_view>

#include "platform/services/capture_ring.h"
#include "platform/services/log.h"

namespace keldrim {

SdlMicrophone::SdlMicrophone() = default;

SdlMicrophone::~SdlMicrophone() {
  while (!captures_.empty()) End(captures_.begin()->first);
}

std::vector<std::string> SdlMicrophone::Devices() {
  std::vector<std::string> names;
  const char* driver = SDL_GetCurrentAudioDriver();
  // The silent dummy driver (where no sound card opened) offers a capture stand-in that
  // records nothing: that is no microphone.
  if (!driver || std::string_view(driver) == "dummy") return names;
  const int count = SDL_GetNumAudioDevices(1);  // asks the driver again
  for (int i = 0; i < count; ++i)
    if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
  return names;
}

void SdlMicrophone::Callback(void* user, std::uint8_t* stream, int length) {
  auto* capture = static_cast<Capture*>(user);
  capture->ring->Write(reinterpret_cast<const float*>(stream),
                       static_cast<std::size_t>(length) / sizeof(float));
}

ClipPtr SdlMicrophone::Start(const std::string& device, bool loop, int seconds, int frequency) {
  End(device);
  if (seconds <= 0 || frequency <= 0) {
    Log::Warning("microphone: a capture clip needs a length and a rate; nothing recorded");
    return nullptr;
  }
  if (frequency != AudioClip::kRate)
    Log::Warning("microphone: recording at " + std::to_string(frequency) +
                 " Hz into a mixer that plays at 44100 Hz");
  (void)loop;  // the ring always wraps round; a clip that stops at its end is not needed here
  auto capture = std::make_unique<Capture>();
  capture->ring = std::make_shared<CaptureRing>(static_cast<std::size_t>(seconds) * frequency);
  SDL_AudioSpec want{};
  want.freq = frequency;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = CaptureRing::kCaptureBlockFrames;
  want.callback = &SdlMicrophone::Callback;
  want.userdata = capture.get();
  SDL_AudioSpec have{};
  capture->id = SDL_OpenAudioDevice(device.c_str(), 1, &want, &have, 0);
  if (capture->id == 0) {
    Log::Warning("microphone: cannot open \"" + device + "\" (" + SDL_GetError() + ")");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->live = capture->ring;
  SDL_PauseAudioDevice(capture->id, 0);
  captures_[device] = std::move(capture);
  return clip;
}

void SdlMicrophone::End(const std::string& device) {
  auto it = captures_.find(device);
  if (it == captures_.end()) return;
  SDL_CloseAudioDevice(it->second->id);  // the callback has returned once this does
  it->second->ring->End();
  captures_.erase(it);
}

bool SdlMicrophone::IsRecording(const std::string& device) {
  auto it = captures_.find(device);
  // SDL reports a device that went away as stopped.
  return it != captures_.end() && SDL_GetAudioDeviceStatus(it->second->id) != SDL_AUDIO_STOPPED;
}

}  // namespace keldrim
