// Any response body, decoded and played: nothing crashes, nothing reads out of bounds, the
// mix stays finite and within [-1, 1].
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "platform/local/audio_mixer_core.h"
#include "platform/local/wav_or_mpeg_decoder.h"
#include "platform/mpg123/mpg123_decoder.h"
#include "tests/fuzz/quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  keldrim::fuzz::QuietLog();
  // The first bytes set the mix; the rest is the body.
  float settings[3] = {0.5f, 0.25f, 1.0f};
  std::size_t used = 0;
  for (float& s : settings) {
    if (used < size) s = static_cast<float>(data[used++]) / 255.0f;
  }
  std::span<const std::uint8_t> body(data + used, size - used);

  static keldrim::Mpg123Decoder mpeg;
  static keldrim::WavOrMpegDecoder decoder(&mpeg);
  keldrim::ClipPtr clip = decoder.DecodeMpeg(body);
  if (clip && clip->Frames() * keldrim::AudioClip::kChannels != clip->samples.size()) std::abort();

  keldrim::AudioMixerCore mixer;
  mixer.SetParameter("WetMix", settings[0]);
  mixer.SetParameter("EchoDelay", settings[1]);
  keldrim::SourceId source = mixer.CreateSource();
  mixer.SetSourceVolume(source, settings[2]);
  mixer.PlayOneShot(source, clip, 1.0f);
  mixer.PlayOneShot(source, clip, 0.5f);
  // Enough to hear a short clip out with its echo, bounded for long ones.
  std::size_t frames = clip ? std::min<std::size_t>(clip->Frames(), 44100 * 3) : 0;
  frames += 44100 / 2;
  std::vector<float> buffer(1024 * 2);
  for (std::size_t done = 0; done < frames; done += 1024) {
    mixer.Render(buffer.data(), 1024);
    for (float v : buffer) {
      if (!std::isfinite(v) || v < -1.0f || v > 1.0f) std::abort();
    }
  }
  return 0;
}
