// The recording viewer as a component on the virtual clock, over the tools it is handed: the
// desktop's (FFTW's transform, Rubber Band's stretcher) and the browser's (neither), with the
// real file stream; and with no tools at all.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "platform/elements/audio_source.h"
#include "platform/elements/button.h"
#include "platform/elements/label.h"
#include "platform/elements/spectrogram.h"
#include "platform/elements/text_input.h"
#include "platform/elements/waveform.h"
#include "platform/fftw/fftw_spectrum.h"
#include "platform/local/recording_stream.h"
#include "platform/rubberband/rubberband_stretch.h"
#include "review/recording_viewer.h"
#include "tests/platform/runtime_rig.h"
#include "tests/review/memory_sound.h"

namespace keldrim::test {
namespace {

constexpr int kRate = 44100;

// This build's backends where a case has them, and what the viewer asked for.
class CountingTools final : public ReviewTools {
 public:
  CountingTools(bool transform, bool stretcher) : transform_(transform), stretcher_(stretcher) {}
  std::shared_ptr<PlayedStream> Stream(std::shared_ptr<RecordingSound> sound,
                                       std::uint64_t from) override {
    streamsFrom.push_back(from);
    auto stream = std::make_shared<RecordingStream>(std::move(sound), from);
    lastStream = stream.get();
    return stream;
  }
  std::unique_ptr<Spectrum> NewSpectrum(std::size_t frames) override {
    spectrumSizes.push_back(frames);
    return transform_ ? std::make_unique<FftwSpectrum>(frames) : nullptr;
  }
  std::unique_ptr<TimeStretch> NewStretch(int rate) override {
    stretchRates.push_back(rate);
    return stretcher_ ? std::make_unique<RubberBandStretch>(rate) : nullptr;
  }

  std::vector<std::uint64_t> streamsFrom;
  std::vector<std::size_t> spectrumSizes;
  std::vector<int> stretchRates;
  const PlayedStream* lastStream = nullptr;

 private:
  bool transform_, stretcher_;
};

// The viewer with every element it drives, as a builder makes them (without the skin).
RecordingViewer& BuildViewer(Scene& scene, ReviewTools* tools) {
  Element& panel = scene.Root().AddChild<Element>("view");
  RecordingViewer& v = panel.AddComponent<RecordingViewer>();
  v.tools = tools;
  v.look = {Color::White(), Color::Yellow(), Color::Blue(),
            Color::Red(),   Color::Green(),  Color::Black()};
  v.player = &panel.AddChild<AudioSource>("player");
  for (Label** l : {&v.info, &v.title, &v.elapsed, &v.axisFrom, &v.axisTo})
    *l = &panel.AddChild<Label>("label");
  v.wave = &panel.AddChild<Waveform>("wave");
  v.spectrum = &panel.AddChild<Spectrogram>("spectrum");
  for (Button** k : {&v.playKey, &v.stopKey, &v.loopKey, &v.reverseKey, &v.voiceKey, &v.humKey,
                     &v.blindKey, &v.speedKey})
    *k = &panel.AddChild<Button>("key");
  v.list = &panel.AddChild<Element>("list");
  for (int r = 0; r < RecordingViewer::kListRows; ++r) {
    Button& row = v.list->AddChild<Button>("row");
    v.rows.push_back(&row);
    v.rowTexts.push_back(&row.AddChild<Label>("rowText"));
  }
  v.blindBox = &panel.AddChild<Element>("blindBox");
  v.reviewer = &v.blindBox->AddChild<TextInput>("reviewer");
  v.blindInfo = &v.blindBox->AddChild<Label>("blindInfo");
  return v;
}

// Three seconds of a 440 Hz tone with a word at each half second past a whole one.
Recording ThreeSeconds() {
  std::vector<float> tone(3 * kRate);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 440 * i / kRate));
  Recording r;
  r.name = "recording-2026-01-02-030405.wav";
  r.rate = kRate;
  r.frames = tone.size();
  r.sound = std::make_shared<MemorySound>(std::move(tone));
  for (int i = 0; i < 3; ++i)
    r.markers.push_back(
        {"word" + std::to_string(i), i + 0.5, static_cast<std::uint64_t>((i + 0.5) * kRate)});
  return r;
}

TEST(RecordingViewer, DrawsAndPlaysThroughTheToolsItIsHanded) {
  struct Case {
    const char* build;
    bool transform, stretcher;
  };
  for (const Case c : {Case{"desktop", true, true}, Case{"browser", false, false}}) {
    SCOPED_TRACE(c.build);
    Rig rig;
    CountingTools tools(c.transform, c.stretcher);
    RecordingViewer* v = nullptr;
    rig.Load([&](Scene& scene) { v = &BuildViewer(scene, &tools); });
    v->Open(ThreeSeconds(), nullptr);
    rig.driver.Step();
    v->WaitForWave();
    rig.driver.Step();

    // The wave whatever the build; the spectrogram only with a transform.
    EXPECT_EQ(v->wave->Lows().size(), Waveform::kColumns);
    ASSERT_FALSE(tools.spectrumSizes.empty());
    EXPECT_EQ(tools.spectrumSizes.front(), 1024u);
    EXPECT_EQ(v->spectrum->Columns(), c.transform ? 240u : 0u);
    EXPECT_EQ(v->spectrum->Levels().size(), c.transform ? 240u * 48 : 0u);
    EXPECT_EQ(v->wave->Markers().size(), 3u);

    // A pressed word plays the file from its marker through the stream the tools made, and
    // its row lights in the look's colour.
    v->Select(1, true);
    ASSERT_EQ(tools.streamsFrom, (std::vector<std::uint64_t>{kRate * 3 / 2}));
    ASSERT_NE(v->player->clip, nullptr);
    EXPECT_EQ(v->player->clip->stream.get(), tools.lastStream);
    EXPECT_EQ(v->rowTexts[1]->GetColor(), Color::Yellow());
    EXPECT_EQ(v->rowTexts[0]->GetColor(), Color::White());
    EXPECT_TRUE(tools.stretchRates.empty());  // at its own speed, no stretcher is asked for

    // Another speed asks for a stretcher at the recording's rate; playing goes on from where
    // it was, stretched or (without one) not.
    v->CycleSpeed();
    EXPECT_EQ(tools.stretchRates, (std::vector<int>{kRate}));
    EXPECT_EQ(tools.streamsFrom.size(), 2u);
    EXPECT_EQ(v->player->clip->stream.get(), tools.lastStream);
    v->Close();
  }
}

TEST(RecordingViewer, WithoutToolsAPressedWordPutsThePlayheadThereAndPlaysNothing) {
  Rig rig;
  RecordingViewer* v = nullptr;
  rig.Load([&](Scene& scene) { v = &BuildViewer(scene, nullptr); });
  v->Open(ThreeSeconds(), nullptr);
  v->WaitForWave();
  rig.driver.Step();
  EXPECT_EQ(v->spectrum->Columns(), 0u);
  v->Select(2, true);
  rig.driver.Step();
  EXPECT_EQ(v->player->clip, nullptr);
  EXPECT_NEAR(v->wave->Playhead(), 2.5 / 3, 1e-6);
  EXPECT_EQ(v->elapsed->Text(), "0:02.5 / 0:03.0");
  v->PlayPause();  // still nothing to play with: nothing starts, nothing breaks
  rig.driver.Step();
  EXPECT_EQ(v->player->clip, nullptr);
}

}  // namespace
}  // namespace keldrim::test
