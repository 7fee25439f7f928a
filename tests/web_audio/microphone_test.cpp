// The microphone monitor end to end through SDL's disk audio driver: a capture file in,
// the output file out. Also the live clip's ring and the battery backend's readings.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <thread>
#include <vector>

#include "platform/local/audio_mixer_core.h"
#include "platform/sdl/sdl_audio_device.h"
#include "platform/sdl/sdl_battery.h"
#include "platform/sdl/sdl_microphone.h"
#include "platform/services/capture_ring.h"
#include "platform/services/log.h"
#include "tests/backends/saved_environment.h"
#include "tests/common/temp_dir.h"
#include "tests/platform/runtime_rig.h"
#include "tests/widgets/mic_scene.h"
#include "widgets/mic.h"

namespace keldrim::test {
namespace {

using namespace std::chrono_literals;

constexpr double kToneHz = 440;
constexpr float kToneAmplitude = 0.5f;

std::vector<float> ReadFloats(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

void WriteTone(const std::filesystem::path& file, double seconds) {
  std::ofstream out(file, std::ios::binary);
  const auto frames = static_cast<std::size_t>(seconds * AudioClip::kRate);
  for (std::size_t f = 0; f < frames; ++f) {
    float v = kToneAmplitude *
              static_cast<float>(std::sin(2 * std::numbers::pi * kToneHz * f / AudioClip::kRate));
    out.write(reinterpret_cast<const char*>(&v), sizeof v);
  }
}

class MicThroughDiskDriver : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteTone(in, 10);  // longer than the test runs on a slow machine
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    setenv("SDL_DISKAUDIOFILEIN", in.c_str(), 1);
    unsetenv("SDL_DISKAUDIODELAY");  // paced as a real device: both ends keep time
  }

  SavedEnvironment env{"SDL_AUDIODRIVER", "SDL_DISKAUDIOFILE", "SDL_DISKAUDIOFILEIN",
                       "SDL_DISKAUDIODELAY"};
  TempDir dir;
  std::filesystem::path in = dir.Path() / "capture.raw";
  std::filesystem::path out = dir.Path() / "output.raw";
};

// Both disk drivers run on their own threads in real time, so how many buffers carry the
// tone, and where the reader catches up, depend on the machine's load. What does not: every
// output buffer is either silence or one contiguous stretch of the capture (the reader
// copies a buffer in one go), so each sounding buffer is checked on its own against the
// tone, and the test waits for the buffers it needs rather than for a length of time.
TEST_F(MicThroughDiskDriver, TheTestToneComesThroughAtItsLevel) {
  constexpr int kToneBuffers = 20;  // about a tenth of a second of the tone
  constexpr int kQuietBuffers = 4;  // after the monitor went off
  std::atomic<int> toneBuffers{0}, buffers{0};
  std::vector<float> heard;
  std::size_t bufferFrames = 0;
  {
    AudioMixerCore mixer;
    SdlAudioDevice device(mixer);
    device.SetTap([&](const float* samples, std::size_t frames) {
      buffers.fetch_add(1);
      if (std::any_of(samples, samples + 2 * frames, [](float v) { return v != 0; }))
        toneBuffers.fetch_add(1);
    });
    ASSERT_TRUE(device.Open());
    ASSERT_EQ(device.DriverName(), "disk");
    bufferFrames = static_cast<std::size_t>(device.BufferFrames());
    EXPECT_EQ(bufferFrames, std::size_t{SdlAudioDevice::kBufferFrames});
    SdlMicrophone microphone;
    ASSERT_EQ(microphone.Devices().size(), 1u);
    Services services;
    services.audio = &mixer;
    services.microphone = &microphone;
    test::Rig rig(services);
    Mic* monitor = nullptr;
    rig.Load([&monitor](Scene& s) { monitor = &test::AddMicMonitor(s); });
    LogCapture log;
    monitor->ClickedMic();
    ASSERT_TRUE(monitor->micOn) << (log.Lines().empty() ? "" : log.Lines().back());
    // Frames go on while the devices run; bounded only so that a broken driver fails.
    auto waitFor = [&](auto done) {
      const auto deadline = std::chrono::steady_clock::now() + 60s;
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        rig.driver.Step();
        std::this_thread::sleep_for(2ms);
      }
      return done();
    };
    ASSERT_TRUE(waitFor([&] { return toneBuffers.load() >= kToneBuffers; }))
        << "the tone never came through";
    EXPECT_TRUE(monitor->micOn);
    EXPECT_TRUE(microphone.IsRecording(microphone.Devices().front()));
    monitor->ClickedMic();
    EXPECT_FALSE(microphone.IsRecording(microphone.Devices().front()));
    // Once the capture ended the clip is silent: the file ends quiet.
    const int off = buffers.load();
    ASSERT_TRUE(waitFor([&] { return buffers.load() >= off + kQuietBuffers; }));
    device.Close();
    heard = ReadFloats(out);
  }
  ASSERT_GT(bufferFrames, 2u);
  const std::size_t bufferSamples = 2 * bufferFrames;
  ASSERT_EQ(heard.size() % bufferSamples, 0u);
  // A sine at the tone's pitch keeps x[n-1] + x[n+1] = 2 cos(w) x[n]; at 430 or 450 Hz the
  // difference would be 10 times the tolerance at this level.
  const double w = 2 * std::numbers::pi * kToneHz / AudioClip::kRate;
  int sounding = 0;
  std::size_t lastSounding = 0;
  for (std::size_t b = 0; b < heard.size() / bufferSamples; ++b) {
    const float* buffer = heard.data() + b * bufferSamples;
    std::vector<double> left;
    bool any = false;
    for (std::size_t f = 0; f < bufferFrames; ++f) {
      // Interleaved stereo: both channels carry what the microphone heard.
      ASSERT_EQ(buffer[2 * f], buffer[2 * f + 1]) << "buffer " << b << " frame " << f;
      left.push_back(buffer[2 * f]);
      any = any || buffer[2 * f] != 0;
    }
    if (!any) continue;
    ++sounding;
    lastSounding = b;
    double peak = 0;
    for (std::size_t f = 1; f + 1 < left.size(); ++f) {
      ASSERT_NEAR(left[f - 1] + left[f + 1], 2 * std::cos(w) * left[f], 1e-5)
          << "buffer " << b << " frame " << f << " is not one stretch of the tone";
      peak = std::max(peak, std::fabs(left[f]));
    }
    // Over two and a half periods the peak comes within a sample's step of the amplitude.
    EXPECT_NEAR(peak, kToneAmplitude, kToneAmplitude * (1 - std::cos(w / 2)) + 1e-6)
        << "buffer " << b;
  }
  EXPECT_GE(sounding, kToneBuffers);
  // The end of the file is silent (the monitor is off).
  // At most the buffer being mixed as the capture ended can still sound.
  EXPECT_LE(lastSounding + kQuietBuffers, heard.size() / bufferSamples)
      << "sound after the monitor went off";
}

TEST(MicWithoutCaptureDevice, GoesBackToOffWithAWarning) {
  SavedEnvironment env{"SDL_AUDIODRIVER"};
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // what the app falls back to without a sound card
  AudioMixerCore mixer;
  SdlAudioDevice device(mixer);
  ASSERT_TRUE(device.Open());
  SdlMicrophone microphone;
  EXPECT_TRUE(microphone.Devices().empty());
  Services services;
  services.audio = &mixer;
  services.microphone = &microphone;
  test::Rig rig(services);
  Mic* monitor = nullptr;
  rig.Load([&monitor](Scene& s) { monitor = &test::AddMicMonitor(s); });
  LogCapture log;
  monitor->ClickedMic();
  rig.driver.Step();
  EXPECT_FALSE(monitor->micOn);
  EXPECT_TRUE(monitor->micOff->IsShownSelf());
  EXPECT_FALSE(monitor->micStart->IsShownSelf());
  EXPECT_TRUE(monitor->micNoDevice->IsShownSelf()) << "the panel says there is no microphone";
  ASSERT_EQ(log.Entries().size(), 2u);
  EXPECT_EQ(log.Entries()[1].level, LogLevel::Warning);
  // A device that will not open is refused the same way.
  EXPECT_EQ(microphone.Start("no such device", true, 1, 44100), nullptr);
  EXPECT_FALSE(microphone.IsRecording("no such device"));
  microphone.End("no such device");
}

// The ring that the live clip plays from: a fixed distance behind the writer, for the
// output device's buffer size.
TEST(CaptureRing, ReaderKeepsAShortFixedDistanceBehindTheWriter) {
  for (std::size_t output : {std::size_t{SdlAudioDevice::kBufferFrames}, std::size_t{512}}) {
    SCOPED_TRACE(output);
    CaptureRing ring(AudioClip::kRate);
    std::vector<float> block(CaptureRing::kCaptureBlockFrames);
    std::vector<float> out(2 * output);
    float next = 0;
    auto write = [&] {
      for (float& v : block) v = next++;
      ring.Write(block.data(), block.size());
    };
    // Not enough recorded yet: silence, and the reader waits.
    write();
    EXPECT_EQ(ring.MixInto(out.data(), output, 1), 0u);
    EXPECT_EQ(out[0], 0.0f);
    // As many capture blocks per output buffer as the devices deliver; one more or one
    // fewer now and then.
    const int perBuffer = static_cast<int>(output / CaptureRing::kCaptureBlockFrames);
    std::size_t worst = 0;
    float expected = -1;
    for (int round = 0; round < 200; ++round) {
      const int blocks = perBuffer + (round % 7 == 3 ? 1 : round % 7 == 4 ? -1 : 0);
      for (int b = 0; b < blocks; ++b) write();
      std::fill(out.begin(), out.end(), 0.0f);
      std::size_t behind = ring.MixInto(out.data(), output, 1);
      worst = std::max(worst, behind);
      if (expected >= 0 && out[0] == expected) {
        // Contiguous: the block starts where the last one ended, on both channels.
        EXPECT_EQ(out[1], out[0]);
      }
      expected = out[2 * (output - 1)] + 1;
    }
    EXPECT_LE(worst + CaptureRing::kCaptureBlockFrames + output,
              CaptureRing::MaxLatencyFrames(output));
  }
  // The figure follows the device's buffer: 512 frames with the buffers asked for.
  EXPECT_EQ(CaptureRing::NominalLatencyFrames(SdlAudioDevice::kBufferFrames), 512u);
  EXPECT_LE(
      CaptureRing::MaxLatencyFrames(SdlAudioDevice::kBufferFrames) * 1000.0 / AudioClip::kRate,
      15.0);
}

TEST(CaptureRing, StalledOrEndedCaptureGivesSilenceNotARepeat) {
  CaptureRing ring(AudioClip::kRate);
  std::vector<float> ones(4096, 1.0f);
  ring.Write(ones.data(), ones.size());
  std::vector<float> out(2 * 512);
  ring.MixInto(out.data(), 512, 1);
  EXPECT_EQ(out[0], 1.0f);
  // The writer stalls: what is left is played once, then silence.
  for (int i = 0; i < 3; ++i) {
    std::fill(out.begin(), out.end(), 0.0f);
    ring.MixInto(out.data(), 512, 1);
  }
  EXPECT_EQ(out[0], 0.0f);
  ring.Write(ones.data(), ones.size());
  std::fill(out.begin(), out.end(), 0.0f);
  ring.MixInto(out.data(), 512, 0.5f);
  EXPECT_EQ(out[0], 0.5f);
  ring.End();
  std::fill(out.begin(), out.end(), 0.0f);
  ring.Write(ones.data(), ones.size());
  EXPECT_EQ(ring.MixInto(out.data(), 512, 1), 0u);
  EXPECT_EQ(out[0], 0.0f);
}

TEST(CaptureRing, TheMixerPlaysALiveClipUntilItsCaptureEnds) {
  AudioMixerCore mixer;
  auto clip = std::make_shared<AudioClip>();
  clip->live = std::make_shared<CaptureRing>(AudioClip::kRate);
  SourceId source = mixer.CreateSource();
  mixer.SetSourceVolume(source, 0.5f);
  mixer.Play(source, clip, true);
  EXPECT_TRUE(mixer.IsPlaying(source));  // before any sample arrived
  std::vector<float> ones(2048, 1.0f);
  clip->live->Write(ones.data(), ones.size());
  std::vector<float> out(2 * 512);
  mixer.Render(out.data(), 512);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
  EXPECT_FALSE(mixer.Quiet());
  clip->live->End();
  mixer.Render(out.data(), 512);
  EXPECT_EQ(out[0], 0.0f);
  // An ended capture only gives silence: the clip has finished, and nothing keeps the
  // device from its standby.
  EXPECT_FALSE(mixer.IsPlaying(source));
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
  // Quiet once the echo's line, which took the sound in, has run silent: one delay's
  // length (0.25 s) without feedback.
  mixer.SetParameter("EchoDecay", 0);
  for (int block = 0; block < 22; ++block) mixer.Render(out.data(), 512);
  EXPECT_TRUE(mixer.Quiet());
  // The monitor switched on again plays its new capture.
  auto again = std::make_shared<AudioClip>();
  again->live = std::make_shared<CaptureRing>(AudioClip::kRate);
  mixer.Play(source, again, true);
  EXPECT_TRUE(mixer.IsPlaying(source));
  EXPECT_FALSE(mixer.Quiet());
  again->live->Write(ones.data(), ones.size());
  mixer.Render(out.data(), 512);
  EXPECT_FLOAT_EQ(out[0], 0.5f);
}

TEST(SdlBattery, PowerStatesMapToTheFiveStatuses) {
  struct Case {
    int state;  // SDL_PowerState
    int percent;
    float level;
    BatteryStatus status;
  };
  const Case cases[] = {
      {0, 40, 0.4f, BatteryStatus::Unknown},      {0, -1, -1.0f, BatteryStatus::Unknown},
      {1, 57, 0.57f, BatteryStatus::Discharging}, {1, -1, -1.0f, BatteryStatus::Discharging},
      {2, 1, 1.0f, BatteryStatus::NotCharging},  // no battery: mains power
      {3, 80, 0.8f, BatteryStatus::Charging},     {4, 100, 1.0f, BatteryStatus::Full},
      {4, -1, 1.0f, BatteryStatus::Full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state * 1000 + c.percent);
    BatteryReading r = ReadingFromPowerInfo(c.state, c.percent);
    EXPECT_FLOAT_EQ(r.level, c.level);
    EXPECT_EQ(r.status, c.status);
  }
}

TEST(SdlBattery, ReadsAtMostOnceASecond) {
  double now = 100;
  int percent = 50;
  SdlBattery battery([&now] { return now; },
                     [&percent] { return ReadingFromPowerInfo(1, percent); });
  EXPECT_FLOAT_EQ(battery.Level(), 0.5f);
  percent = 40;
  for (int i = 0; i < 59; ++i) {  // a second of frames, several reads each
    now += 1.0 / 60;
    battery.Level();
    battery.Status();
  }
  EXPECT_FLOAT_EQ(battery.Level(), 0.5f);
  EXPECT_EQ(battery.Reads(), 1);
  now = 101;
  EXPECT_FLOAT_EQ(battery.Level(), 0.4f);
  EXPECT_EQ(battery.Reads(), 2);
  // The real one on this machine answers something in range, whatever is fitted.
  SdlBattery real;
  float level = real.Level();
  EXPECT_TRUE(level == -1.0f || (level >= 0 && level <= 1)) << level;
}

}  // namespace
}  // namespace keldrim::test
