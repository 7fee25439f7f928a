// The main scene run end to end on the virtual clock: every press goes through the
// runtime's input queue and hit testing, the history goes to a real SQLite file.
#include <gtest/gtest.h>

#include "widgets/knobs.h"

#include <functional>
#include <memory>
#include <string>

#include "app/audio_standby.h"
#include "app/power_key.h"
#include "app/scenes.h"
#include "platform/elements/audio_source.h"
#include "platform/elements/label.h"
#include "platform/elements/scroll_bar.h"
#include "platform/local/watched_web_client.h"
#include "platform/services/culture.h"
#include "platform/services/random.h"
#include "platform/sqlite/sqlite_store.h"
#include "tests/app/main_scene_rig.h"
#include "tests/app/offline_main_scene.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

class MainSceneRun : public ::testing::Test {
 protected:
  MainSceneRun()
      : store(OpenSqliteStore(dir.Path() / "store.db")),
        clock(LocalDateTime{2026, 10, 31, 23, 5, 9}),
        random(20261031),
        runtime(MakeServices()),
        driver(runtime) {
    StartOfflineMainScene(runtime, driver);
  }
  Services MakeServices() {
    Services s;
    s.store = store.get();
    s.clock = &clock;
    s.random = &random;
    s.web = &web;  // no network: every request fails
    s.webWatch = &web;
    return s;
  }
  Scene& S() { return *runtime.CurrentScene(); }
  ITCmod& Itc() { return Receiver(S()); }
  void Press(std::string_view name) { Tap(runtime, driver, Named(S(), name)); }
  void TypeSession(const std::string& text) {
    Tap(runtime, driver, *Itc().sessionText);
    runtime.PostText(text);
    driver.Step();
  }

  TempDir dir;
  std::unique_ptr<KeyValueStore> store;
  FixedWallClock clock;
  SeededRandom random;
  OfflineWebClient offline;
  WatchedWebClient web{offline};
  Runtime runtime;
  FrameDriver driver;
};

TEST_F(MainSceneRun, NamesASessionSwitchesOnAndShowsAWord) {
  ITCmod& c = Itc();
  // The power button cannot be used before a session is named.
  Press("start");
  driver.Step();
  EXPECT_FALSE(c.onText->IsShown());

  TypeSession("Night watch");
  EXPECT_EQ(c.sessionText->Text(), "Night watch");
  Press("sessionSet");
  EXPECT_EQ(c.sessionName, "Night watch");
  EXPECT_FALSE(c.sessionMenu->IsShown());
  EXPECT_TRUE(c.start->Interactable());
  EXPECT_EQ(c.sText->Text(), "Night watch");
  EXPECT_EQ(c.sessionTextscreen->Text(), "KELDRIM\nITC");
  EXPECT_TRUE(c.versionText->IsShown());

  Press("start");
  EXPECT_TRUE(c.onText->IsShown());
  EXPECT_TRUE(c.yellowL->IsShown());
  EXPECT_FALSE(c.startBtn->IsShown());
  EXPECT_EQ(c._as3->PlayCount() + c._as3->OneShotCount(), 1);
  EXPECT_EQ(c._as2->PlayCount() + c._as2->OneShotCount(), 1);
  EXPECT_EQ(c.Iplate->CurrentState(), "Open");

  // A second press while it warms up is not passed on: one power-on, one record.
  Press("start");
  ASSERT_TRUE(driver.RunUntil([&] { return c.isStarted; }, 4));
  EXPECT_EQ(c._as3->PlayCount() + c._as3->OneShotCount(), 1);
  EXPECT_EQ(c.history.size(), 1u);
  EXPECT_TRUE(c.offBtn->IsShown());
  EXPECT_TRUE(c.onLight->IsShown());
  EXPECT_FALSE(c.sessionBtns->IsShown());
  // The power-on record names the session and the default location.
  ASSERT_FALSE(c.history.empty());
  EXPECT_NE(c.history.front().find("Session: Night watch\nLocation: Unknown"), std::string::npos);

  ASSERT_TRUE(driver.RunUntil([&] { return !c.ITC1->Text().empty(); }, 900));
  EXPECT_EQ(c.ITC1->Text(), c.currentWord);
  EXPECT_TRUE(c.blueL->IsShown());
  EXPECT_TRUE(c.on4->IsShown());
  EXPECT_NE(c.historyText->Text().find(": " + c.currentWord + "\n"), std::string::npos);

  // Switch off: the history reaches the store file.
  Press("start");
  Press("start");  // ignored while it switches off
  ASSERT_TRUE(driver.RunUntil([&] { return c.startBtn->IsShown(); }, 10));
  EXPECT_TRUE(c.offLight->IsShown());
  // The session keys return with the power-off sequence's last step, 3 s after the press.
  EXPECT_TRUE(driver.RunUntil([&] { return c.sessionBtns->IsShown(); }, 4));
  EXPECT_EQ(c._as4->PlayCount() + c._as4->OneShotCount(), 1);
  EXPECT_EQ(c._as3->PlayCount() + c._as3->OneShotCount(), 1);
  std::unique_ptr<KeyValueStore> reopened = OpenSqliteStore(dir.Path() / "store.db");
  const std::string saved = reopened->GetString("All_History", "");
  EXPECT_NE(saved.find("***SYSTEM ON***"), std::string::npos);
  EXPECT_NE(saved.find(": " + c.currentWord + "\n"), std::string::npos);
  EXPECT_NE(saved.find("***SYSTEM OFF***\n"), std::string::npos);
}

TEST_F(MainSceneRun, LivePartsReadTheReceiverAndTheLinkWithoutChangingThem) {
  ITCmod& c = Itc();
  Element& live = Named(S(), "TopScreenLive");
  Element& blip = Named(S(), "LiveSweepBlip");
  auto& onTime = dynamic_cast<Label&>(Named(S(), "LiveOnTime"));
  Element& fault = Named(S(), "voiceLinkFault");
  Element& empty = Named(S(), "historyEmpty");
  EXPECT_TRUE(empty.IsShownSelf());  // a new store: no records yet
  EXPECT_FALSE(live.IsShownSelf());
  EXPECT_FALSE(fault.IsShownSelf());

  TypeSession("Night watch");
  Press("sessionSet");
  Press("start");
  ASSERT_TRUE(driver.RunUntil([&] { return c.isStarted; }, 4));
  driver.Step();
  EXPECT_TRUE(live.IsShownSelf());
  EXPECT_FALSE(empty.IsShownSelf());  // the power-on record
  // The top screen's own text stays the receiver's: empty while on.
  EXPECT_EQ(c.sessionTextscreen->Text(), "");
  ASSERT_TRUE(driver.RunUntil([&] { return c.isScan; }, 10));
  driver.Step();
  EXPECT_TRUE(blip.IsShownSelf());
  // Sweeping in LCD cells: it moves, but not on every frame (each move is a repaint).
  const float x = blip.Rect().x;
  int frames = 0, moves = 0;
  for (float last = x; frames < 30 && c.isScan; ++frames) {
    driver.Step();
    if (blip.Rect().x != last) ++moves;
    last = blip.Rect().x;
  }
  if (frames == 30) {
    EXPECT_NE(blip.Rect().x, x);
    EXPECT_LE(moves, 8);  // 12 cells a second at most: 6 in half a second, and a margin
  }

  // The first spoken word fails without a network: the mark shows.
  ASSERT_TRUE(driver.RunUntil([&] { return fault.IsShownSelf(); }, 900));
  EXPECT_FALSE(c.ITC1->Text().empty());
  EXPECT_EQ(web.LastOutcome("127.0.0.1:9"), LinkState::Failed);
  const std::string shown = onTime.Text();
  driver.RunFor(2);
  EXPECT_NE(onTime.Text(), shown);  // the on-time counts

  Press("start");
  ASSERT_TRUE(driver.RunUntil([&] { return c.startBtn->IsShown(); }, 10));
  driver.Step();
  EXPECT_FALSE(live.IsShownSelf());
  EXPECT_EQ(c.sessionTextscreen->Text(), "KELDRIM\nITC");
}

TEST_F(MainSceneRun, KnobsTurnAndTheReceiverFollows) {
  ITCmod& c = Itc();
  using Action = Runtime::PointerAction;
  // A radial knob follows the pointer while it is held on it. Its first pass runs inside the
  // enter, the next one after the following frame's steps, so the receiver reads the new
  // fill a frame after that.
  const Vec2 sens = CentreOf(*c.sensitivityFill);
  runtime.PostPointer(Action::Move, sens);
  runtime.PostPointer(Action::Down, sens);
  runtime.PostPointer(Action::Move, sens + Vec2{80, 0});  // 3 o'clock
  driver.Step(2);
  EXPECT_EQ(c.delayMax, 30);
  driver.Step();
  EXPECT_FLOAT_EQ(c.sensitivityFill->Fill(), 0.5f);
  EXPECT_EQ(c.delayMax, 50);
  EXPECT_EQ(static_cast<Label&>(Named(S(), "sensitivityFillValue")).Text(), "180");
  runtime.PostPointer(Action::Up, sens + Vec2{80, 0});
  runtime.PostPointer(Action::Move, sens + Vec2{0, 80});  // released: the knob stays
  driver.Step(2);
  EXPECT_FLOAT_EQ(c.sensitivityFill->Fill(), 0.5f);

  const Vec2 vol = CentreOf(*c.volumeFill);
  runtime.PostPointer(Action::Move, vol);
  runtime.PostPointer(Action::Down, vol);
  runtime.PostPointer(Action::Move, vol + Vec2{0, -80});  // 6 o'clock
  driver.Step(2);
  runtime.PostPointer(Action::Up, vol + Vec2{0, -80});
  driver.Step();
  EXPECT_FLOAT_EQ(c.volumeFill->Fill(), 0.75f);
  EXPECT_FLOAT_EQ(c._as->Volume(), 0.75f);

  // The dial follows each drag movement on its handle; the receiver reads it that frame.
  const Vec2 echo = CentreOf(*c.echoFill);
  runtime.PostPointer(Action::Move, echo + Vec2{40, 0});
  runtime.PostPointer(Action::Down, echo + Vec2{40, 0});
  runtime.PostPointer(Action::Move, echo + Vec2{-60, 0});  // 9 o'clock
  driver.Step();
  EXPECT_FLOAT_EQ(c.echoFill->Fill(), 0.5f);
  EXPECT_FLOAT_EQ(c._am->GetFloat("WetMix"), 0.5f);
  EXPECT_EQ(static_cast<Label&>(Named(S(), "echoFillValue")).Text(), "50");
  runtime.PostPointer(Action::Up, echo + Vec2{-60, 0});
  driver.Step();
}

// A wheel notch turns the knob under the pointer one step (ten degrees, five on the dial),
// within the turn; over a panel that covers the knobs it turns nothing.
TEST_F(MainSceneRun, TheWheelTurnsTheKnobUnderThePointer) {
  ITCmod& c = Itc();
  struct Case {
    FillImage* knob;
    Vec2 at;  // from the knob's centre: the cap for the radial knobs, the handle's grip
    float notches;
    float fill;
    const char* readout;
    const char* label;
  };
  const Case cases[] = {
      {c.sensitivityFill, {0, 0}, 1, 118.0f / 360, "118", "sensitivityFillValue"},
      {c.sensitivityFill, {30, 30}, -3, 88.0f / 360, "88", "sensitivityFillValue"},
      {c.volumeFill, {0, 0}, 20, 1, "360", "volumeFillValue"},  // stops at the end
      {c.echoFill, {0, 0}, 1, 0.25f, "25", "echoFillValue"},
      {c.echoFill, {85, 0}, -10, 0, "0", "echoFillValue"},  // the grip; stops at the start
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label + std::string(" by ") + std::to_string(k.notches));
    runtime.PostPointer(Runtime::PointerAction::Move, CentreOf(*k.knob) + k.at);
    runtime.PostWheel(CentreOf(*k.knob) + k.at, k.notches);
    driver.Step(2);
    EXPECT_NEAR(k.knob->Fill(), k.fill, 1e-6f);
    EXPECT_EQ(static_cast<Label&>(Named(S(), k.label)).Text(), k.readout);
  }
  EXPECT_FLOAT_EQ(c._as->Volume(), 1) << "the receiver follows";
  Press("infoBtn");
  driver.Step(2);
  const float before = c.sensitivityFill->Fill();
  runtime.PostWheel(CentreOf(*c.sensitivityFill), 1);
  driver.Step();
  EXPECT_EQ(c.sensitivityFill->Fill(), before) << "the INFO panel lies over it";
}

// Knobs start where they were left: a change is kept once it has settled for a second of
// real time with no press held, and at quit.
TEST_F(MainSceneRun, KnobPositionsAreKeptForTheNextStart) {
  Preferences& prefs = *runtime.Svc().preferences;
  ITCmod& c = Itc();
  EXPECT_EQ(prefs.Knob("volume"), std::nullopt) << "nothing kept while nothing changed";
  runtime.PostWheel(CentreOf(*c.volumeFill), -2);
  driver.Step();
  const float turned = c.volumeFill->Fill();
  EXPECT_NEAR(turned, 268.0f / 360, 1e-6f);
  driver.Step(58);
  EXPECT_EQ(prefs.Knob("volume"), std::nullopt) << "not yet settled";
  driver.Step(2);
  EXPECT_EQ(prefs.Knob("volume"), turned);
  EXPECT_EQ(prefs.Knob("echo"), c.echoFill->Fill());

  // Held on the dial's grip: not kept while held, even when it does not move.
  using Action = Runtime::PointerAction;
  const Vec2 grip = CentreOf(*c.echoFill) + Vec2{85, 0};
  runtime.PostPointer(Action::Move, grip);
  runtime.PostPointer(Action::Down, grip);
  runtime.PostPointer(Action::Move, CentreOf(*c.echoFill) + Vec2{0, -100});  // 6 o'clock
  driver.Step(90);
  EXPECT_NEAR(c.echoFill->Fill(), 0.25f, 1e-5f);
  EXPECT_NE(prefs.Knob("echo"), c.echoFill->Fill());
  runtime.PostPointer(Action::Up, CentreOf(*c.echoFill) + Vec2{0, -100});
  driver.Step(62);
  EXPECT_EQ(prefs.Knob("echo"), c.echoFill->Fill());

  // A change not yet settled is kept at quit, and the next scene starts from all three.
  runtime.PostWheel(CentreOf(*c.sensitivityFill), 4);
  driver.Step();
  runtime.EndRun();
  EXPECT_EQ(prefs.Knob("sensitivity"), c.sensitivityFill->Fill());
  Runtime next(runtime.Svc());
  FrameDriver nextDriver(next);
  RegisterOfflineMainScene(next);
  next.LoadScene("Main");
  nextDriver.Step();
  ITCmod& again = Receiver(*next.CurrentScene());
  EXPECT_NEAR(again.sensitivityFill->Fill(), 148.0f / 360, 1e-6f);
  EXPECT_EQ(static_cast<Label&>(Named(*next.CurrentScene(), "sensitivityFillValue")).Text(), "148");
  EXPECT_EQ(again.volumeFill->Fill(), turned);
  EXPECT_NEAR(again.echoFill->Fill(), 0.25f, 1e-5f);
  nextDriver.Step();
  EXPECT_FLOAT_EQ(again._as->Volume(), turned) << "the receiver reads them from the start";
}

// An ad that says "DRAG A KNOB" leads to the knobs: their legends and wells blink three
// times, then look as before.
TEST_F(MainSceneRun, TheKnobHintBlinksTheKnobsAndRestoresThem) {
  Label& legend = static_cast<Label&>(Named(S(), "volumeFillLegend"));
  const Color before = legend.GetColor();
  S().FindComponent<KnobHint>()->Show();
  driver.Step();
  EXPECT_FALSE(legend.GetColor() == before);
  int blinks = 0;
  bool lit = true;
  for (int i = 0; i < 150; ++i) {
    driver.Step();
    const bool now = !(legend.GetColor() == before);
    blinks += now && !lit;
    lit = now;
  }
  EXPECT_EQ(blinks, 2) << "three in all";
  EXPECT_TRUE(legend.GetColor() == before);
}

TEST_F(MainSceneRun, KeysReachTheirPanels) {
  ITCmod& c = Itc();
  MenuController1& m = Toggles(S());
  Press("sessionClose");  // closing the panel sets an empty session
  EXPECT_FALSE(c.sessionMenu->IsShown());
  EXPECT_TRUE(c.start->Interactable());

  struct Step {
    const char* press;
    const Element* panel;
    bool shown;
  };
  const Step steps[] = {
      {"sessionBtn", c.sessionMenu, true},   {"sessionBtnOff", c.sessionMenu, false},
      {"locationBtn", c.locationMenu, true}, {"locationClose", c.locationMenu, false},
      {"historyBtn", m.historyMenu, true},   {"historyClear", c.clearMenu, true},
      {"clearNo", c.clearMenu, false},       {"historyClose", m.historyMenu, false},
      {"infoBtn", m.infoMenu, true},         {"infoClose", m.infoMenu, false},
      {"moreBtn", m.moreMenu, true},         {"moreBtnON", m.moreMenu, false},
      {"ttsBtn", c.ttsBtnOff, true},         {"ttsBtnOff", c.ttsBtn, true},
  };
  for (const Step& s : steps) {
    Press(s.press);
    EXPECT_EQ(s.panel->IsShown(), s.shown) << "after pressing " << s.press;
  }

  // LAST RECORDING closes the menu under its view; after the view's X, one MORE press
  // opens the menu again.
  Press("moreBtn");
  Press("lastRecording");
  EXPECT_FALSE(m.moreMenu->IsShown());
  Press("recordingClose");
  Press("moreBtn");
  EXPECT_TRUE(m.moreMenu->IsShown());
  Press("moreBtnON");
  EXPECT_FALSE(m.moreMenu->IsShown());

  // A location typed into its panel and set shows on the status line.
  Press("locationBtn");
  Tap(runtime, driver, Named(S(), "locationField"));
  runtime.PostText("Old mill");
  driver.Step();
  EXPECT_EQ(c.locationInput->Text(), "Old mill");
  Press("locationSet");
  EXPECT_EQ(c.locationText->Text(), "Old mill");
  EXPECT_FALSE(c.locationMenu->IsShown());

  // Clearing from the confirmation empties the log.
  c.historyText->SetText("old record\n");
  Press("historyBtn");
  Press("historyClear");
  Press("clearYes");
  EXPECT_EQ(c.historyText->Text(), "");
  EXPECT_FALSE(c.clearMenu->IsShown());
}

TEST_F(MainSceneRun, OpenPanelsKeepPressesFromTheDeviceBelow) {
  ITCmod& c = Itc();
  // The session panel lies over the word display; a press on its body goes nowhere.
  const Vec2 body = CentreOf(Named(S(), "sessionMenuBody")) + Vec2{0, -80};
  EXPECT_EQ(runtime.HitTest(body), &Named(S(), "sessionMenuBody"));
  Press("sessionSet");
  Press("infoBtn");
  // The power button is outside the panel area, so it stays usable with a panel open.
  EXPECT_EQ(runtime.HitTest(CentreOf(*c.start)), c.start);
  // Over the knob lies the guide, which takes the wheel; the press stays in the panel.
  const Element* hit = runtime.HitTest(CentreOf(*c.sensitivityFill));
  EXPECT_TRUE(hit == &Named(S(), "infoMenuBody") || hit == &Named(S(), "infoText"))
      << (hit ? hit->Name() : "nothing");
}

// Two presses of the power key within one frame's input reach the receiver once, in
// every state: the guard holds from the first press.
TEST_F(MainSceneRun, TwoPowerPressesInOneFrameSwitchOnce) {
  ITCmod& c = Itc();
  Press("sessionSet");
  auto pressTwice = [&] {
    const Vec2 at = CentreOf(*c.start);
    runtime.PostPointer(Runtime::PointerAction::Move, at);
    for (int i = 0; i < 2; ++i) {
      runtime.PostPointer(Runtime::PointerAction::Down, at);
      runtime.PostPointer(Runtime::PointerAction::Up, at);
    }
    driver.Step();
  };
  auto plays = [](const AudioSource* s) { return s->PlayCount() + s->OneShotCount(); };

  pressTwice();  // off: one power-on
  EXPECT_EQ(plays(c._as3), 1);
  ASSERT_TRUE(driver.RunUntil([&] { return c.isStarted; }, 4));
  EXPECT_EQ(c.history.size(), 1u);
  ASSERT_TRUE(driver.RunUntil([&] { return c.timeStarted; }, 60));

  pressTwice();  // on: one power-off, and no power-on behind it
  EXPECT_EQ(plays(c._as4), 1);
  EXPECT_EQ(plays(c._as3), 1);
  EXPECT_FALSE(c.isStarted);
  EXPECT_TRUE(c.turningOff);
  ASSERT_TRUE(driver.RunUntil([&] { return !c.turningOff && c.sessionBtns->IsShown(); }, 5));
  EXPECT_FALSE(c.isStarted);
  EXPECT_FALSE(c.turningBtn->IsShown());
  EXPECT_NE(c.history.back().find("***SYSTEM OFF***"), std::string::npos);

  // Once off, the key works again: the next press starts a power-on.
  Press("start");
  EXPECT_EQ(plays(c._as3), 2);
  EXPECT_TRUE(driver.RunUntil([&] { return c.isStarted; }, 4));
}

TEST_F(MainSceneRun, PowerKeyGuardFollowsTheSwitchingState) {
  ITCmod& c = Itc();
  Press("sessionSet");
  EXPECT_TRUE(PowerKeyTakesPress(c));  // off
  c.ClickedStart();
  EXPECT_FALSE(PowerKeyTakesPress(c));  // turning on: the turning face shows
  ASSERT_TRUE(driver.RunUntil([&] { return c.isStarted; }, 4));
  EXPECT_TRUE(PowerKeyTakesPress(c));  // on
  c.ClickedStart();
  EXPECT_FALSE(PowerKeyTakesPress(c));  // turning off, from the press on
  ASSERT_TRUE(driver.RunUntil([&] { return !c.turningOff; }, 5));
  EXPECT_EQ(PowerKeyTakesPress(c), c.sessionBtns->IsShown());  // off once the keys are back
  ASSERT_TRUE(driver.RunUntil([&] { return c.sessionBtns->IsShown(); }, 4));
  EXPECT_TRUE(PowerKeyTakesPress(c));
}

TEST_F(MainSceneRun, AudioStandbyIsAllowedOnlyWhileTheReceiverIsOff) {
  ITCmod& c = Itc();
  Press("sessionSet");
  EXPECT_TRUE(AudioStandbyAllowed(runtime));  // off
  Press("start");
  ASSERT_TRUE(driver.RunUntil([&] { return c.isStarted; }, 4));
  EXPECT_FALSE(AudioStandbyAllowed(runtime));  // on
  Press("start");
  EXPECT_TRUE(c.turningOff);
  EXPECT_FALSE(AudioStandbyAllowed(runtime));  // switching off
  ASSERT_TRUE(driver.RunUntil([&] { return !c.turningOff; }, 5));
  EXPECT_FALSE(c.isStarted);
  EXPECT_TRUE(AudioStandbyAllowed(runtime));  // off again
}

// The clear prompt closes with the history panel, however the history is closed, so
// that `clearUp` is true exactly while the prompt shows.
TEST_F(MainSceneRun, ClosingTheHistoryClosesTheClearPrompt) {
  ITCmod& c = Itc();
  MenuController1& m = Toggles(S());
  Press("sessionSet");
  for (const char* close : {"historyClose", "historyBtnOn", "Escape twice"}) {
    SCOPED_TRACE(close);
    Press("historyBtn");
    Press("historyClear");
    ASSERT_TRUE(c.clearUp);
    ASSERT_TRUE(c.clearMenu->IsShown());
    if (std::string(close) == "Escape twice") {
      runtime.PostKey(Element::Key::Escape);  // the prompt first: it lies on top
      driver.Step();
      EXPECT_FALSE(c.clearUp);
      EXPECT_TRUE(m.historyUp);
      runtime.PostKey(Element::Key::Escape);
      driver.Step();
    } else {
      Press(close);
    }
    EXPECT_FALSE(m.historyUp);
    EXPECT_FALSE(m.historyMenu->IsShown());
    EXPECT_FALSE(c.clearUp);
    EXPECT_EQ(c.clearUp, c.clearMenu->IsShown());
    // Opening the history again shows no stale prompt; one press of CLEAR opens it.
    Press("historyBtn");
    EXPECT_FALSE(c.clearMenu->IsShown());
    Press("historyClear");
    EXPECT_TRUE(c.clearUp);
    EXPECT_TRUE(c.clearMenu->IsShown());
    Press("clearNo");
    Press("historyClose");
  }
}

TEST_F(MainSceneRun, ClearFromThePromptReachesTheStore) {
  ITCmod& c = Itc();
  store->SetString("All_History", "old record\n");
  c.LoadSession();
  Press("sessionSet");
  Press("historyBtn");
  Press("historyClear");
  Press("clearYes");
  EXPECT_EQ(c.historyText->Text(), "");
  EXPECT_EQ(OpenSqliteStore(dir.Path() / "store.db")->GetString("All_History", "?"), "");
}

// Escape closes the topmost open panel, one per press, and then does nothing.
TEST_F(MainSceneRun, EscapeClosesTheTopmostPanel) {
  ITCmod& c = Itc();
  MenuController1& m = Toggles(S());
  auto escape = [&] {
    runtime.PostKey(Element::Key::Escape);
    driver.Step();
  };
  // The session panel is open at start, its field focused: Escape closes it as X does.
  ASSERT_EQ(runtime.Focused(), c.sessionText);
  escape();
  EXPECT_FALSE(c.sessionMenu->IsShown());
  EXPECT_TRUE(c.start->Interactable());
  Press("locationBtn");
  Press("historyBtn");
  Press("infoBtn");
  Press("moreBtn");
  const std::vector<std::function<bool()>> openInOrder = {
      [&] { return m.isMore; }, [&] { return m.infoUp; }, [&] { return m.historyUp; },
      [&] { return c.locationUp; }};
  for (std::size_t i = 0; i < openInOrder.size(); ++i) {
    ASSERT_TRUE(openInOrder[i]()) << i;
    escape();
    EXPECT_FALSE(openInOrder[i]()) << i;
    for (std::size_t j = i + 1; j < openInOrder.size(); ++j) EXPECT_TRUE(openInOrder[j]()) << j;
  }
  EXPECT_FALSE(c.locationMenu->IsShown());
  escape();  // nothing open: nothing changes
  EXPECT_FALSE(c.sessionMenu->IsShown());
  EXPECT_FALSE(m.historyMenu->IsShown());
}

TEST_F(MainSceneRun, OpeningAnEntryPanelFocusesItsField) {
  ITCmod& c = Itc();
  // At start the session field takes what is typed without a click.
  runtime.PostText("Cellar");
  runtime.PostKey(Element::Key::Enter);  // confirms, as SET does
  driver.Step();
  EXPECT_EQ(c.sessionName, "Cellar");
  EXPECT_FALSE(c.sessionMenu->IsShown());
  runtime.PostText("lost");  // no panel open: typing goes nowhere
  driver.Step();
  EXPECT_EQ(c.sessionText->Text(), "Cellar");

  Press("locationBtn");
  runtime.PostText("Old mill");
  runtime.PostKey(Element::Key::Enter);
  driver.Step();
  EXPECT_EQ(c.locationText->Text(), "Old mill");
  EXPECT_FALSE(c.locationMenu->IsShown());

  Press("sessionBtn");
  EXPECT_EQ(runtime.Focused(), c.sessionText);
  runtime.PostKey(Element::Key::SelectAll);
  runtime.PostText("Loft");
  driver.Step();
  EXPECT_EQ(c.sessionText->Text(), "Loft");
}

TEST_F(MainSceneRun, PageKeysScrollTheOpenHistory) {
  ITCmod& c = Itc();
  Press("sessionSet");
  std::string text;
  for (int i = 0; i < 200; ++i) text += "record " + std::to_string(i) + "\n";
  c.historyText->SetText(text);
  ScrollBar& bar = *c.scrollBar;
  bar.SetValue(0);                        // the end of the text
  runtime.PostKey(Element::Key::PageUp);  // history closed: nothing moves
  driver.Step();
  EXPECT_EQ(bar.Value(), 0);
  Press("historyBtn");
  runtime.PostKey(Element::Key::PageUp);
  driver.Step();
  const float page = bar.Value();
  EXPECT_GT(page, 0.05f);
  EXPECT_LT(page, 0.5f);
  runtime.PostKey(Element::Key::PageUp);
  driver.Step();
  EXPECT_NEAR(bar.Value(), 2 * page, 1e-4);
  runtime.PostKey(Element::Key::PageDown);
  driver.Step();
  EXPECT_NEAR(bar.Value(), page, 1e-4);
}

}  // namespace
}  // namespace keldrim::test
