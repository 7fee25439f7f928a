#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

using Action = Runtime::PointerAction;
using Lines = std::vector<std::string>;

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    rig.Load([this](Scene& s) {
      button = &s.Root().AddChild<Button>("button");
      button->SetRect(100, 100, 200, 100);  // centre (200, 150)
      button->onClick = [this] { ++clicks; };
      input = &s.Root().AddChild<TextInput>("input");
      input->SetRect(100, 400, 400, 80);  // centre (300, 440)
      shown = &input->AddChild<Label>("shown");
      input->textLabel = shown;
      input->onSubmit = [this] { submitted.push_back(input->Text()); };
    });
  }
  void Press(Vec2 at, Vec2 releaseAt) {
    rig.runtime.PostPointer(Action::Down, at);
    rig.runtime.PostPointer(Action::Up, releaseAt);
    rig.driver.Step();
  }
  void Press(Vec2 at) { Press(at, at); }

  Rig rig;
  Button* button = nullptr;
  TextInput* input = nullptr;
  Label* shown = nullptr;
  int clicks = 0;
  Lines submitted;
};

TEST_F(InputTest, ButtonClicksOnPressAndReleaseOverIt) {
  rig.runtime.PostPointer(Action::Down, {200, 150});
  EXPECT_EQ(clicks, 0);  // queued until the next frame
  rig.driver.Step();
  EXPECT_TRUE(button->Pressed());
  EXPECT_TRUE(rig.runtime.PointerHeld());
  rig.runtime.PostPointer(Action::Up, {210, 160});
  rig.driver.Step();
  EXPECT_EQ(clicks, 1);
  EXPECT_FALSE(button->Pressed());
  EXPECT_FALSE(rig.runtime.PointerHeld());
}

TEST_F(InputTest, PressesThatDoNotClick) {
  struct Case {
    const char* name;
    bool interactable;
    bool shownButton;
    Vec2 down, up;
  };
  const Case cases[] = {
      {"not interactable", false, true, {200, 150}, {200, 150}},
      {"hidden", true, false, {200, 150}, {200, 150}},
      {"released elsewhere", true, true, {200, 150}, {600, 900}},
      {"pressed elsewhere, released over it", true, true, {600, 900}, {200, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    button->SetInteractable(c.interactable);
    button->SetShown(c.shownButton);
    Press(c.down, c.up);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(button->Pressed());
  }
  button->SetInteractable(true);
  button->Show();
  Press({200, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, TopmostTargetTakesThePressAndHandlersFollowBuiltIns) {
  Scene& scene = *rig.runtime.CurrentScene();
  auto& cover = scene.Root().AddChild<Button>("cover");  // drawn above the button
  cover.SetRect(150, 120, 100, 60);
  int coverClicks = 0;
  Lines events;
  cover.onClick = [&] { ++coverClicks; };
  cover.onPointerDown = [&](const PointerEvent&) {
    events.push_back(cover.Pressed() ? "down after press" : "down before press");
  };
  cover.onPointerEnter = [&](const PointerEvent&) { events.push_back("enter"); };
  cover.onPointerExit = [&](const PointerEvent&) { events.push_back("exit"); };
  EXPECT_EQ(rig.runtime.HitTest({200, 150}), &cover);
  EXPECT_EQ(rig.runtime.HitTest({110, 110}), button);
  EXPECT_EQ(rig.runtime.HitTest({5, 5}), nullptr);  // the root is no target
  Press({200, 150});
  EXPECT_EQ(coverClicks, 1);
  EXPECT_EQ(clicks, 0);
  rig.runtime.PostPointer(Action::Move, {110, 110});
  rig.driver.Step();
  EXPECT_EQ(events, (Lines{"enter", "down after press", "exit"}));
  EXPECT_TRUE(button->Hovered());
  // A hidden parent hides its children from hit tests; a non-target child lets presses
  // through to what is below it.
  cover.Hide();
  EXPECT_EQ(rig.runtime.HitTest({200, 150}), button);
  button->AddChild<Label>("caption").SetRect(0, 0, 200, 100);
  EXPECT_EQ(rig.runtime.HitTest({200, 150}), button);
}

TEST_F(InputTest, DragGoesToTheHeldElementWithItsMovement) {
  Scene& scene = *rig.runtime.CurrentScene();
  auto& slider = scene.Root().AddChild<Slider>("slider");
  slider.SetRect(0, 1000, 1000, 40);
  slider.interactable = true;
  std::vector<Vec2> deltas;
  slider.onDrag = [&](const PointerEvent& e) { deltas.push_back(e.delta); };
  rig.runtime.PostPointer(Action::Move, {100, 1020});
  rig.runtime.PostPointer(Action::Down, {100, 1020});
  rig.runtime.PostPointer(Action::Move, {250, 1500});  // off the slider: still dragged
  rig.driver.Step();
  EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
  EXPECT_EQ(deltas, (std::vector<Vec2>{{150, 480}}));
  EXPECT_EQ(rig.runtime.PointerPosition(), (Vec2{250, 1500}));
  rig.runtime.PostPointer(Action::Up, {250, 1500});
  rig.runtime.PostPointer(Action::Move, {900, 1020});
  rig.driver.Step();
  EXPECT_FLOAT_EQ(slider.Value(), 0.25f);  // released: no more drags
  EXPECT_EQ(deltas.size(), 1u);
  // A slider that is a progress bar ignores the pointer.
  slider.interactable = false;
  rig.runtime.PostPointer(Action::Down, {900, 1020});
  rig.driver.Step();
  EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
}

TEST_F(InputTest, TextInputTypesUtf8AndBacksOverWholeCodePoints) {
  rig.runtime.PostText("ignored: no focus");
  rig.driver.Step();
  EXPECT_EQ(input->Text(), "");
  Press({300, 440});
  EXPECT_TRUE(input->Focused());
  EXPECT_EQ(rig.runtime.Focused(), input);
  rig.runtime.PostText("añ€");
  rig.runtime.PostText("\xF0\x9F\x91\xBB");  // a four-byte code point
  rig.driver.Step();
  EXPECT_EQ(input->Text(), "añ€\xF0\x9F\x91\xBB");
  EXPECT_EQ(shown->Text(), input->Text());
  const Lines expected = {"añ€", "añ", "a", "", ""};
  for (const std::string& e : expected) {
    rig.runtime.PostKey(Element::Key::Backspace);
    rig.driver.Step();
    EXPECT_EQ(input->Text(), e);
    EXPECT_EQ(shown->Text(), e);
  }
  rig.runtime.PostText("Séance");
  rig.runtime.PostKey(Element::Key::Enter);
  rig.driver.Step();
  EXPECT_EQ(submitted, (Lines{"Séance"}));
  // A press elsewhere takes the focus away; typing then goes nowhere.
  Press({900, 1800});
  EXPECT_FALSE(input->Focused());
  EXPECT_EQ(rig.runtime.Focused(), nullptr);
  rig.runtime.PostText("x");
  rig.driver.Step();
  EXPECT_EQ(input->Text(), "Séance");
}

TEST_F(InputTest, TextInputLimitKeepsWholeCodePoints) {
  struct Case {
    std::size_t maxBytes;
    const char* typed;
    const char* kept;
  };
  const Case cases[] = {
      {4, "aé€", "aé"},  // the euro sign would need bytes 4..6
      {6, "aé€x", "aé€"},
      {0, "aé€x", "aé€x"},   // no limit
      {3, "ab\ncd", "abc"},  // control characters are not typed into one line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    input->SetText("");
    input->maxBytes = c.maxBytes;
    input->SetFocused(true);
    input->TextTyped(c.typed);
    EXPECT_EQ(input->Text(), c.kept);
  }
}

TEST_F(InputTest, WheelScrollsTheLabelBoundToABar) {
  Scene& scene = *rig.runtime.CurrentScene();
  auto& history = scene.Root().AddChild<Label>("history");
  history.SetRect(0, 1200, 1080, 600);
  auto& bar = scene.Root().AddChild<ScrollBar>("bar");
  bar.SetRect(1040, 1200, 40, 600);
  bar.SetSize(0.2f);
  for (int i = 0; i < 30; ++i) history.Append("line\n");
  rig.runtime.PostWheel({500, 1500}, 1);
  rig.driver.Step();
  EXPECT_EQ(bar.Value(), 0);  // not bound yet: nothing handles it
  history.BindScrollBar(&bar);
  rig.runtime.PostWheel({500, 1500}, 1);
  rig.driver.Step();
  EXPECT_GT(bar.Value(), 0);
  const float up = bar.Value();
  rig.runtime.PostWheel({500, 1500}, -1);
  rig.runtime.PostWheel({500, 1500}, -1);
  rig.driver.Step();
  EXPECT_EQ(bar.Value(), 0);             // clamped at the end of the text
  rig.runtime.PostWheel({500, 100}, 1);  // not over the label
  rig.driver.Step();
  EXPECT_EQ(bar.Value(), 0);
  EXPECT_GT(up, 0);
  // Dragging the bar's handle to the top shows the start.
  rig.runtime.PostPointer(Action::Down, {1060, 1800});
  rig.driver.Step();
  EXPECT_EQ(bar.Value(), 1);
}

TEST_F(InputTest, ANotchScrollsThreeLinesAndADragFollowsTheFinger) {
  Scene& scene = *rig.runtime.CurrentScene();
  auto& history = scene.Root().AddChild<Label>("history");
  history.SetRect(0, 1200, 1000, 600);  // 12 rows of 48 at size 40
  history.raycastTarget = true;
  auto& bar = scene.Root().AddChild<ScrollBar>("bar");
  bar.SetRect(1040, 1200, 40, 600);
  // Short texts as well as long: a notch is three lines however long the text.
  for (int lines : {20, 30, 400}) {
    SCOPED_TRACE(lines);
    std::string text;
    for (int i = 0; i < lines; ++i) text += "line\n";
    text.pop_back();
    history.SetText(text);
    history.BindScrollBar(&bar);
    bar.SetValue(0);  // the end in view
    const float hidden = static_cast<float>(lines - 12);
    auto firstLine = [&] { return (1 - bar.Value()) * hidden; };
    rig.runtime.PostWheel({500, 1500}, 1);
    rig.driver.Step();
    EXPECT_NEAR(firstLine(), hidden - 3, 1e-3);
    // The finger moves down two rows: two earlier lines come into view.
    rig.runtime.PostPointer(Action::Down, {500, 1500});
    rig.runtime.PostPointer(Action::Move, {500, 1500 - 2 * 48});
    rig.runtime.PostPointer(Action::Up, {500, 1500 - 2 * 48});
    rig.driver.Step();
    EXPECT_NEAR(firstLine(), hidden - 5, 1e-3);
  }
}

TEST_F(InputTest, SceneChangeForgetsPointerAndFocus) {
  rig.runtime.PostPointer(Action::Down, {300, 440});
  rig.driver.Step();
  EXPECT_TRUE(rig.runtime.PointerHeld());
  EXPECT_NE(rig.runtime.Focused(), nullptr);
  rig.runtime.LoadScene("Other");
  rig.driver.Step();
  EXPECT_FALSE(rig.runtime.PointerHeld());
  EXPECT_EQ(rig.runtime.Focused(), nullptr);
  rig.runtime.PostPointer(Action::Up, {300, 440});
  rig.runtime.PostText("x");
  rig.driver.Step();  // nothing left to deliver to: no crash under ASan
}

}  // namespace
}  // namespace keldrim::test
