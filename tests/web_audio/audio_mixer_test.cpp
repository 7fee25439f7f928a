#include "platform/local/audio_mixer_core.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace keldrim::test {
namespace {

constexpr int kRate = AudioMixerCore::kRate;

std::size_t Frames(double seconds) {
  return static_cast<std::size_t>(std::lround(seconds * kRate));
}

// A clip holding `level` in every sample: what the mixer makes of it is easy to read.
ClipPtr Constant(double seconds, float level) {
  auto clip = std::make_shared<AudioClip>();
  clip->samples.assign(Frames(seconds) * 2, level);
  return clip;
}

// Renders `seconds` in device-sized blocks; returns the left channel.
std::vector<float> Render(AudioMixerCore& mixer, double seconds, std::size_t block = 512) {
  std::size_t total = Frames(seconds);
  std::vector<float> left;
  std::vector<float> buffer(block * 2);
  while (left.size() < total) {
    std::size_t n = std::min(block, total - left.size());
    mixer.Render(buffer.data(), n);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_EQ(buffer[2 * i], buffer[2 * i + 1]) << "channels differ at frame " << left.size();
      left.push_back(buffer[2 * i]);
    }
  }
  return left;
}

float At(const std::vector<float>& s, double seconds) { return s.at(Frames(seconds)); }

std::size_t CountAbove(const std::vector<float>& s, float threshold) {
  std::size_t n = 0;
  for (float v : s) n += std::fabs(v) > threshold ? 1 : 0;
  return n;
}

TEST(AudioMixerCore, OneShotPlaysExactlyItsLengthThenTheSourceIsIdle) {
  AudioMixerCore mixer;
  SourceId source = mixer.CreateSource();
  EXPECT_FALSE(mixer.IsPlaying(source));
  mixer.PlayOneShot(source, Constant(0.1, 0.5f), 1.0f);
  EXPECT_TRUE(mixer.IsPlaying(source));
  std::vector<float> out = Render(mixer, 0.5, 300);  // blocks not aligned with the clip
  EXPECT_EQ(CountAbove(out, 0), Frames(0.1));
  EXPECT_FLOAT_EQ(out.front(), 0.5f);
  EXPECT_FLOAT_EQ(out[Frames(0.1) - 1], 0.5f);
  EXPECT_EQ(out[Frames(0.1)], 0.0f);
  EXPECT_FALSE(mixer.IsPlaying(source));
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
}

TEST(AudioMixerCore, LaterOneShotsSoundOverEarlierOnesThatPlayToTheirEnd) {
  AudioMixerCore mixer;
  SourceId source = mixer.CreateSource();
  mixer.PlayOneShot(source, Constant(0.2, 0.25f), 1.0f);
  std::vector<float> out = Render(mixer, 0.1);
  mixer.PlayOneShot(source, Constant(0.2, 0.25f), 1.0f);  // the clip is replaced; both sound
  std::vector<float> rest = Render(mixer, 0.4);
  out.insert(out.end(), rest.begin(), rest.end());
  EXPECT_FLOAT_EQ(At(out, 0.05), 0.25f);
  EXPECT_FLOAT_EQ(At(out, 0.15), 0.5f);
  EXPECT_FLOAT_EQ(At(out, 0.25), 0.25f);
  EXPECT_EQ(At(out, 0.35), 0.0f);
  EXPECT_EQ(CountAbove(out, 0), Frames(0.3));
}

TEST(AudioMixerCore, SourceVolumeScalesVoicesAlreadySounding) {
  AudioMixerCore mixer;
  SourceId source = mixer.CreateSource();
  mixer.PlayOneShot(source, Constant(1.0, 0.8f), 0.5f);
  EXPECT_FLOAT_EQ(Render(mixer, 0.1).back(), 0.4f);
  mixer.SetSourceVolume(source, 0.25f);
  EXPECT_FLOAT_EQ(Render(mixer, 0.1).front(), 0.1f);
  mixer.SetSourceVolume(source, 0.0f);
  EXPECT_EQ(CountAbove(Render(mixer, 0.1), 0), 0u);
  // Muted time still passes: the clip ends one second after it started.
  mixer.SetSourceVolume(source, 7.0f);  // clamped to 1
  std::vector<float> out = Render(mixer, 1.0);
  EXPECT_FLOAT_EQ(out.front(), 0.4f);
  EXPECT_EQ(CountAbove(out, 0), Frames(0.7));
}

TEST(AudioMixerCore, SourcesMixAndStopOrDestroyEndWhatTheyPlay) {
  AudioMixerCore mixer;
  SourceId a = mixer.CreateSource();
  SourceId b = mixer.CreateSource();
  ASSERT_NE(a, b);
  mixer.Play(a, Constant(0.05, 0.1f), /*loop=*/true);
  mixer.PlayOneShot(a, Constant(1.0, 0.2f), 1.0f);
  mixer.PlayOneShot(b, Constant(1.0, 0.3f), 1.0f);
  EXPECT_FLOAT_EQ(Render(mixer, 0.2).back(), 0.6f);  // the loop keeps going past its length
  mixer.Stop(a);
  EXPECT_FALSE(mixer.IsPlaying(a));
  EXPECT_FLOAT_EQ(Render(mixer, 0.1).back(), 0.3f);
  mixer.DestroySource(b);
  EXPECT_FALSE(mixer.IsPlaying(b));
  EXPECT_EQ(CountAbove(Render(mixer, 0.1), 0), 0u);
  // Unknown ids and empty clips are ignored.
  mixer.PlayOneShot(b, Constant(0.1, 0.5f), 1.0f);
  mixer.PlayOneShot(a, nullptr, 1.0f);
  mixer.PlayOneShot(a, std::make_shared<AudioClip>(), 1.0f);
  mixer.SetSourceVolume(b, 0.5f);
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
}

TEST(AudioMixerCore, MainVoiceRestartsOnPlayAndEndsUnlessLooping) {
  AudioMixerCore mixer;
  SourceId source = mixer.CreateSource();
  mixer.Play(source, Constant(0.1, 0.5f), false);
  Render(mixer, 0.05);
  mixer.Play(source, Constant(0.1, 0.25f), false);  // restarts with the new clip
  std::vector<float> out = Render(mixer, 0.3);
  EXPECT_FLOAT_EQ(out.front(), 0.25f);
  EXPECT_EQ(CountAbove(out, 0), Frames(0.1));
  EXPECT_FALSE(mixer.IsPlaying(source));
}

TEST(AudioMixerCore, DryWhenWetMixIsZero) {
  AudioMixerCore mixer;
  EXPECT_EQ(mixer.GetParameter("WetMix"), 0.0f);
  SourceId source = mixer.CreateSource();
  mixer.PlayOneShot(source, Constant(0.1, 0.5f), 1.0f);
  std::vector<float> out = Render(mixer, 2.0);
  EXPECT_EQ(CountAbove(out, 0), Frames(0.1));
}

TEST(AudioMixerCore, EchoRepeatsAfterTheDelayAndRingsOnAfterTheClipEnded) {
  AudioMixerCore mixer;
  EXPECT_FLOAT_EQ(mixer.GetParameter("EchoDelay"), 0.25f);
  EXPECT_FLOAT_EQ(mixer.GetParameter("EchoDecay"), 0.5f);
  mixer.SetParameter("WetMix", 0.5f);
  SourceId source = mixer.CreateSource();
  mixer.PlayOneShot(source, Constant(0.1, 0.4f), 1.0f);
  std::vector<float> out = Render(mixer, 0.2);
  EXPECT_FALSE(mixer.IsPlaying(source));
  std::vector<float> rest = Render(mixer, 4.8);  // all voices ended: the line rings on
  out.insert(out.end(), rest.begin(), rest.end());

  EXPECT_FLOAT_EQ(At(out, 0.05), 0.4f);          // dry
  EXPECT_EQ(At(out, 0.2), 0.0f);                 // gap before the first repeat
  EXPECT_FLOAT_EQ(At(out, 0.3), 0.4f * 0.5f);    // wet * first repeat
  EXPECT_FLOAT_EQ(At(out, 0.55), 0.4f * 0.25f);  // each repeat decays by half
  EXPECT_FLOAT_EQ(At(out, 0.8), 0.4f * 0.125f);
  EXPECT_EQ(out[Frames(0.25) - 1], 0.0f);
  EXPECT_GT(out[Frames(0.25)], 0.0f);

  // The tail is audible for about a second and a half and has died out after four.
  auto lastAbove = [&](float threshold) {
    for (std::size_t i = out.size(); i-- > 0;) {
      if (std::fabs(out[i]) > threshold) return static_cast<double>(i) / kRate;
    }
    return 0.0;
  };
  EXPECT_GT(lastAbove(1e-3f), 1.5);
  EXPECT_LT(lastAbove(1e-5f), 4.0);
}

// Once the tail has died out, silence costs the delay line nothing, and the next voice
// echoes exactly as it would in a mixer that never sounded.
TEST(AudioMixerCore, DecayedEchoStandsStillThroughSilenceAndResumesUnchanged) {
  auto configure = [](AudioMixerCore& mixer) {
    mixer.SetParameter("WetMix", 0.5f);
    mixer.SetParameter("EchoDecay", 0.9f);
    return mixer.CreateSource();
  };
  AudioMixerCore fresh;
  SourceId freshSource = configure(fresh);
  EXPECT_EQ(CountAbove(Render(fresh, 1.0), 0), 0u);
  EXPECT_EQ(fresh.EchoFramesRun(), 0u);  // nothing has sounded yet

  AudioMixerCore mixer;
  SourceId source = configure(mixer);
  mixer.PlayOneShot(source, Constant(0.1, 0.4f), 1.0f);
  std::vector<float> tail = Render(mixer, 40.0, 441);  // 0.9 per 0.25 s: dead within 35 s
  EXPECT_GT(std::fabs(At(tail, 10.05)), 1e-4f);        // the line ran on after the clip
  const std::size_t ranForTail = mixer.EchoFramesRun();
  EXPECT_GT(ranForTail, Frames(30.0));
  EXPECT_LT(ranForTail, Frames(40.0));

  EXPECT_EQ(CountAbove(Render(mixer, 60.0, 1024), 0), 0u);  // a minute of silence
  EXPECT_EQ(mixer.EchoFramesRun(), ranForTail);

  ClipPtr word = Constant(0.3, 0.25f);
  fresh.PlayOneShot(freshSource, word, 1.0f);
  mixer.PlayOneShot(source, word, 1.0f);
  std::vector<float> expected = Render(fresh, 3.0, 700);
  std::vector<float> out = Render(mixer, 3.0, 700);
  EXPECT_EQ(out, expected);
  EXPECT_FLOAT_EQ(At(out, 0.28), 0.25f * 1.5f);  // dry and the first repeat
  EXPECT_GT(mixer.EchoFramesRun(), ranForTail + Frames(2.9));
}

TEST(AudioMixerCore, EchoFollowsItsParametersLive) {
  AudioMixerCore mixer;
  mixer.SetParameter("WetMix", 1.0f);
  mixer.SetParameter("EchoDelay", 0.1f);
  mixer.SetParameter("EchoDecay", 0.0f);
  SourceId source = mixer.CreateSource();
  mixer.PlayOneShot(source, Constant(0.05, 0.5f), 1.0f);
  std::vector<float> out = Render(mixer, 0.5);
  EXPECT_FLOAT_EQ(At(out, 0.12), 0.5f);  // one repeat at full wet level
  EXPECT_EQ(CountAbove(out, 0), 2 * Frames(0.05));

  // The wet level turned down while the repeat is pending scales the repeat.
  mixer.PlayOneShot(source, Constant(0.05, 0.5f), 1.0f);
  Render(mixer, 0.07);
  mixer.SetParameter("WetMix", 0.2f);
  EXPECT_FLOAT_EQ(Render(mixer, 0.05).back(), 0.1f);
}

// The delay changed while a repeat is pending: the repeat comes the new delay after the
// sound, whether the line got shorter or longer.
TEST(AudioMixerCore, DelayChangedWhileRingingKeepsThePendingRepeat) {
  struct Case {
    double before, after, changedAt;
  };
  for (const Case c : {Case{0.5, 0.25, 0.1}, Case{0.1, 0.2, 0.07}, Case{0.3, 0.3, 0.1}}) {
    AudioMixerCore mixer;
    mixer.SetParameter("WetMix", 1.0f);
    mixer.SetParameter("EchoDecay", 0.0f);
    mixer.SetParameter("EchoDelay", static_cast<float>(c.before));
    SourceId source = mixer.CreateSource();
    mixer.PlayOneShot(source, Constant(0.05, 0.5f), 1.0f);
    std::vector<float> out = Render(mixer, c.changedAt, 441);
    mixer.SetParameter("EchoDelay", static_cast<float>(c.after));
    std::vector<float> rest = Render(mixer, 1.0 - c.changedAt, 441);
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_EQ(CountAbove(out, 0), 2 * Frames(0.05)) << c.before << " to " << c.after;
    EXPECT_EQ(out[Frames(c.after) - 1], 0.0f) << c.before << " to " << c.after;
    EXPECT_FLOAT_EQ(out[Frames(c.after)], 0.5f) << c.before << " to " << c.after;
  }
}

TEST(AudioMixerCore, ParametersAreClampedAndUnknownNamesKept) {
  AudioMixerCore mixer;
  mixer.SetParameter("WetMix", 3.0f);
  EXPECT_EQ(mixer.GetParameter("WetMix"), 1.0f);
  mixer.SetParameter("WetMix", std::nanf(""));
  EXPECT_EQ(mixer.GetParameter("WetMix"), 0.0f);
  mixer.SetParameter("EchoDecay", 5.0f);
  EXPECT_LT(mixer.GetParameter("EchoDecay"), 1.0f);  // never rings for ever
  mixer.SetParameter("EchoDelay", 100.0f);
  EXPECT_FLOAT_EQ(mixer.GetParameter("EchoDelay"), AudioMixerCore::kMaxEchoDelaySeconds);
  mixer.SetParameter("EchoDelay", -1.0f);
  EXPECT_GT(mixer.GetParameter("EchoDelay"), 0.0f);
  mixer.SetParameter("Other", 0.75f);
  EXPECT_EQ(mixer.GetParameter("Other"), 0.75f);
  EXPECT_EQ(mixer.GetParameter("Missing"), 0.0f);
}

TEST(AudioMixerCore, LoudMixesAreClampedAndManyOneShotsStayBounded) {
  AudioMixerCore mixer;
  SourceId source = mixer.CreateSource();
  for (int i = 0; i < 100; ++i) mixer.PlayOneShot(source, Constant(0.5, 0.9f), 1.0f);
  EXPECT_EQ(mixer.ActiveVoices(), AudioMixerCore::kMaxOneShotsPerSource);
  std::vector<float> out = Render(mixer, 0.1);
  EXPECT_EQ(out.front(), 1.0f);
}

// The device thread renders while the main thread plays, changes and destroys sources.
TEST(AudioMixerCore, RenderRunsAlongsideMainThreadCalls) {
  AudioMixerCore mixer;
  mixer.SetParameter("WetMix", 0.5f);
  std::atomic<bool> stop = false;
  std::thread device([&] {
    std::vector<float> buffer(256 * 2);
    while (!stop) {
      mixer.Render(buffer.data(), 256);
      std::this_thread::yield();
    }
  });
  ClipPtr clip = Constant(0.01, 0.1f);
  for (int i = 0; i < 500; ++i) {
    SourceId source = mixer.CreateSource();
    mixer.PlayOneShot(source, clip, 1.0f);
    mixer.Play(source, Constant(0.001, 0.1f), i % 2 == 0);
    mixer.SetSourceVolume(source, 0.5f);
    (void)mixer.IsPlaying(source);
    if (i % 3 == 0) mixer.Stop(source);
    mixer.DestroySource(source);
  }
  stop = true;
  device.join();
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
}

}  // namespace
}  // namespace keldrim::test
