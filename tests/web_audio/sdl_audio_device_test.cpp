#include "platform/sdl/sdl_audio_device.h"

#include "platform/sdl/audio_output_probe.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <thread>

#include "platform/mpg123/mpg123_decoder.h"
#include "platform/services/log.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace keldrim::test {
namespace {

using namespace std::chrono_literals;

constexpr float kThreshold = 1e-4f;

ClipPtr Tone(double seconds) {
  auto clip = std::make_shared<AudioClip>();
  auto frames = static_cast<std::size_t>(seconds * AudioClip::kRate);
  for (std::size_t f = 0; f < frames; ++f) {
    auto v =
        static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440.0 * f / AudioClip::kRate));
    clip->samples.push_back(v);
    clip->samples.push_back(v);
  }
  return clip;
}

// Time from the first to the last sample above `threshold` in interleaved stereo.
double SoundingSeconds(const std::vector<float>& samples, float threshold) {
  std::size_t first = samples.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) > threshold) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first == samples.size()) return 0;
  return static_cast<double>(last / 2 - first / 2 + 1) / AudioClip::kRate;
}

std::vector<float> ReadFloats(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes = ReadFileBytes(file);
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// Plays `clip` through the disk driver and returns how long the file sounds.
double PlayToDisk(ClipPtr clip, std::string* driver) {
  TempDir dir;
  auto file = dir.Path() / "out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  {
    AudioMixerCore mixer;
    SdlAudioDevice device(mixer);
    EXPECT_TRUE(device.Open());
    *driver = device.DriverName();
    SourceId source = mixer.CreateSource();
    mixer.PlayOneShot(source, clip, 1.0f);
    // The device thread drains the mixer on its own; wait (bounded) until it has.
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (mixer.IsPlaying(source) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(mixer.IsPlaying(source));
    std::this_thread::sleep_for(20ms);  // let the last buffers reach the file
  }
  return SoundingSeconds(ReadFloats(file), kThreshold);
}

TEST(SdlAudioDevice, ClipPlaysThroughTheDiskDriver) {
  ClipPtr clip = Tone(0.3);
  std::string driver;
  double seconds = PlayToDisk(clip, &driver);
  EXPECT_EQ(driver, "disk");
  EXPECT_NEAR(seconds, clip->Seconds(), 0.002);
}

TEST(SdlAudioDevice, SpokenWordReachesTheDevice) {
  Mpg123Decoder decoder;
  std::vector<std::uint8_t> mp3 = MakeSpokenMp3("hello");
  ClipPtr clip = decoder.DecodeMpeg(mp3);
  ASSERT_TRUE(clip);
  std::string driver;
  double seconds = PlayToDisk(clip, &driver);
  // Speech starts and ends with a little silence of its own: the file sounds as long as the
  // clip does.
  double sounding = SoundingSeconds(clip->samples, kThreshold);
  EXPECT_GT(sounding, 0.3);
  EXPECT_NEAR(seconds, sounding, 0.002);
}

TEST(SdlAudioDevice, FallsBackToTheDummyDriverWhenNoDeviceOpens) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  LogCapture log;
  AudioMixerCore mixer;
  SdlAudioDevice device(mixer);
  EXPECT_TRUE(device.Open());
  EXPECT_TRUE(device.IsOpen());
  EXPECT_EQ(device.DriverName(), "dummy");
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().back(), "audio: output through SDL driver \"dummy\" (silent)");
  // Playing into the silent device is harmless.
  SourceId source = mixer.CreateSource();
  mixer.PlayOneShot(source, Tone(0.01), 1.0f);
  device.Close();
  EXPECT_FALSE(device.IsOpen());
}

TEST(AudioOutputProbe, SoundServersAndPlaybackDevicesCountOthersDoNot) {
  struct Case {
    const char* what;
    const char* pulseServer;
    std::vector<const char*> runtimeFiles, soundFiles;
    bool likely;
  } cases[] = {
      {"nothing", "", {}, {}, false},
      {"a named server", "tcp:host", {}, {}, true},
      {"a PulseAudio socket", "", {"pulse/native"}, {}, true},
      {"a PipeWire socket", "", {"pipewire-0"}, {}, true},
      {"a playback device", "", {}, {"controlC0", "pcmC0D0p"}, true},
      {"capture and control only", "", {"pulse/other"}, {"controlC0", "pcmC0D0c", "timer"}, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    AudioProbePaths paths;
    paths.pulseServer = c.pulseServer;
    paths.runtimeDir = dir.Path() / "run";
    paths.soundDevices = dir.Path() / "snd";
    std::filesystem::create_directories(paths.soundDevices);
    for (const char* f : c.runtimeFiles) {
      std::filesystem::create_directories((paths.runtimeDir / f).parent_path());
      std::ofstream(paths.runtimeDir / f).put('x');
    }
    for (const char* f : c.soundFiles) std::ofstream(paths.soundDevices / f).put('x');
    EXPECT_EQ(AudioOutputLikely(paths), c.likely) << c.what;
  }
  AudioProbePaths missing;
  missing.soundDevices = "/nonexistent/snd";
  EXPECT_FALSE(AudioOutputLikely(missing));
}

}  // namespace
}  // namespace keldrim::test
