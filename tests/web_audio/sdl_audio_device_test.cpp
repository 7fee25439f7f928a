/*
 * Runs the SDL output device against drivers that need no sound card. Clips go into an
 * AudioMixerCore, the device thread pulls them out, and SDL's disk driver writes the result to a
 * temporary file that is read back and compared with the clip. The standby tests call Idle with
 * made-up times, so a settling spell passes without waiting, and then check the open state, the
 * callback count and the log. SDL takes its driver settings from the process environment, so they
 * must be in place before Open. The timing and probe tests open no device.
 */
#include "platform/sdl/sdl_audio_device.h"

#include "platform/sdl/audio_buffer_timing.h"
#include "platform/sdl/audio_output_probe.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <thread>

#include "platform/mpg123/mpg123_decoder.h"
#include "platform/services/capture_ring.h"
#include "platform/services/log.h"
#include "tests/web_audio/tts_server_fixture.h"

namespace keldrim::test {
namespace {

using namespace std::chrono_literals;

// Far below the 0.5 peak of Tone; the sine's first frame is exactly zero, so it does not count as
// sounding.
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
  // Starting at the size marks that nothing was found: for silence it is never lowered, and the
  // result is 0.
  std::size_t first = samples.size();
  std::size_t last = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) > threshold) {
      first = std::min(first, i);
      last = i;
    }
  }
  if (first == samples.size()) return 0;
  // Sample indices become frame numbers by halving, and both ends count: first 3 and last 10 are
  // frames 1 and 5, which gives 5 - 1 + 1 = 5 frames.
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
  // A delay of 0 lets the driver write as fast as the mixer renders, so the test need not last as
  // long as the clip.
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  {
    // The device uses the mixer from its own thread, so the mixer is declared first and destroyed
    // last. Both are gone before the file is read.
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
  // Silent buffers written before and after the clip do not matter, as only the sounding stretch
  // is measured.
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
  // Without this lower bound a silent clip and a silent file would both measure 0 and agree.
  EXPECT_GT(sounding, 0.3);
  EXPECT_NEAR(seconds, sounding, 0.002);
}

TEST(SdlAudioDevice, FallsBackToTheDummyDriverWhenNoDeviceOpens) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  LogCapture log;
  AudioMixerCore mixer;
  SdlAudioDevice device(mixer);
  // Open reports success even though the driver asked for does not exist, so callers must look at
  // DriverName to tell silent output.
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

// A callback is slow when it runs longer than the period: 120 to 130 is exactly 10 ticks and
// passes, 100 to 111 is slow. It is late when it starts more than two periods after the previous
// start: 100 to 120 passes, 100 to 121 is late.
TEST(AudioBufferTiming, SlowCallbacksAndLateOnesAreCountedApart) {
  // Callbacks as (start, end) with a period of 10 ticks.
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> callbacks;
    std::uint64_t slow, late;
  } cases[] = {
      {"on time", {{100, 103}, {110, 112}, {120, 130}, {130, 131}}, 0, 0},
      {"one slow, the next on its heels", {{100, 111}, {111, 112}}, 1, 0},
      {"a gap of just two periods", {{100, 101}, {120, 121}}, 0, 0},
      {"a gap of more than two periods", {{100, 101}, {121, 122}}, 0, 1},
      {"slow, then late", {{100, 115}, {115, 116}, {140, 141}}, 1, 1},
      {"the first callback is never late", {{5000, 5001}}, 0, 0},
  };
  for (const Case& c : cases) {
    AudioBufferTiming timing;
    for (auto [start, end] : c.callbacks) timing.Count(start, end, 10.0);
    EXPECT_EQ(timing.Buffers(), c.callbacks.size()) << c.what;
    EXPECT_EQ(timing.Slow(), c.slow) << c.what;
    EXPECT_EQ(timing.Late(), c.late) << c.what;
  }
}

TEST(SdlAudioDevice, ClosingLineCountsBuffersSlowAndLate) {
  TempDir dir;
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", (dir.Path() / "out.raw").c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "0", 1);
  LogCapture log;
  AudioMixerCore mixer;
  SdlAudioDevice device(mixer);
  ASSERT_TRUE(device.Open());
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (device.Callbacks() < 4 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  device.Close();
  // Read after Close: until then the device thread may still add buffers, and the number has to
  // match the logged one.
  const std::uint64_t buffers = device.Callbacks();
  EXPECT_GE(buffers, 4u);
  ASSERT_FALSE(log.Lines().empty());
  EXPECT_EQ(log.Lines().back(), "audio: closed after " + std::to_string(buffers) + " buffers of " +
                                    std::to_string(device.BufferFrames()) + " frames, " +
                                    std::to_string(device.SlowCallbacks()) + " slow, " +
                                    std::to_string(device.LateCallbacks()) + " late");
}

// A real device on the disk driver, writing to a file of its own. `pace`: the driver
// sleeps a buffer's length between buffers, as a sound card would make it wait.
struct DiskDevice {
  // Members are set up before this body runs, so the path is known and the device exists but is
  // not open yet.
  explicit DiskDevice(bool pace = false) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    if (pace)
      unsetenv("SDL_DISKAUDIODELAY");
    else
      setenv("SDL_DISKAUDIODELAY", "0", 1);
  }
  // Waits (bounded) until the device thread has asked for `more` buffers after now.
  void WaitForBuffers(std::uint64_t more) {
    // Callbacks goes on counting across standby and reopening, so the target is relative to the
    // current count.
    const std::uint64_t target = device.Callbacks() + more;
    auto deadline = std::chrono::steady_clock::now() + 20s;
    while (device.Callbacks() < target && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(1ms);
    EXPECT_GE(device.Callbacks(), target);
  }
  std::size_t Count(const std::string& line) const {
    const std::vector<std::string> lines = log.Lines();
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
  }

  // The order matters: file is built from dir, and device needs mixer. Destruction runs backwards,
  // so the device goes first and the directory holding its output last.
  TempDir dir;
  std::filesystem::path file = dir.Path() / "out.raw";
  LogCapture log;
  AudioMixerCore mixer;
  SdlAudioDevice device{mixer};
};

constexpr double kSettle = SdlAudioDevice::kStandbySettleSeconds;

TEST(SdlAudioDeviceStandby, ClosesOnlyAfterTheSettledTimeAndOpensWhenNoLongerAllowed) {
  DiskDevice d;
  d.device.Idle(0, true);  // before Open: nothing to do
  EXPECT_FALSE(d.device.IsOpen());
  ASSERT_TRUE(d.device.Open());
  d.device.Idle(100, true);  // the quiet spell starts here
  d.device.Idle(100 + kSettle - 0.01, true);
  EXPECT_TRUE(d.device.IsOpen());
  // Not allowed for one frame: the spell starts again.
  d.device.Idle(100 + kSettle - 0.005, false);
  // Without the interruption this call would have closed the device, being kSettle + 1 after the
  // first. Instead it starts a new spell.
  d.device.Idle(100 + kSettle + 1, true);
  EXPECT_TRUE(d.device.IsOpen());
  EXPECT_FALSE(d.device.InStandby());
  // Exactly kSettle after the new spell began: reaching the limit is enough.
  d.device.Idle(100 + 2 * kSettle + 1, true);
  EXPECT_FALSE(d.device.IsOpen());
  EXPECT_TRUE(d.device.InStandby());
  EXPECT_EQ(d.Count("audio: standby"), 1u);
  const std::uint64_t buffers = d.device.Callbacks();
  d.device.Idle(200, true);  // still quiet: stays closed, and nothing renders
  EXPECT_TRUE(d.device.InStandby());
  EXPECT_EQ(d.device.Callbacks(), buffers);
  d.device.Idle(201, false);  // the receiver switches on
  EXPECT_TRUE(d.device.IsOpen());
  EXPECT_FALSE(d.device.InStandby());
  EXPECT_EQ(d.Count("audio: resumed"), 1u);
  EXPECT_EQ(d.device.DriverName(), "disk");
  d.WaitForBuffers(2);
}

TEST(SdlAudioDeviceStandby, StaysOpenWhileAnythingCouldBeHeard) {
  struct Case {
    const char* what;
    std::function<void(DiskDevice&, SourceId)> set;
    // True by default, so in the other cases only the sound or the tap can be what holds the
    // device open.
    bool allowed = true;
  } cases[] = {
      {"a voice playing",
       [](DiskDevice& d, SourceId s) { d.mixer.PlayOneShot(s, Tone(60), 1.0f); }},
      {"a muted voice, which still moves on",
       [](DiskDevice& d, SourceId s) {
         d.mixer.SetSourceVolume(s, 0);
         d.mixer.Play(s, Tone(60), false);
       }},
      {"a live clip (the microphone monitor)",
       [](DiskDevice& d, SourceId s) {
         auto clip = std::make_shared<AudioClip>();
         clip->live = std::make_shared<CaptureRing>(AudioClip::kRate);
         d.mixer.Play(s, clip, true);
       }},
      {"the echo still ringing",
       [](DiskDevice& d, SourceId s) {
         d.mixer.SetParameter("WetMix", 0.5f);
         d.mixer.SetParameter("EchoDecay", 0.9f);
         d.mixer.SetParameter("EchoDelay", 2.0f);
         d.mixer.PlayOneShot(s, Tone(0.05), 1.0f);
         // The voice ends; its repeats go on for many seconds of output.
         d.WaitForBuffers(20);
         // If the voice were still playing, this case would only repeat the first one and say
         // nothing about the echo.
         EXPECT_FALSE(d.mixer.IsPlaying(s));
       }},
      {"a tap set",
       [](DiskDevice& d, SourceId) { d.device.SetTap([](const float*, std::size_t) {}); }},
      {"standby not allowed", [](DiskDevice&, SourceId) {}, false},
  };
  for (const Case& c : cases) {
    // Paced, because an unpaced driver could race through the 60-second tones, and the device
    // would then be free to go to standby.
    DiskDevice d(true);
    ASSERT_TRUE(d.device.Open()) << c.what;
    c.set(d, d.mixer.CreateSource());
    for (double t = 0; t <= 3 * kSettle; t += 1) d.device.Idle(t, c.allowed);
    EXPECT_TRUE(d.device.IsOpen()) << c.what;
    EXPECT_EQ(d.Count("audio: standby"), 0u) << c.what;
  }
}

TEST(SdlAudioDeviceStandby, GoesToStandbyOnceTheMicrophoneCaptureHasEnded) {
  DiskDevice d;
  ASSERT_TRUE(d.device.Open());
  auto clip = std::make_shared<AudioClip>();
  clip->live = std::make_shared<CaptureRing>(AudioClip::kRate);
  SourceId source = d.mixer.CreateSource();
  d.mixer.Play(source, clip, true);  // MIC on
  for (double t = 0; t <= 2 * kSettle; t += 1) d.device.Idle(t, true);
  EXPECT_FALSE(d.device.InStandby());
  clip->live->End();  // MIC off: the source keeps the clip, which now only gives silence
  // The quiet spell starts with this call and is complete at the next, kSettle later. Nothing was
  // ever written to the ring, so there is no echo to wait for.
  d.device.Idle(2 * kSettle + 1, true);
  d.device.Idle(3 * kSettle + 1, true);
  EXPECT_TRUE(d.device.InStandby());
  EXPECT_EQ(d.Count("audio: standby"), 1u);
}

TEST(SdlAudioDeviceStandby, AVoiceStartedInStandbyPlaysFromItsFirstSample) {
  DiskDevice d;
  ASSERT_TRUE(d.device.Open());
  d.device.Idle(0, true);
  d.device.Idle(kSettle, true);
  ASSERT_TRUE(d.device.InStandby());
  SourceId source = d.mixer.CreateSource();
  ClipPtr clip = Tone(0.3);
  // With the device closed nothing pulls from the mixer, so the voice waits at its first sample.
  d.mixer.PlayOneShot(source, clip, 1.0f);
  // Standby is still allowed here; the voice alone must bring the device back.
  d.device.Idle(kSettle + 0.016, true);  // the next frame's check
  ASSERT_TRUE(d.device.IsOpen());
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (d.mixer.IsPlaying(source) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(1ms);
  d.WaitForBuffers(2);  // the last of the clip is in the file
  d.device.Close();
  // The reopened device writes a fresh file: the clip from its first frame on.
  std::vector<float> samples = ReadFloats(d.file);
  ASSERT_GE(samples.size(), clip->samples.size());
  // An exact comparison from the very start of the file: one leading buffer of silence or a
  // dropped sample would fail it.
  EXPECT_TRUE(std::equal(clip->samples.begin(), clip->samples.end(), samples.begin()));
  EXPECT_NEAR(SoundingSeconds(samples, kThreshold), clip->Seconds(), 0.002);
}

TEST(SdlAudioDeviceStandby, TheClosingLineComesOnceWithTheTotalsOfEveryOpening) {
  for (bool closeInStandby : {false, true}) {
    DiskDevice d;
    ASSERT_TRUE(d.device.Open());
    d.WaitForBuffers(3);
    d.device.Idle(0, true);
    d.device.Idle(kSettle, true);
    ASSERT_TRUE(d.device.InStandby());
    // Taken in standby, when the count stands still, so the later total must include both
    // openings.
    const std::uint64_t before = d.device.Callbacks();
    d.device.Idle(kSettle + 1, false);
    d.WaitForBuffers(3);
    if (closeInStandby) {
      d.device.Idle(kSettle + 2, true);
      d.device.Idle(2 * kSettle + 2, true);
      ASSERT_TRUE(d.device.InStandby());
    }
    d.device.Close();
    d.device.Close();
    d.device.Idle(3 * kSettle, false);  // after Close nothing reopens
    EXPECT_FALSE(d.device.IsOpen());
    const std::uint64_t buffers = d.device.Callbacks();
    EXPECT_GE(buffers, before + 3);
    const std::string line = "audio: closed after " + std::to_string(buffers) + " buffers of " +
                             std::to_string(d.device.BufferFrames()) + " frames, " +
                             std::to_string(d.device.SlowCallbacks()) + " slow, " +
                             std::to_string(d.device.LateCallbacks()) + " late";
    EXPECT_EQ(d.Count(line), 1u) << closeInStandby;
    const std::vector<std::string> lines = d.log.Lines();
    // The count above matches one exact line; this one also catches a closing line with other
    // figures, such as one written on entering standby.
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.starts_with("audio: closed"); }),
              1)
        << closeInStandby;
  }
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
    // The paths point into a temporary directory, so the sound setup of the machine running the
    // test has no influence.
    paths.pulseServer = c.pulseServer;
    paths.runtimeDir = dir.Path() / "run";
    paths.soundDevices = dir.Path() / "snd";
    std::filesystem::create_directories(paths.soundDevices);
    for (const char* f : c.runtimeFiles) {
      std::filesystem::create_directories((paths.runtimeDir / f).parent_path());
      // Plain one-byte files take the place of sockets and device nodes, so the answer has to come
      // from names alone. A final p in pcmC0D0p means playback, a final c capture.
      std::ofstream(paths.runtimeDir / f).put('x');
    }
    for (const char* f : c.soundFiles) std::ofstream(paths.soundDevices / f).put('x');
    EXPECT_EQ(AudioOutputLikely(paths), c.likely) << c.what;
  }
  AudioProbePaths missing;
  missing.soundDevices = "/nonexistent/snd";
  // A directory that does not exist counts as no device rather than as an error.
  EXPECT_FALSE(AudioOutputLikely(missing));
}

}  // namespace
}  // namespace keldrim::test
