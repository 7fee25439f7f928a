// The review's parts without a screen: Cohen's kappa against hand-worked tables, the
// playhead on the stream's played frames, the filters' response measured on sine blocks,
// reversed reading, the overview's columns, and marker words that never overprint.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "platform/elements/marker_layout.h"
#include "platform/fftw/fftw_spectrum.h"
#include "platform/rubberband/rubberband_stretch.h"
#include "review/kappa.h"
#include "review/played_sound.h"
#include "review/playhead.h"
#include "review/spectrogram_scan.h"
#include "review/wave_overview.h"
#include "tests/review/memory_sound.h"

namespace keldrim::test {
namespace {

using M = ReviewMark;

// Pairs from a 3x3 table of counts: rows the first reviewer's mark, columns the second's.
void FromTable(const int (&t)[3][3], std::vector<M>& a, std::vector<M>& b) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < t[i][j]; ++k) {
        a.push_back(static_cast<M>(i));
        b.push_back(static_cast<M>(j));
      }
}

TEST(Kappa, MatchesHandWorkedTables) {
  struct Case {
    int table[3][3];
    double kappa;
  };
  // Worked by hand: po = diagonal / n, pe = sum of row share times column share.
  const Case cases[] = {
      // n=50, po=(20+15)/50=0.7; rows 25,25,0 cols 25,25,0: pe=0.5; k=0.4
      {{{20, 5, 0}, {10, 15, 0}, {0, 0, 0}}, 0.4},
      // full agreement over three marks
      {{{4, 0, 0}, {0, 3, 0}, {0, 0, 3}}, 1.0},
      // n=10, po=0.2; rows 5,5,0 cols 5,5,0: pe=0.5; k=-0.6
      {{{1, 4, 0}, {4, 1, 0}, {0, 0, 0}}, -0.6},
      // n=100, po=(20+20+10)/100=.5; rows 40,30,30 cols 30,40,30: pe=.12+.12+.09=.33;
      // k=.17/.67
      {{{20, 10, 10}, {0, 20, 10}, {10, 10, 10}}, 0.17 / 0.67},
  };
  for (const Case& c : cases) {
    std::vector<M> a, b;
    FromTable(c.table, a, b);
    const std::optional<double> k = CohensKappa(a, b);
    ASSERT_TRUE(k);
    EXPECT_NEAR(*k, c.kappa, 1e-9);
  }
  // Undefined: nothing marked, or both always gave the same one mark.
  EXPECT_FALSE(CohensKappa({}, {}));
  EXPECT_FALSE(CohensKappa({M::Nothing, M::Nothing}, {M::Nothing, M::Nothing}));
}

TEST(Kappa, PairsTheReviewersOfAPeriodByRecord) {
  auto e = [](std::int64_t id, const char* who, M m) {
    ReviewEntry r;
    r.period = 3;
    r.recordId = id;
    r.reviewer = who;
    r.mark = m;
    return r;
  };
  // bob marked records 1, 2, 4; ann 1, 2, 3 (4 is not shared).
  std::vector<ReviewEntry> marks = {e(1, "bob", M::HeardVoice), e(2, "bob", M::Nothing),
                                    e(4, "bob", M::Unclear),    e(3, "ann", M::Unclear),
                                    e(2, "ann", M::Nothing),    e(1, "ann", M::Nothing)};
  const std::optional<Agreement> g = PeriodAgreement(marks);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->first, "ann");
  EXPECT_EQ(g->second, "bob");
  EXPECT_EQ(g->words, 2);
  EXPECT_DOUBLE_EQ(g->observed, 0.5);
  // ann: nothing, nothing; bob: voice, nothing: po .5, pe = 1*.5 = .5, kappa 0.
  EXPECT_NEAR(g->kappa, 0.0, 1e-12);
  EXPECT_EQ(AgreementText(marks), "Kappa 0.00, 50% alike: ann & bob, 2 words");
  EXPECT_EQ(AgreementText({}), "Blind review: no marks yet");
  EXPECT_EQ(AgreementText({e(1, "ann", M::Unclear)}),
            "Blind review: 1 reviewer; agreement needs two on the same words");
}

// Frame by frame, with the played frames as the mixer would count them.
TEST(Playhead, FollowsThePlayedFramesPausesStopsAndWrapsItsLoop) {
  Playhead p;
  EXPECT_EQ(p.GetState(), Playhead::State::Stopped);
  p.PlayFrom(1000);
  EXPECT_FALSE(p.Update(0, false));
  EXPECT_EQ(p.Position(), 1000u);
  for (std::uint64_t played = 735; played <= 735 * 4; played += 735) {
    EXPECT_FALSE(p.Update(played, false));
    EXPECT_EQ(p.Position(), 1000 + played);
  }
  p.Pause();
  EXPECT_EQ(p.GetState(), Playhead::State::Paused);
  EXPECT_FALSE(p.Update(99999, false)) << "paused: the stream's count no longer moves it";
  EXPECT_EQ(p.Position(), 1000u + 735 * 4);
  p.Stop();
  EXPECT_EQ(p.Position(), 1000u) << "stop goes back to where play began";
  // The stream's end stops the playback.
  p.PlayFrom(5000);
  EXPECT_FALSE(p.Update(200, true));
  EXPECT_EQ(p.GetState(), Playhead::State::Stopped);
  // A loop: playing from outside starts at its start; its end wraps.
  const FrameSpan loop = LoopAround(44100 * 10, 44100, 2.0, 44100 * 60);
  EXPECT_EQ(loop, (FrameSpan{44100 * 8, 44100 * 12}));
  p.SetLoop(loop);
  p.PlayFrom(0);
  EXPECT_EQ(p.Position(), loop.from);
  EXPECT_FALSE(p.Update(44100 * 4 - 1, false));
  EXPECT_EQ(p.Position(), loop.to - 1);
  EXPECT_TRUE(p.Update(44100 * 4, false)) << "reaching the end restarts at the start";
  EXPECT_EQ(p.Position(), loop.from);
  EXPECT_EQ(p.GetState(), Playhead::State::Playing);
  // A new stream from the loop's start counts from 0 again.
  p.PlayFrom(p.Position());
  EXPECT_FALSE(p.Update(735, false));
  EXPECT_EQ(p.Position(), loop.from + 735);
  // A stream that ends inside the loop (the file's end) wraps too.
  EXPECT_TRUE(p.Update(1000, true));
  EXPECT_EQ(p.Position(), loop.from);
  // Near the ends the window is cut to the recording.
  EXPECT_EQ(LoopAround(100, 44100, 2.0, 1000), (FrameSpan{0, 1000}));
}

std::vector<float> Sine(double hz, std::size_t frames, int rate = 44100) {
  std::vector<float> s(frames);
  for (std::size_t i = 0; i < frames; ++i)
    s[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * i / rate));
  return s;
}

// The level of a sine through the played sound, read in stream-sized blocks, over its last
// half second (after the filters settled), against the sine's own.
double GainThrough(PlayFilters f, double hz) {
  constexpr std::size_t kFrames = 44100 * 2, kBlock = 4096;
  auto source = std::make_shared<MemorySound>(Sine(hz, kFrames));
  PlayedSound played(source, 44100, f, kFrames);
  std::vector<float> out(kFrames);
  for (std::size_t at = 0; at < kFrames; at += kBlock)
    played.Read(at, out.data() + at, std::min(kBlock, kFrames - at));
  double in = 0, got = 0;
  const std::vector<float> sine = Sine(hz, kFrames);
  for (std::size_t i = kFrames / 2; i < kFrames; ++i) {
    in += sine[i] * sine[i];
    got += out[i] * out[i];
  }
  return std::sqrt(got / in);
}

TEST(PlayedSound, FiltersPassAndStopWhereTheyShould) {
  PlayFilters voice;
  voice.bandPass = true;
  PlayFilters hum50;
  hum50.humHz = 50;
  PlayFilters hum60;
  hum60.humHz = 60;
  struct Case {
    PlayFilters f;
    double hz;
    double low, high;  // the gain measured lies within
  };
  const Case cases[] = {
      {voice, 1000, 0.9, 1.01},  {voice, 50, 0.0, 0.25},   {voice, 12000, 0.0, 0.3},
      {hum50, 50, 0.0, 0.05},    {hum50, 100, 0.0, 0.05},  {hum50, 150, 0.0, 0.05},
      {hum50, 1000, 0.98, 1.01}, {hum50, 60, 0.5, 1.01},   {hum60, 60, 0.0, 0.05},
      {hum60, 120, 0.0, 0.05},   {hum60, 440, 0.97, 1.01}, {PlayFilters{}, 50, 0.999, 1.001},
  };
  for (const Case& c : cases) {
    const double g = GainThrough(c.f, c.hz);
    EXPECT_GE(g, c.low) << c.hz << " Hz";
    EXPECT_LE(g, c.high) << c.hz << " Hz";
  }
  // The measured gain agrees with the filter's own response.
  const Biquad notch = Biquad::Notch(44100, 50, 30);
  EXPECT_LT(notch.GainAt(44100, 50), 1e-6);
  EXPECT_NEAR(notch.GainAt(44100, 5000), 1.0, 1e-3);
}

TEST(PlayedSound, ReversedBlocksAreTheForwardOnesBackwards) {
  std::vector<float> s(10000);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<float>(i) / 10000.0f;
  auto source = std::make_shared<MemorySound>(s);
  PlayFilters back;
  back.reverse = true;
  PlayedSound played(source, 44100, back, 9000);  // the file's end when reverse was picked
  EXPECT_EQ(played.Frames(), 9000u);
  std::vector<float> all;
  std::vector<float> block(1234);
  for (std::uint64_t at = 0;;) {
    const std::size_t got = played.Read(at, block.data(), block.size());
    if (got == 0) break;
    all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
    at += got;
  }
  ASSERT_EQ(all.size(), 9000u);
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], s[8999 - i]) << i;
  EXPECT_EQ(played.SourceFrame(0), 8999u);
  EXPECT_EQ(played.SourceFrame(8999), 0u);
}

// Slower and faster at the sound's own pitch: the length scales by 1 / speed, a tone keeps
// its frequency (counted in rising zero crossings over the middle of what comes out).
TEST(PlayedSound, SpeedChangesTheLengthAndKeepsThePitch) {
  constexpr int kRate = 44100;
  for (double speed : {0.25, 0.5, 2.0}) {
    auto source = std::make_shared<MemorySound>(Sine(440, kRate));
    PlayFilters f;
    f.speed = speed;
    PlayedSound played(source, kRate, f, kRate, std::make_unique<RubberBandStretch>(kRate));
    std::vector<float> all, block(4096);
    for (std::uint64_t at = 0;;) {
      const std::size_t got = played.Read(at, block.data(), block.size());
      if (got == 0) break;
      all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
      at += got;
    }
    const double seconds = static_cast<double>(all.size()) / kRate;
    EXPECT_NEAR(seconds, 1 / speed, 0.15 / speed) << speed;
    const std::size_t from = all.size() / 4, to = all.size() * 3 / 4;
    int rises = 0;
    for (std::size_t i = from + 1; i < to; ++i) rises += all[i - 1] < 0 && all[i] >= 0 ? 1 : 0;
    const double hz = rises / (static_cast<double>(to - from) / kRate);
    EXPECT_NEAR(hz, 440, 440 * 0.05) << speed;
    EXPECT_EQ(played.SourceFrame(1000), static_cast<std::uint64_t>(1000 * speed));
  }
}

TEST(WaveOverview, GivesAWindowsColumnsWhileItsColumnsAreFineEnough) {
  // A recording longer than the capacity first asked for: the columns grow coarser.
  const std::size_t frames = WaveOverview::kFineColumns * 12;
  std::vector<float> s(frames);
  for (std::size_t i = 0; i < frames; ++i) s[i] = i < frames / 2 ? 0.5f : -0.25f;
  WaveOverview o(WaveOverview::kFineColumns * 4);
  for (std::size_t at = 0; at < frames; at += 5000)
    o.Add(s.data() + at, std::min<std::size_t>(5000, frames - at));
  EXPECT_EQ(o.Seen(), frames);
  std::vector<float> lows, highs;
  ASSERT_TRUE(o.Columns(0, frames, 400, lows, highs));
  ASSERT_EQ(highs.size(), 400u);
  EXPECT_FLOAT_EQ(highs.front(), 0.5f);
  EXPECT_FLOAT_EQ(lows.back(), -0.25f);
  EXPECT_FALSE(o.Columns(0, 4000, 400, lows, highs)) << "finer than the overview";
  // Past what was read, the columns stay flat.
  ASSERT_TRUE(o.Columns(0, frames * 2, 400, lows, highs));
  EXPECT_FLOAT_EQ(lows[199], -0.25f);
  EXPECT_FLOAT_EQ(highs[200], 0.0f);
  EXPECT_FLOAT_EQ(lows[399], 0.0f);
}

// FFTW's spectrum of a sine peaks at its bin at about full power; the spectrogram's bands
// put it in the band of its pitch, and a scan of a recording gives that band in every column.
TEST(Spectrogram, ASineLightsItsOwnBand) {
  constexpr int kRate = 44100;
  constexpr std::size_t kSize = 1024;
  FftwSpectrum spectrum(kSize);
  const double binHz = static_cast<double>(kRate) / kSize;
  const std::vector<float> sine = Sine(binHz * 40, kSize);  // amplitude 0.5
  std::vector<float> power(kSize / 2 + 1);
  spectrum.Power(sine.data(), power.data());
  const auto peak = std::max_element(power.begin(), power.end()) - power.begin();
  EXPECT_EQ(peak, 40);
  EXPECT_NEAR(power[40], 0.25, 0.02);
  EXPECT_LT(power[80], 1e-6);

  auto sound = std::make_shared<MemorySound>(Sine(1000, kRate * 3));
  SpectrogramScan scan(sound, std::make_unique<FftwSpectrum>(kSize), kRate, 0, kRate * 3, 30, 48);
  scan.Wait();
  ASSERT_TRUE(scan.Done());
  ASSERT_EQ(scan.Levels().size(), 30u * 48);
  // The band of 1 kHz, spaced evenly in pitch from the lowest.
  const double high = std::min(SpectrogramScan::kHighHz, kRate / 2.0);
  const auto band = static_cast<std::size_t>(std::log(1000 / SpectrogramScan::kLowHz) /
                                             std::log(high / SpectrogramScan::kLowHz) * 48);
  for (std::size_t c = 0; c < 30; ++c) {
    const float* col = scan.Levels().data() + c * 48;
    EXPECT_EQ(static_cast<std::size_t>(std::max_element(col, col + 48) - col), band) << c;
    EXPECT_GT(col[band], 0.9f);
    EXPECT_LT(col[47], 0.5f) << "far above the tone, little";
  }
}

// Over many crowded marker sets: no two words in one row overlap, each lies inside the
// width, the picked one is always shown.
TEST(MarkerLayout, WordsNeverOverprintHoweverCrowded) {
  std::mt19937 random(19);
  for (int set = 0; set < 500; ++set) {
    const float width = 200.0f + static_cast<float>(random() % 1000);
    const std::size_t n = 1 + random() % 300;
    std::vector<float> xs(n);
    std::vector<float> widths(n);
    for (std::size_t i = 0; i < n; ++i) {
      xs[i] = static_cast<float>(random() % static_cast<unsigned>(width));
      widths[i] = 5.0f + static_cast<float>(random() % 160);
    }
    std::sort(xs.begin(), xs.end());
    const int selected = random() % 3 == 0 ? static_cast<int>(random() % n) : -1;
    const float gap = 6;
    const auto labels = LayOutMarkerLabels(
        xs, [&](std::size_t i) { return widths[i]; }, width, gap, 4, selected);
    bool pickedShown = selected < 0;
    for (std::size_t a = 0; a < labels.size(); ++a) {
      const MarkerLabel& l = labels[a];
      if (static_cast<int>(l.marker) == selected) {
        pickedShown = true;
      } else {
        EXPECT_GE(l.left, 4.0f);
        EXPECT_LE(l.left + l.width, width - 4 + 0.01f);
      }
      for (std::size_t b = a + 1; b < labels.size(); ++b) {
        const MarkerLabel& m = labels[b];
        if (l.row != m.row) continue;
        const bool apart =
            l.left + l.width + gap <= m.left + 0.01f || m.left + m.width + gap <= l.left + 0.01f;
        ASSERT_TRUE(apart) << "set " << set << ": words " << l.marker << " and " << m.marker;
      }
    }
    EXPECT_TRUE(pickedShown) << "set " << set;
  }
}

}  // namespace
}  // namespace keldrim::test
