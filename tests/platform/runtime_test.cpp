/*
 * Tests the frame loop end to end: scene starts, frame steps, input, scene changes, scaled and
 * real time, redraw requests and animation. Most tests build a scene through Rig, whose Load
 * already runs frame 1, so the first explicit Step is frame 2. Components and elements write into
 * a log owned by the test, and the order of its entries is what shows the order of work within a
 * frame. Time comes from the frames the test asks for, which is why exact frame numbers and
 * positions can be expected.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/elements/animation_player.h"
#include "platform/elements/button.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"
#include "platform/services/log.h"
#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

using Lines = std::vector<std::string>;

TEST(RuntimeTest, SceneStartRunsOnceForEveryComponentThenFrameStepsForShownOnes) {
  Rig rig;
  Lines log;
  Element* hidden = nullptr;
  Recorder* late = nullptr;
  Recorder* first = nullptr;
  rig.Load([&](Scene& s) {
    first = &s.Root().AddComponent<Recorder>(&log, "a");
    Element& box = s.Root().AddChild("box");
    box.AddChild("inner").AddComponent<Recorder>(&log, "b");
    hidden = &box;
  });
  // Both starts come before the first tick, and each group follows the tree: the root's own
  // component, then the one under "box".
  EXPECT_EQ(log, (Lines{"a start@1", "b start@1", "a tick@1", "b tick@1"}));
  log.clear();
  hidden->Hide();  // hides "inner" too: no frame steps, and no second scene start
  // "c" is added while frame 2's ticks are running, so it misses that frame altogether. In frame 3
  // it gets its start before anyone's tick and then ticks last, being the newest on the root. The
  // test on `late` keeps a second one from being added.
  first->onTick = [&] {
    if (!late) late = &rig.runtime.CurrentScene()->Root().AddComponent<Recorder>(&log, "c");
  };
  rig.driver.Step(2);
  EXPECT_EQ(log, (Lines{"a tick@2", "c start@3", "a tick@3", "c tick@3"}));
  EXPECT_TRUE(rig.runtime.CurrentScene()->Started());
}

TEST(RuntimeTest, SceneChangeRequestedDuringAFrameHappensAtItsEnd) {
  Rig rig;
  Lines log;
  rig.runtime.RegisterScene("Next", [&log](Runtime& rt) {
    auto scene = std::make_unique<Scene>(rt, "Next");
    scene->Root().AddComponent<Recorder>(&log, "next");
    return scene;
  });
  rig.Load([&](Scene& s) {
    auto& a = s.Root().AddComponent<Recorder>(&log, "a");
    s.Root().AddComponent<Recorder>(&log, "b");
    // Recorder writes its tick before it calls onTick, so "a tick@3" is logged ahead of the
    // request, and "b tick@3" after it shows that the old scene finishes the frame.
    a.onTick = [&] {
      if (rig.Frame() == 3) rig.runtime.LoadScene("Next");
    };
  });
  rig.driver.Step();
  log.clear();
  rig.driver.Step();  // frame 3: the request; the rest of the frame is the old scene's
  EXPECT_EQ(log, (Lines{"a tick@3", "b tick@3"}));
  // The new scene is current as soon as the step returns, yet nothing of it has run: its start and
  // first tick are logged in frame 4.
  EXPECT_EQ(rig.runtime.CurrentScene()->Name(), "Next");
  EXPECT_EQ(rig.runtime.CurrentScene()->Components().size(), 1u);
  rig.driver.Step();
  EXPECT_EQ(log, (Lines{"a tick@3", "b tick@3", "next start@4", "next tick@4"}));
  EXPECT_EQ(rig.runtime.SceneHistory(), (Lines{"Test", "Next"}));
}

// A scene locks a button in its scene-start step; a press that was queued before the
// scene's first frame must meet the locked button.
class Locker : public Component {
 public:
  explicit Locker(Button* button) : button_(button) {}
  void OnSceneStart() override { button_->SetInteractable(false); }

 private:
  Button* button_;
};

TEST(RuntimeTest, SceneStartStepsRunBeforeTheFirstFramesInput) {
  Rig rig;
  int clicks = 0;
  rig.runtime.RegisterScene("Locked", [&clicks](Runtime& rt) {
    auto scene = std::make_unique<Scene>(rt, "Locked");
    Button& b = scene->Root().AddChild<Button>("power");
    b.SetRect(100, 100, 200, 200);
    b.onClick = [&clicks] { ++clicks; };
    scene->Root().AddComponent<Locker>(&b);
    return scene;
  });
  rig.Load();
  // The order matters: the scene is requested first and the press is queued second, so both wait
  // for the same Step. Were input handled before the start steps, the button would still be
  // unlocked and `clicks` would be 1.
  rig.runtime.LoadScene("Locked");
  rig.runtime.PostPointer(Runtime::PointerAction::Down, {200, 200});
  rig.runtime.PostPointer(Runtime::PointerAction::Up, {200, 200});
  rig.driver.Step();
  EXPECT_EQ(rig.runtime.CurrentScene()->Name(), "Locked");
  EXPECT_EQ(clicks, 0);
}

TEST(RuntimeTest, UnknownSceneIsAWarningAndNothingElse) {
  Rig rig;
  Scene& scene = rig.Load();
  // Capturing begins after Load, so the single entry expected below can only come from the request
  // for the unknown scene.
  LogCapture capture;
  rig.runtime.LoadScene("Nowhere");
  rig.driver.Step();
  EXPECT_EQ(rig.runtime.CurrentScene(), &scene);
  EXPECT_EQ(rig.runtime.SceneHistory(), (Lines{"Test"}));
  ASSERT_EQ(capture.Entries().size(), 1u);
  EXPECT_EQ(capture.Entries()[0].level, LogLevel::Warning);
  EXPECT_NE(capture.Entries()[0].text.find("Nowhere"), std::string::npos);
  EXPECT_FALSE(rig.runtime.HasScene("Nowhere"));
}

TEST(RuntimeTest, FrameTimes) {
  Runtime rt;
  // Worked through: 0.5 at scale 1 plus 0.25 at scale 2 gives 0.5 + 0.5 = 1.0 of scaled time,
  // against 0.5 + 0.25 = 0.75 of real time. The deltas are those of the last frame alone, 0.5
  // scaled and 0.25 real.
  rt.Frame(0.5);
  rt.SetTimeScale(2);
  rt.Frame(0.25);
  EXPECT_EQ(rt.Time().frame, 2u);
  EXPECT_DOUBLE_EQ(rt.Time().time, 1.0);
  EXPECT_DOUBLE_EQ(rt.Time().realTime, 0.75);
  EXPECT_FLOAT_EQ(rt.Time().deltaTime, 0.5f);
  EXPECT_FLOAT_EQ(rt.Time().realDeltaTime, 0.25f);
  // A negative scale is held at 0, so scaled time can stop but not run backwards.
  rt.SetTimeScale(-1);
  EXPECT_EQ(rt.TimeScale(), 0);
  rt.SetTimeScale(1);
  rt.Frame(-4);  // a clock that went backwards counts as no time
  EXPECT_EQ(rt.Time().frame, 3u);
  EXPECT_DOUBLE_EQ(rt.Time().realTime, 0.75);
  EXPECT_EQ(rt.Time().deltaTime, 0);
  EXPECT_TRUE(rt.IsPlaying());
  rt.Quit();
  EXPECT_FALSE(rt.IsPlaying());
}

TEST(RuntimeTest, FrameDriverRunsWholeFrames) {
  Runtime rt;
  FrameDriver driver(rt);
  driver.RunFor(1.0);
  EXPECT_EQ(rt.Time().frame, 60u);
  driver.RunFor(0.01);  // rounded up to a whole frame
  EXPECT_EQ(rt.Time().frame, 61u);
  int calls = 0;
  // The condition is asked before each frame, so the fifth call comes after four frames: 61 + 4 =
  // 65. The next call never succeeds and uses up its 0.5 s, which is 30 frames, ending at 95.
  EXPECT_TRUE(driver.RunUntil([&] { return ++calls == 5; }, 10));
  EXPECT_EQ(rt.Time().frame, 65u);
  EXPECT_FALSE(driver.RunUntil([] { return false; }, 0.5));
  EXPECT_EQ(rt.Time().frame, 95u);
}

TEST(RuntimeTest, RedrawOnlyAfterAVisibleChange) {
  Rig rig;
  Label* label = nullptr;
  rig.Load([&](Scene& s) { label = &s.Root().AddChild<Label>("text"); });
  // Taking the request also clears it, so the second call answers false until something visible
  // changes again.
  EXPECT_TRUE(rig.runtime.TakeRedraw());  // a new scene
  EXPECT_FALSE(rig.runtime.TakeRedraw());
  // A new label already has empty text and the colour white, so setting the same values again must
  // not ask for a redraw.
  label->SetText("");  // unchanged
  label->SetColor(Color::White());
  EXPECT_FALSE(rig.runtime.TakeRedraw());
  label->SetText("hi");
  EXPECT_TRUE(rig.runtime.TakeRedraw());
  label->Hide();
  EXPECT_TRUE(rig.runtime.TakeRedraw());
}

// Played all day, a player keeps only its latest plays.
TEST(RuntimeTest, AnimationPlayerKeepsABoundedHistoryOfPlays) {
  Rig rig;
  AnimationPlayer* player = nullptr;
  rig.Load([&](Scene& s) {
    player = &s.Root().AddChild<AnimationPlayer>("anim");
    player->AddState("Open", {});
    player->AddState("Close", {});
  });
  // Even turns play "Close" and odd ones "Open", so turn 999 leaves "Open" at the back. "Close" at
  // the front means the oldest play kept had an even turn, with the earlier ones dropped from the
  // front.
  for (int i = 0; i < 1000; ++i) player->Play(i % 2 ? "Open" : "Close");
  ASSERT_EQ(player->Played().size(), AnimationPlayer::kPlayedKept);
  EXPECT_EQ(player->Played().front(), "Close");
  EXPECT_EQ(player->Played().back(), "Open");
}

TEST(RuntimeTest, AnimationPlayersAdvanceOnScaledTime) {
  Rig rig;
  AnimationPlayer* player = nullptr;
  Image* plate = nullptr;
  rig.Load([&](Scene& s) {
    plate = &s.Root().AddChild<Image>("plate");
    player = &s.Root().AddChild<AnimationPlayer>("anim");
    AnimClip clip;
    // Keys are pairs of time and value. Y runs from 0 to 100 over one second, while alpha holds
    // its first key's value until 0.5 s and then falls from 1 to 0. After 30 frames Y is therefore
    // 50 and alpha still 1.
    clip.tracks.push_back({plate, AnimProperty::PositionY, {{0, 0}, {1, 100}}});
    clip.tracks.push_back({plate, AnimProperty::Alpha, {{0.5f, 1}, {1, 0}}});
    player->AddState("Open", std::move(clip));
    player->MapTrigger("Open", "Open");
  });
  player->SetTrigger("Open");
  player->SetTrigger("Close");  // not mapped: ignored
  EXPECT_EQ(player->Played(), (Lines{"Open"}));
  EXPECT_TRUE(player->IsRunning());
  rig.driver.Step(30);
  EXPECT_NEAR(plate->Rect().y, 50, 1e-3);
  EXPECT_NEAR(plate->GetColor().a, 1, 1e-3);
  rig.runtime.SetTimeScale(0);
  rig.driver.Step(30);
  EXPECT_NEAR(plate->Rect().y, 50, 1e-3);
  rig.runtime.SetTimeScale(1);
  // The frames at scale 0 added nothing, so the clip stands at 0.75 s, halfway between the alpha
  // keys. The 30 frames after these carry it past its end, where the last keys' values stay.
  rig.driver.Step(15);
  EXPECT_NEAR(plate->GetColor().a, 0.5f, 1e-3);
  rig.driver.Step(30);
  EXPECT_FALSE(player->IsRunning());
  EXPECT_FLOAT_EQ(plate->Rect().y, 100);
  EXPECT_FLOAT_EQ(plate->GetColor().a, 0);

  // A player that joins the running scene deep in the tree advances from then on.
  Image& late = plate->AddChild<Image>("late");
  // This player hangs below `plate`, whose own player has finished. `plate` must stay at 100 while
  // `late` moves, so a finished player does not start again.
  AnimationPlayer& second = late.AddChild<AnimationPlayer>("anim2");
  AnimClip drop;
  drop.tracks.push_back({&late, AnimProperty::PositionY, {{0, 0}, {1, 100}}});
  second.AddState("Drop", std::move(drop));
  second.MapTrigger("Drop", "Drop");
  second.SetTrigger("Drop");
  rig.driver.Step(30);
  EXPECT_NEAR(late.Rect().y, 50, 1e-3);
  EXPECT_FLOAT_EQ(plate->Rect().y, 100);
}

// A kind the runtime has never heard of gets what it asks for through Element: a step every
// frame with the scaled delta (in tree order, joining late included) and the keyboard focus.
class Ticker final : public Element {
 public:
  Ticker(Scene& scene, std::string name, std::vector<std::string>* log, bool advances)
      : Element(scene, std::move(name)), log_(log) {
    raycastTarget = true;
    // Frame steps are opt-in: an element that never makes this call, such as `still`, gets no
    // Advance.
    if (advances) AdvanceEveryFrame();
  }
  void Advance(float dt) override { log_->push_back(Name() + " " + std::to_string(dt)); }
  void PointerDown(const PointerEvent&) override { wants_ = true; }
  bool WantsKeyboard() const override { return wants_; }
  void FocusChanged(bool focused) override {
    log_->push_back(Name() + (focused ? " focused" : " unfocused"));
  }
  void TextTyped(std::string_view utf8) override {
    log_->push_back(Name() + " typed " + std::string(utf8));
  }

 private:
  std::vector<std::string>* log_;
  bool wants_ = false;
};

TEST(RuntimeTest, AKindOfItsOwnIsAdvancedAndFocusedWithoutTheRuntimeNamingIt) {
  Rig rig;
  Lines log;
  Ticker* a = nullptr;
  Ticker* b = nullptr;
  Ticker* still = nullptr;
  Element* holder = nullptr;
  rig.Load([&](Scene& s) {
    holder = &s.Root().AddChild<Element>("holder");
    a = &s.Root().AddChild<Ticker>("a", &log, true);
    still = &s.Root().AddChild<Ticker>("still", &log, false);
    still->SetRect(0, 0, 100, 100);  // centre (50, 50)
  });
  log.clear();
  rig.runtime.SetTimeScale(0.5f);
  b = &holder->AddChild<Ticker>("b", &log, true);  // earlier in the tree than `a`
  rig.driver.Step();
  // One frame of 1/60 s at scale 0.5 gives 1/120 s. "b" comes first though it was added later,
  // because `holder` precedes `a` in the tree.
  EXPECT_EQ(log, (Lines{"b " + std::to_string(1 / 120.0f), "a " + std::to_string(1 / 120.0f)}));

  log.clear();
  rig.runtime.SetTimeScale(0);
  rig.runtime.PostPointer(Runtime::PointerAction::Down, {50, 50});
  rig.runtime.PostPointer(Runtime::PointerAction::Up, {50, 50});
  rig.runtime.PostText("x");
  rig.driver.Step();
  EXPECT_EQ(rig.runtime.Focused(), still);
  rig.runtime.CurrentScene()->SetFocus(a);
  // Input comes before the advance steps, and the press gives `still` the focus in time for the
  // text queued behind it. At scale 0 the elements are still advanced, with a delta of 0. SetFocus
  // acts at once, telling the old holder before the new one.
  EXPECT_EQ(log, (Lines{"still focused", "still typed x", "b 0.000000", "a 0.000000",
                        "still unfocused", "a focused"}));
  EXPECT_TRUE(b->AdvancesEveryFrame());
  EXPECT_FALSE(still->AdvancesEveryFrame());
}

}  // namespace
}  // namespace keldrim::test
