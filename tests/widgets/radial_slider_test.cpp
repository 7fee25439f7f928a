#include "widgets/radial_slider.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/elements/fill_image.h"
#include "platform/elements/label.h"
#include "platform/services/log.h"
#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

using Action = Runtime::PointerAction;
constexpr Vec2 kCentre{500, 500};  // the knob's pivot; its square is 200 wide

// Reads the knob's fill in its frame step, which runs after the frame's input.
class FillProbe : public Component {
 public:
  explicit FillProbe(const FillImage* f) : fill_(f) {}
  void Tick() override { seen = fill_->Fill(); }
  float seen = -1;

 private:
  const FillImage* fill_;
};

struct KnobScene {
  bool raycaster = true;
  bool inputModule = true;
};

class RadialSliderTest : public ::testing::Test {
 protected:
  void Build(KnobScene with = {}) {
    rig.Load([this, with](Scene& s) {
      Element& canvas = s.Root().AddChild<Element>("canvas");
      canvas.SetRect(0, 0, 1080, 1920);
      if (with.raycaster) canvas.AddComponent<PointerRaycaster>();
      if (with.inputModule)
        s.Root().AddChild<Element>("EventSystem").AddComponent<StandaloneInputModule>();
      fill = &canvas.AddChild<FillImage>("knob");
      fill->SetRect(kCentre.x - 100, kCentre.y - 100, 200, 200);
      fill->SetFill(0.3f);
      fill->raycastTarget = true;
      label = &fill->AddChild<Element>("cap").AddChild<Label>("value");
      knob = &fill->AddComponent<RadialSlider>();
      probe = &s.Root().AddComponent<FillProbe>(fill);
    });
  }
  void Post(Action a, Vec2 at) { rig.runtime.PostPointer(a, at); }
  // Enters and presses at the centre, then holds the pointer at `offset` from it long
  // enough for a pass of the sequence to read it.
  void HoldAt(Vec2 offset) {
    Post(Action::Move, kCentre);
    Post(Action::Down, kCentre);
    rig.driver.Step();
    Post(Action::Move, kCentre + offset);
    rig.driver.Step();
  }
  std::size_t Running() { return rig.runtime.Sequences().LiveCount(knob); }

  Rig rig;
  FillImage* fill = nullptr;
  Label* label = nullptr;
  RadialSlider* knob = nullptr;
  FillProbe* probe = nullptr;
};

TEST_F(RadialSliderTest, FillColourAndLabelFollowThePointersAngle) {
  const float hair = 0.001f;
  struct Case {
    const char* name;
    Vec2 offset;
    float fill;
    const char* label;
  };
  const Case cases[] = {
      {"3 o'clock", {60, 0}, 0.5f, "180"},
      {"12 o'clock", {0, 60}, 0.25f, "90"},
      {"9 o'clock", {-60, 0}, 0.0f, "0"},
      {"9 o'clock from above", {-60, hair}, 0.0f, "0"},
      {"6 o'clock", {0, -60}, 0.75f, "270"},
      {"45 degrees up and right", {60, 60}, 0.375f, "135"},
      {"a hair below 9 o'clock", {-60, -hair}, 1.0f, "359"},
      {"the pivot", {0, 0}, 0.5f, "180"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Build();
    HoldAt(c.offset);
    EXPECT_NEAR(fill->Fill(), c.fill, 1e-5f);
    EXPECT_EQ(label->Text(), c.label);
    const float k = std::clamp(fill->Fill(), 0.0f, 1.0f);
    EXPECT_EQ(fill->GetColor(), (Color{k, 1 - k, 0, 1}));
  }
}

TEST_F(RadialSliderTest, ArithmeticIsSinglePrecisionWithPiRoundedToFloat) {
  Build();
  HoldAt({60, 0});  // a = 0: exactly half
  EXPECT_EQ(fill->Fill(), 0.5f);
  EXPECT_EQ(fill->GetColor(), (Color{0.5f, 0.5f, 0, 1}));
  // A hair below the left: just under 1, nearly pure red, and the label truncates.
  Post(Action::Move, kCentre + Vec2{-60, -0.001f});
  rig.driver.Step();
  EXPECT_LT(fill->Fill(), 1.0f);
  EXPECT_GT(fill->Fill(), 0.99999f);
  EXPECT_EQ(label->Text(), "359");
}

TEST_F(RadialSliderTest, EnterStartsFollowingInsideTheCallAndLeaveStopsIt) {
  Build();
  HoldAt({0, 60});
  ASSERT_FLOAT_EQ(fill->Fill(), 0.25f);
  EXPECT_EQ(Running(), 1u);

  // Leaving while held stops the sequence: nothing writes the fill any more.
  Post(Action::Move, {900, 900});
  rig.driver.Step();
  EXPECT_EQ(Running(), 0u);
  EXPECT_TRUE(knob->IsPointerDown());
  fill->SetFill(0.9f);
  rig.driver.Step(3);
  EXPECT_FLOAT_EQ(fill->Fill(), 0.9f);

  // Entering again while still held: the first pass runs inside the enter, so this frame's
  // steps already see the new fill.
  Post(Action::Move, kCentre + Vec2{60, 0});
  rig.driver.Step();
  EXPECT_FLOAT_EQ(probe->seen, 0.5f);
  EXPECT_EQ(Running(), 1u);
}

TEST_F(RadialSliderTest, PressAndReleaseAreRecordedWithoutASequence) {
  Build({.raycaster = true, .inputModule = false});
  LogCapture log;
  HoldAt({60, 0});
  EXPECT_TRUE(knob->IsPointerDown());
  EXPECT_EQ(Running(), 0u);
  EXPECT_FLOAT_EQ(fill->Fill(), 0.3f);
  Post(Action::Up, kCentre);
  rig.driver.Step();
  EXPECT_FALSE(knob->IsPointerDown());
}

TEST_F(RadialSliderTest, AReleaseOutsideTheKnobStillReachesIt) {
  Build();
  HoldAt({0, 60});
  Post(Action::Move, {900, 900});
  Post(Action::Up, {900, 900});
  rig.driver.Step();
  EXPECT_FALSE(knob->IsPointerDown());
  // After the release, entering does not move the knob until a new press.
  Post(Action::Move, kCentre + Vec2{60, 0});
  rig.driver.Step(3);
  EXPECT_FLOAT_EQ(fill->Fill(), 0.25f);
  EXPECT_EQ(Running(), 1u);  // it runs, and changes nothing
}

TEST_F(RadialSliderTest, WarnsOnEveryEnterWhenTheRaycasterOrTheInputModuleIsMissing) {
  const KnobScene scenes[] = {{.raycaster = false, .inputModule = true},
                              {.raycaster = true, .inputModule = false},
                              {.raycaster = false, .inputModule = false}};
  for (const KnobScene& s : scenes) {
    Build(s);
    LogCapture log;
    for (int i = 0; i < 2; ++i) {
      Post(Action::Move, kCentre);
      Post(Action::Down, kCentre);
      rig.driver.Step();
      Post(Action::Move, {900, 900});
      Post(Action::Up, {900, 900});
      rig.driver.Step();
    }
    ASSERT_EQ(log.Entries().size(), 2u);
    for (const LogEntry& e : log.Entries()) {
      EXPECT_EQ(e.level, LogLevel::Warning);
      EXPECT_NE(e.text.find("pointer raycaster and/or the standalone input module"),
                std::string::npos);
    }
    EXPECT_FLOAT_EQ(fill->Fill(), 0.3f);
  }
}

TEST_F(RadialSliderTest, AnInactiveInputModuleDoesNotCount) {
  Build();
  rig.runtime.CurrentScene()->Find("EventSystem")->Hide();
  LogCapture log;
  HoldAt({60, 0});
  EXPECT_EQ(log.Entries().size(), 1u);
  EXPECT_FLOAT_EQ(fill->Fill(), 0.3f);
}

TEST_F(RadialSliderTest, TheSequenceEndsWhenTheAppStopsPlaying) {
  Build();
  HoldAt({0, 60});
  ASSERT_EQ(Running(), 1u);
  rig.runtime.Quit();
  rig.driver.Step();
  EXPECT_EQ(Running(), 0u);
  fill->SetFill(0.9f);
  rig.driver.Step(2);
  EXPECT_FLOAT_EQ(fill->Fill(), 0.9f);
}

TEST_F(RadialSliderTest, FollowsThePointerOnAScaledScreen) {
  Build();
  // The canvas drawn at half size, 40 pixels in from the left: the knob converts the
  // pointer's screen position through the raycaster's event camera.
  rig.runtime.SetScreenMapping({0.5f, {40, 0}});
  HoldAt({0, -60});
  EXPECT_FLOAT_EQ(fill->Fill(), 0.75f);
  EXPECT_EQ(rig.runtime.PointerScreenPosition(),
            (Vec2{40 + kCentre.x * 0.5f, (kCentre.y - 60) * 0.5f}));
}

}  // namespace
}  // namespace keldrim::test
