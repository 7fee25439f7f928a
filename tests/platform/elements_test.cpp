/*
 * Checks the element classes on a live scene: a label's line index and scroll bar, rotated
 * geometry, clamped values, lookups by name and type, and audio. Each test builds its own rig,
 * loads a scene and adds what it needs under the root, so no state passes between tests. Calls go
 * straight to the elements; a frame is stepped only where a scene change has to take effect. The
 * audio tests run the same elements with an output and without one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/elements/audio_mixer.h"
#include "platform/elements/audio_source.h"
#include "platform/elements/button.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "platform/elements/scroll_bar.h"
#include "platform/elements/slider.h"
#include "platform/local/audio_mixer_core.h"
#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

using Lines = std::vector<std::string>;

// Copies every line into its own string, so the result stays valid when the label's text changes
// later.
Lines AllLines(const Label& label) {
  Lines out;
  for (std::size_t i = 0; i < label.LineCount(); ++i) out.emplace_back(label.Line(i));
  return out;
}

TEST(LabelTest, LineIndexFollowsSetTextAndAppend) {
  Rig rig;
  Label& label = rig.Load().Root().AddChild<Label>("l");
  // An empty text still counts as one line, starting at 0. There is one more line than there are
  // newlines.
  EXPECT_EQ(label.LineStarts(), (std::vector<std::size_t>{0}));
  EXPECT_EQ(AllLines(label), (Lines{""}));
  label.SetText("a\nbc");
  label.Append("d\ne\n");
  label.Append("");
  label.Append("\nf");
  EXPECT_EQ(label.Text(), "a\nbcd\ne\n\nf");
  // The newlines sit at 1, 5, 7 and 8, and each starts a line one further on. The appended "d"
  // joins "bc" and adds no start.
  EXPECT_EQ(label.LineStarts(), (std::vector<std::size_t>{0, 2, 6, 8, 9}));
  EXPECT_EQ(AllLines(label), (Lines{"a", "bcd", "e", "", "f"}));
  // An index past the last line gives an empty line instead of failing.
  EXPECT_EQ(label.Line(99), "");
  label.SetText("one");
  EXPECT_EQ(AllLines(label), (Lines{"one"}));

  // The same index as building the text in one piece.
  Label& whole = rig.runtime.CurrentScene()->Root().AddChild<Label>("w");
  Label& parts = rig.runtime.CurrentScene()->Root().AddChild<Label>("p");
  std::string text;
  for (int i = 0; i < 200; ++i) {
    // Every third record holds three newlines and the others one, so the pieces bring in empty
    // lines as well as plain ones.
    std::string record = "\n" + std::to_string(i) + (i % 3 ? "" : "\n\n") + "word";
    text += record;
    parts.Append(record);
  }
  whole.SetText(text);
  EXPECT_EQ(parts.LineStarts(), whole.LineStarts());
}

struct PointCase {
  Vec2 screen;
  Vec2 local;
  bool inside;
};

TEST(LabelTest, BoundScrollBarHandleShowsTheShareOfLinesInView) {
  Rig rig;
  Scene& scene = rig.Load();
  Label& label = scene.Root().AddChild<Label>("history");
  ScrollBar& bar = scene.Root().AddChild<ScrollBar>("bar");
  // A row takes 40 * 1.2 = 48 units, and 480 / 48 gives the ten rows.
  label.SetRect(0, 0, 800, 480);
  label.SetFontSize(40);
  label.SetLineSpacing(1.2f);  // 10 lines in view
  label.SetText("a\nb");
  label.BindScrollBar(&bar);
  // Two lines fit into ten rows, so the share is capped at 1 rather than becoming 5.
  EXPECT_FLOAT_EQ(bar.Size(), 1);
  std::string forty;
  for (int i = 0; i < 39; ++i) forty += "line\n";
  // The first "line" joins "b", so 1 + 39 newlines make 41 lines.
  label.Append(forty);  // 41 lines
  EXPECT_NEAR(bar.Size(), 10.0f / 41, 1e-4);
  std::string many;
  for (int i = 0; i < 10000; ++i) many += "x\n";
  // Now 10 of 10041 lines are in view, a share of about 0.001, and the lower limit takes over.
  label.Append(many);
  EXPECT_FLOAT_EQ(bar.Size(), 0.05f);  // never too small to grab
  label.SetText("");
  EXPECT_FLOAT_EQ(bar.Size(), 1);
}

TEST(ElementTest, ScreenToLocalUndoesRotationAboutThePivot) {
  Rig rig;
  Element& panel = rig.Load().Root().AddChild("panel");
  panel.SetRect(100, 200, 200, 100);  // pivot (0.5, 0.5) at (200, 250)
  EXPECT_EQ(panel.WorldPosition(), (Vec2{200, 250}));
  panel.SetLocalRotation(90);
  // After the quarter turn, a screen offset (dx, dy) from the pivot is (dy, -dx) in the panel:
  // {230, 250} lies (30, 0) away and becomes (0, -30). The panel reaches 100 along its own x, so
  // 99 is inside and 101 is not.
  const PointCase cases[] = {
      {{200, 250}, {0, 0}, true},     // the pivot
      {{200, 300}, {50, 0}, true},    // 50 up on screen is 50 along the panel's x
      {{100, 250}, {0, 100}, false},  // 100 left is 100 up: outside the 50 half-height
      {{200, 349}, {99, 0}, true},   {{200, 351}, {101, 0}, false}, {{230, 250}, {0, -30}, true},
  };
  for (const PointCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.screen.x << "," << c.screen.y);
    Vec2 local = panel.ScreenToLocal(c.screen);
    EXPECT_NEAR(local.x, c.local.x, 1e-3);
    EXPECT_NEAR(local.y, c.local.y, 1e-3);
    EXPECT_EQ(panel.ContainsScreenPoint(c.screen), c.inside);
  }
  // A child rotates with its parent, and its world rotation adds up.
  Element& knob = panel.AddChild("knob");
  knob.SetRect(150, 50, 20, 20);  // pivot at (160, 60) in the panel: (60, 10) from its pivot
  // The offset (60, 10) turned by 90 degrees is (-10, 60); added to the panel's pivot (200, 250)
  // it gives (190, 310).
  Vec2 at = knob.WorldPosition();
  EXPECT_NEAR(at.x, 190, 1e-3);
  EXPECT_NEAR(at.y, 310, 1e-3);
  EXPECT_FLOAT_EQ(knob.WorldRotation(), 90);
  Vec2 back = knob.ScreenToLocal(at);
  EXPECT_NEAR(back.x, 0, 1e-3);
  EXPECT_NEAR(back.y, 0, 1e-3);
  knob.SetWorldRotation(30);
  // The parent already contributes 90, so a world rotation of 30 needs 30 - 90 = -60 locally.
  EXPECT_FLOAT_EQ(knob.LocalRotation(), -60);
  EXPECT_FLOAT_EQ(knob.WorldRotation(), 30);
  knob.SetWorldEuler(0, 0, 135);
  EXPECT_FLOAT_EQ(knob.WorldRotation(), 135);

  Vec2 corners[4];
  panel.WorldCorners(corners);  // lower-left of the rotated panel is at its lower right
  // The unrotated corner lies (-100, -50) from the pivot. Turned, that is (50, -100), which gives
  // (250, 150).
  EXPECT_NEAR(corners[0].x, 250, 1e-3);
  EXPECT_NEAR(corners[0].y, 150, 1e-3);
  EXPECT_NEAR(corners[2].x, 150, 1e-3);
  EXPECT_NEAR(corners[2].y, 350, 1e-3);
}

TEST(ElementTest, ValuesStayInTheirRanges) {
  Rig rig;
  Element& root = rig.Load().Root();
  auto& fill = root.AddChild<FillImage>("fill");
  auto& bar = root.AddChild<ScrollBar>("bar");
  auto& slider = root.AddChild<Slider>("slider");
  // A range other than 0 to 1 tells the slider's limits from those of the other two: an input of 3
  // is too high for them but fits here.
  slider.SetRange(2, 4);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in, fill, bar, slider;
  };
  // NaN goes to the lower limit. Stored as it is, it would fail every comparison, since NaN equals
  // nothing.
  const Case cases[] = {
      {0.5f, 0.5f, 0.5f, 2}, {-1, 0, 0, 2},  {7, 1, 1, 4},
      {3, 1, 1, 3},          {nan, 0, 0, 2}, {std::numeric_limits<float>::infinity(), 1, 1, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    fill.SetFill(c.in);
    bar.SetValue(c.in);
    slider.SetValue(c.in);
    EXPECT_EQ(fill.Fill(), c.fill);
    EXPECT_EQ(bar.Value(), c.bar);
    EXPECT_EQ(slider.Value(), c.slider);
  }
  EXPECT_FLOAT_EQ(slider.Normalized(), 1);
}

struct Probe : Component {
  int value = 0;
};
// Attached to no element, so a lookup for it has to return null.
struct Other : Component {};

TEST(ElementTest, LookupsFindElementsAndComponents) {
  Rig rig;
  Probe* top = nullptr;
  Probe* deep = nullptr;
  Scene& scene = rig.Load([&](Scene& s) {
    Element& a = s.Root().AddChild("a");
    top = &a.AddComponent<Probe>();
    // The variable b refers to the label "c". The element named "b" between them has no probe, so
    // lookups starting there must go up or down.
    Element& b = a.AddChild("b").AddChild<Label>("c");
    deep = &b.AddComponent<Probe>();
  });
  Element& c = *scene.Find("c");
  EXPECT_EQ(c.GetComponent<Probe>(), deep);
  EXPECT_EQ(c.Parent()->GetComponentInParent<Probe>(), top);
  EXPECT_EQ(c.GetComponent<Other>(), nullptr);
  EXPECT_EQ(scene.Find("a")->GetComponentInChildren<Probe>(), top);
  EXPECT_EQ(scene.Find("b")->GetComponentInChildren<Probe>(), deep);
  EXPECT_EQ(scene.FindComponent<Probe>(), top);
  EXPECT_EQ(&deep->GetElement(), &c);
  EXPECT_EQ(&scene.FindAs<Label>("c"), &c);
  // A wrong type throws just like a missing name, so a caller of FindAs gets no null to check.
  EXPECT_THROW(scene.FindAs<Button>("c"), std::runtime_error);
  EXPECT_THROW(scene.FindAs<Label>("missing"), std::runtime_error);
  EXPECT_EQ(scene.Find(scene.Root().Name()), &scene.Root());
  EXPECT_EQ(scene.Root().Rect().w, Scene::kCanvasWidth);
  EXPECT_EQ(scene.Root().Rect().h, Scene::kCanvasHeight);
}

ClipPtr TestClip(double seconds) {
  auto clip = std::make_shared<AudioClip>();
  // The cast cuts to whole frames before the channel count is applied, so no frame is left with a
  // channel missing.
  clip->samples.assign(static_cast<std::size_t>(seconds * AudioClip::kRate) * AudioClip::kChannels,
                       0.5f);
  return clip;
}

TEST(AudioElementsTest, SourcesAndMixerDriveTheAudioOutput) {
  // The mixer and the services are declared before the rig and so outlive it and the sources in
  // its scene.
  AudioMixerCore mixer;
  Services services;
  services.audio = &mixer;
  Rig rig(services);
  AudioSource* source = nullptr;
  AudioMixer* params = nullptr;
  rig.Load([&](Scene& s) {
    source = &s.Root().AddChild<AudioSource>("_as");
    params = &s.Root().AddChild<AudioMixer>("_am");
  });
  source->clip = TestClip(1);
  source->SetVolume(3);
  EXPECT_EQ(source->Volume(), 1);
  source->Play();
  EXPECT_TRUE(source->IsPlaying());
  source->PlayOneShot(TestClip(0.5), 0.5f);
  // The one-shot sounds beside the voice that Play started and does not replace it.
  EXPECT_EQ(mixer.ActiveVoices(), 2u);
  source->Stop();
  EXPECT_FALSE(source->IsPlaying());
  EXPECT_EQ(source->PlayCount(), 1);
  EXPECT_EQ(source->OneShotCount(), 1);
  params->SetFloat("WetMix", 0.4f);
  EXPECT_FLOAT_EQ(mixer.GetParameter("WetMix"), 0.4f);
  EXPECT_FLOAT_EQ(params->GetFloat("WetMix"), 0.4f);
  // The source's voices go with its scene.
  source->Play();
  // One voice, not more: neither the first voice nor the one-shot outlasted Stop.
  EXPECT_EQ(mixer.ActiveVoices(), 1u);
  rig.runtime.LoadScene("Other");
  rig.driver.Step();
  EXPECT_EQ(mixer.ActiveVoices(), 0u);
}

TEST(AudioElementsTest, WithoutAudioOutputSourcesOnlyCount) {
  Rig rig;
  AudioSource& source = rig.Load().Root().AddChild<AudioSource>("_as");
  AudioMixer& params = rig.runtime.CurrentScene()->Root().AddChild<AudioMixer>("_am");
  source.clip = TestClip(0.1);
  source.Play();
  source.PlayOneShot(source.clip, 1);
  source.SetVolume(0.3f);
  // Nothing can sound without an output, so IsPlaying stays false after Play, while the counters
  // below still move.
  EXPECT_FALSE(source.IsPlaying());
  EXPECT_EQ(source.PlayCount(), 1);
  EXPECT_EQ(source.OneShotCount(), 1);
  EXPECT_FLOAT_EQ(source.Volume(), 0.3f);
  params.SetFloat("WetMix", 0.7f);
  // With no mixer behind it, the element itself has to remember the value.
  EXPECT_FLOAT_EQ(params.GetFloat("WetMix"), 0.7f);
  EXPECT_EQ(params.GetFloat("Unset"), 0);
}

}  // namespace
}  // namespace keldrim::test
