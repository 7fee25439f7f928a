/*
 * Posts pointer, key, text and wheel events to a runtime and checks what the elements make of
 * them. Posted events wait in a queue and are delivered in order when the driver steps a frame, so
 * the tests post, step and then look. The pointer picks the topmost target under it; keys and text
 * go to the focused field, and keys it does not take go on to the scene. The InputTest cases share
 * a fixture with one button and one text field, while the notification tests build scenes of their
 * own. Positions are canvas units with y pointing up, except where a screen mapping is set.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/elements/button.h"
#include "platform/elements/label.h"
#include "platform/elements/scroll_bar.h"
#include "platform/elements/slider.h"
#include "platform/elements/text_input.h"
#include "platform/runtime/pointer_input.h"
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
      input->SetTextLabel(shown);
      input->onSubmit = [this] { submitted.push_back(input->Text()); };
    });
  }
  // Both events are delivered in a single frame, so a whole click or a change of focus is complete
  // when this returns.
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
  // A different point from the press but still on the button: a small movement must not lose the
  // click.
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
    // Matters most for the release elsewhere: it gives no click but still has to end the pressed
    // state.
    EXPECT_FALSE(button->Pressed());
  }
  // The same button has to work again afterwards, which shows that none of the refused presses
  // left it stuck.
  button->SetInteractable(true);
  button->Show();
  Press({200, 150});
  EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, TopmostTargetTakesThePressAndHandlersFollowBuiltIns) {
  Scene& scene = *rig.runtime.CurrentScene();
  auto& cover = scene.Root().AddChild<Button>("cover");  // drawn above the button
  // Covers x 150 to 250 and y 120 to 180, inside the button's area. So (200, 150) lies on both,
  // and (110, 110) on the button alone.
  cover.SetRect(150, 120, 100, 60);
  int coverClicks = 0;
  Lines events;
  cover.onClick = [&] { ++coverClicks; };
  cover.onPointerDown = [&](const PointerEvent&) {
    // Reads the state from inside the handler, which shows whether the button's own press handling
    // ran before it.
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
  // No move was posted before the press, yet "enter" comes first: a press at a new position enters
  // the element before pressing it.
  EXPECT_EQ(events, (Lines{"enter", "down after press", "exit"}));
  EXPECT_TRUE(button->Hovered());
  // A hidden parent hides its children from hit tests; a non-target child lets presses
  // through to what is below it.
  cover.Hide();
  EXPECT_EQ(rig.runtime.HitTest({200, 150}), button);
  // The rectangle is relative to the button and covers all of it, so the hit test meets the
  // caption first and has to pass through.
  button->AddChild<Label>("caption").SetRect(0, 0, 200, 100);
  EXPECT_EQ(rig.runtime.HitTest({200, 150}), button);
}

TEST_F(InputTest, DragGoesToTheHeldElementWithItsMovement) {
  Scene& scene = *rig.runtime.CurrentScene();
  auto& slider = scene.Root().AddChild<Slider>("slider");
  slider.SetRect(0, 1000, 1000, 40);
  slider.SetInteractable(true);
  std::vector<Vec2> deltas;
  slider.onDrag = [&](const PointerEvent& e) { deltas.push_back(e.delta); };
  // Brings the pointer to the start point first, so the press adds no movement and one drag step
  // is recorded.
  rig.runtime.PostPointer(Action::Move, {100, 1020});
  rig.runtime.PostPointer(Action::Down, {100, 1020});
  rig.runtime.PostPointer(Action::Move, {250, 1500});  // off the slider: still dragged
  rig.driver.Step();
  // The slider is 1000 wide and starts at x = 0, so x = 250 gives 0.25 although y is far off it.
  EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
  // Measured from the previous pointer position: 250 - 100 = 150 and 1500 - 1020 = 480.
  EXPECT_EQ(deltas, (std::vector<Vec2>{{150, 480}}));
  EXPECT_EQ(rig.runtime.PointerPosition(), (Vec2{250, 1500}));
  rig.runtime.PostPointer(Action::Up, {250, 1500});
  rig.runtime.PostPointer(Action::Move, {900, 1020});
  rig.driver.Step();
  EXPECT_FLOAT_EQ(slider.Value(), 0.25f);  // released: no more drags
  EXPECT_EQ(deltas.size(), 1u);
  // A slider that is a progress bar ignores the pointer.
  slider.SetInteractable(false);
  // A slider that listened would jump to 0.9 here.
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
  // The characters take 1, 2, 3 and 4 bytes, and each key press removes one whole character from
  // the end. The fifth finds the text already empty and changes nothing.
  const Lines expected = {"añ€", "añ", "a", "", ""};
  for (const std::string& e : expected) {
    rig.runtime.PostKey(Element::Key::Backspace);
    rig.driver.Step();
    EXPECT_EQ(input->Text(), e);
    EXPECT_EQ(shown->Text(), e);
  }
  rig.runtime.PostText("Séance");
  // Text and key arrive in the same frame. They are handled in the order posted, so the submitted
  // text already holds the whole word.
  rig.runtime.PostKey(Element::Key::Enter);
  rig.driver.Step();
  EXPECT_EQ(submitted, (Lines{"Séance"}));
  // A press elsewhere takes the focus away; typing then goes nowhere.
  Press({900, 1800});
  EXPECT_FALSE(input->Focused());
  EXPECT_EQ(rig.runtime.Focused(), nullptr);
  rig.runtime.PostText("x");
  rig.driver.Step();
  // Submitting did not clear the field; the text stays until something sets it.
  EXPECT_EQ(input->Text(), "Séance");
}

// Editing at the caret: each case types into "aé€b" with the caret at its end.
TEST_F(InputTest, TextInputEditsAtTheCaret) {
  using K = Element::Key;
  // The keys are posted before the text, and both are delivered in one frame.
  struct Step {
    std::vector<K> keys;
    const char* typed;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* text;
    // Counted in bytes, not characters.
    std::size_t caret;
  };
  // The text "aé€b" takes 1 + 2 + 3 + 1 = 7 bytes. Two steps left from 7 pass "b" to 6 and the
  // euro sign to 3, and typing "x" there puts the caret at 4. In the last row, Left drops the
  // selection and goes to the start, so the text is kept and "x" lands in front.
  const Case cases[] = {
      {"typing at the end", {{{}, "x"}}, "aé€bx", 8},
      {"left over whole code points", {{{K::Left, K::Left}, "x"}}, "aéx€b", 4},
      {"home, then type", {{{K::Home}, "x"}}, "xaé€b", 1},
      {"home, right, delete", {{{K::Home, K::Right, K::Delete}, ""}}, "a€b", 1},
      {"delete at the end does nothing", {{{K::Delete}, ""}}, "aé€b", 7},
      {"backspace mid-text", {{{K::Left, K::Backspace}, ""}}, "aéb", 3},
      {"left at the start stays", {{{K::Home, K::Left, K::Backspace}, ""}}, "aé€b", 0},
      {"end after home", {{{K::Home, K::End}, "!"}}, "aé€b!", 8},
      {"select all, then type", {{{K::SelectAll}, "new"}}, "new", 3},
      {"select all, then delete", {{{K::SelectAll, K::Delete}, ""}}, "", 0},
      {"select all, then left", {{{K::SelectAll, K::Left}, "x"}}, "xaé€b", 1},
  };
  Press({300, 440});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Setting the text puts the caret at the end, so a case does not depend on where the one
    // before it left off. The focus from the press above lasts through the loop.
    input->SetText("aé€b");
    EXPECT_EQ(input->Caret(), 7u);
    for (const Step& step : c.steps) {
      for (K key : step.keys) rig.runtime.PostKey(key);
      // An empty string means that the step types nothing, so no text event is posted.
      if (*step.typed) rig.runtime.PostText(step.typed);
      rig.driver.Step();
    }
    EXPECT_EQ(input->Text(), c.text);
    EXPECT_EQ(shown->Text(), c.text);
    EXPECT_EQ(input->Caret(), c.caret);
    // Holds for the select-all rows as well: typing, deleting and moving the caret each end the
    // selection.
    EXPECT_FALSE(input->AllSelected());
  }
}

// Keys a field does not take reach the scene's handler; a hidden field takes nothing.
TEST_F(InputTest, KeysNoFieldTookGoToTheScene) {
  std::vector<Element::Key> toScene;
  rig.runtime.CurrentScene()->onKey = [&](Element::Key k) {
    toScene.push_back(k);
    return true;
  };
  input->SetFocused(true);
  EXPECT_EQ(rig.runtime.Focused(), input);
  // The field uses Left itself and passes on PageUp. Escape does two things: it ends the focus and
  // still reaches the scene.
  for (Element::Key k : {Element::Key::Left, Element::Key::PageUp, Element::Key::Escape})
    rig.runtime.PostKey(k);
  rig.driver.Step();
  EXPECT_EQ(toScene, (std::vector<Element::Key>{Element::Key::PageUp, Element::Key::Escape}));
  EXPECT_FALSE(input->Focused()) << "Escape gives the focus up";
  input->SetFocused(true);
  input->Hide();  // its panel closed
  rig.runtime.PostText("x");
  // A visible field with the focus would use Home to move its caret. Here the key has to reach the
  // scene instead.
  rig.runtime.PostKey(Element::Key::Home);
  rig.driver.Step();
  EXPECT_EQ(input->Text(), "");
  EXPECT_EQ(toScene.back(), Element::Key::Home);
  EXPECT_EQ(rig.runtime.Focused(), nullptr);
  EXPECT_FALSE(input->Focused());
}

TEST_F(InputTest, TextInputLimitKeepsWholeCodePoints) {
  struct Case {
    std::size_t maxBytes;
    const char* typed;
    const char* kept;
  };
  // With a limit of 4, "aé" uses 3 bytes and the euro sign needs 3 more, so it is dropped whole
  // and one byte stays free. In the last row the newline is skipped without using up the limit, so
  // "c" still fits as the third byte and "d" does not.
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
    // Called on the field directly, without the queue, so no frame has to be stepped.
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
  // A value of 0 shows the end of the text and 1 its start, so a wheel turn upwards raises it.
  EXPECT_GT(bar.Value(), 0);
  const float up = bar.Value();
  // Two notches down after one up would go past the end, which brings the limit into play.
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
  // A label lets presses through unless this is set, and the drag below has to land on it.
  history.raycastTarget = true;
  auto& bar = scene.Root().AddChild<ScrollBar>("bar");
  bar.SetRect(1040, 1200, 40, 600);
  // Short texts as well as long: a notch is three lines however long the text.
  for (int lines : {20, 30, 400}) {
    SCOPED_TRACE(lines);
    std::string text;
    for (int i = 0; i < lines; ++i) text += "line\n";
    // Without the last newline the text has exactly the wanted number of lines; with it there
    // would be an empty one more.
    text.pop_back();
    history.SetText(text);
    history.BindScrollBar(&bar);
    // Needed in each pass, since the one before left the bar five lines away from the end.
    bar.SetValue(0);  // the end in view
    const float hidden = static_cast<float>(lines - 12);
    // Turns the bar's value into the number of lines above the view: 0 at value 1 and all the
    // hidden ones at value 0. With 20 lines, 8 are hidden, and a notch of three moves the bar to 3
    // / 8 = 0.375.
    auto firstLine = [&] { return (1 - bar.Value()) * hidden; };
    rig.runtime.PostWheel({500, 1500}, 1);
    rig.driver.Step();
    EXPECT_NEAR(firstLine(), hidden - 3, 1e-3);
    // The finger moves down two rows: two earlier lines come into view.
    rig.runtime.PostPointer(Action::Down, {500, 1500});
    rig.runtime.PostPointer(Action::Move, {500, 1500 - 2 * 48});
    rig.runtime.PostPointer(Action::Up, {500, 1500 - 2 * 48});
    rig.driver.Step();
    // Three lines from the notch plus two from the drag, since the drag goes on from where the
    // wheel stopped.
    EXPECT_NEAR(firstLine(), hidden - 5, 1e-3);
  }
}

TEST_F(InputTest, SceneChangeForgetsPointerAndFocus) {
  // The press lands on the text field, so one event sets up both the held pointer and the focus.
  rig.runtime.PostPointer(Action::Down, {300, 440});
  rig.driver.Step();
  EXPECT_TRUE(rig.runtime.PointerHeld());
  EXPECT_NE(rig.runtime.Focused(), nullptr);
  rig.runtime.LoadScene("Other");
  rig.driver.Step();
  EXPECT_FALSE(rig.runtime.PointerHeld());
  EXPECT_EQ(rig.runtime.Focused(), nullptr);
  // This release belongs to a press in the scene that is gone, so it must not reach the old field.
  rig.runtime.PostPointer(Action::Up, {300, 440});
  rig.runtime.PostText("x");
  rig.driver.Step();  // nothing left to deliver to: no crash under ASan
}

// Writes each pointer notification it receives as "<name> <what>".
class PointerLog : public Component, public PointerHandler {
 public:
  // The list is borrowed, not owned, and has to stay alive as long as events are delivered.
  // Several logs write into the same one, which is what makes their order comparable.
  PointerLog(Lines* lines, std::string name) : lines_(lines), name_(std::move(name)) {}
  void PointerEntered(const PointerEvent&) override { lines_->push_back(name_ + " enter"); }
  void PointerLeft(const PointerEvent&) override { lines_->push_back(name_ + " exit"); }
  void PointerPressed(const PointerEvent&) override { lines_->push_back(name_ + " press"); }
  void PointerReleased(const PointerEvent&) override { lines_->push_back(name_ + " release"); }

 private:
  Lines* lines_;
  std::string name_;
};

TEST(PointerNotificationTest, ComponentsHearTheirElementInTheOrderThePointerWent) {
  Rig rig;
  Lines lines;
  rig.Load([&lines](Scene& s) {
    auto& a = s.Root().AddChild<Element>("a");
    a.SetRect(0, 0, 100, 100);
    a.raycastTarget = true;
    a.AddComponent<PointerLog>(&lines, "a");
    auto& b = s.Root().AddChild<Element>("b");
    b.SetRect(200, 0, 100, 100);
    b.raycastTarget = true;
    b.AddComponent<PointerLog>(&lines, "b");
    // The pointer at (450, 50) is over this element, but without raycastTarget it counts as being
    // over nothing.
    auto& quiet = s.Root().AddChild<Element>("quiet");  // not a pointer target
    quiet.SetRect(400, 0, 100, 100);
    quiet.AddComponent<PointerLog>(&lines, "quiet");
  });
  // Press on a, move over b and beyond, let go there: the release goes to a.
  rig.runtime.PostPointer(Action::Move, {50, 50});
  rig.runtime.PostPointer(Action::Down, {50, 50});
  rig.runtime.PostPointer(Action::Move, {250, 50});
  rig.runtime.PostPointer(Action::Move, {450, 50});
  rig.runtime.PostPointer(Action::Up, {450, 50});
  rig.runtime.PostPointer(Action::Down, {250, 50});  // enters b on the way
  rig.runtime.PostPointer(Action::Up, {250, 50});
  rig.driver.Step();
  // While a holds the press, b still hears the pointer enter and leave, but gets neither a press
  // nor a release until it is pressed itself.
  EXPECT_EQ(lines, (Lines{"a enter", "a press", "a exit", "b enter", "b exit", "a release",
                          "b enter", "b press", "b release"}));
}

TEST(PointerNotificationTest, ScreenPositionIsInWindowPixelsFromTheBottomLeft) {
  Rig rig;
  Element* box = nullptr;
  rig.Load([&box](Scene& s) {
    box = &s.Root().AddChild<Element>("box");
    box->SetRect(100, 200, 40, 20);  // pivot (120, 210)
    box->SetLocalRotation(90);
  });
  rig.runtime.SetScreenMapping({0.25f, {15, 5}});  // a quarter size, letterboxed
  rig.runtime.PostPointer(Action::Move, {120, 250});
  rig.driver.Step();
  // Canvas to window is scale, then offset: 120 * 0.25 + 15 = 45 and 250 * 0.25 + 5 = 67.5.
  EXPECT_EQ(rig.runtime.PointerScreenPosition(), (Vec2{45, 67.5f}));
  // WorldPosition goes through the mapping too: the pivot's y of 210 becomes 57.5. CanvasPosition
  // leaves it out.
  EXPECT_EQ(box->WorldPosition(), (Vec2{45, 57.5f}));
  EXPECT_EQ(box->CanvasPosition(), (Vec2{120, 210}));
  // Through the event camera the screen point lands 40 above the pivot, which in the
  // box's frame (turned a quarter counter-clockwise) is to its right.
  Vec2 local{7, 7};
  // The two points are 67.5 - 57.5 = 10 pixels apart, which is 10 / 0.25 = 40 canvas units. The
  // starting value (7, 7) shows that the result was really written.
  ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*box, rig.runtime.PointerScreenPosition(),
                                                 &rig.runtime.Screen(), local));
  EXPECT_NEAR(local.x, 40, 1e-4);
  EXPECT_NEAR(local.y, 0, 1e-4);
  // A window of no size cannot map points: the local point stays as it was.
  const ScreenMapping none{0, {0, 0}};
  local = {7, 7};
  EXPECT_FALSE(ScreenPointToLocalPointInRectangle(*box, {1, 1}, &none, local));
  EXPECT_EQ(local, (Vec2{7, 7}));
}

TEST(PointerNotificationTest, RotationsFromAnAngleAboutAnAxisAndFromEulerAngles) {
  struct Case {
    const char* name;
    Quaternion q;
    float screenDegrees;
  };
  // The expected angles are the turn within the screen plane, brought into the half turn either
  // side of 0: 270 becomes -90 and -400 becomes -40. A reversed axis flips the sign, its length
  // does not matter, and a zero axis means no rotation.
  const Case cases[] = {
      {"90 about the screen axis", Quaternion::AngleAxis(90, {0, 0, 1}), 90},
      {"270 about it", Quaternion::AngleAxis(270, {0, 0, 1}), -90},
      {"about the reversed axis", Quaternion::AngleAxis(30, {0, 0, -1}), -30},
      {"an unnormalised axis", Quaternion::AngleAxis(45, {0, 0, 5}), 45},
      {"Euler z", Quaternion::Euler(0, 0, -108), -108},
      {"Euler z of a full turn and more", Quaternion::Euler(0, 0, -400), -40},
      {"a tilt only", Quaternion::Euler(30, 0, 0), 0},
      {"no axis", Quaternion::AngleAxis(90, {0, 0, 0}), 0},
  };
  Rig rig;
  Element* e = nullptr;
  rig.Load([&e](Scene& s) { e = &s.Root().AddChild<Element>("handle").AddChild<Element>("e"); });
  // The turned parent makes the setter work for its result: to reach 90 in the world, the child
  // needs 90 - 10 = 80 of its own.
  e->Parent()->SetLocalRotation(10);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    e->SetWorldRotation(c.q);
    EXPECT_NEAR(e->WorldRotation(), c.screenDegrees, 1e-3);
  }
}

}  // namespace
}  // namespace keldrim::test
