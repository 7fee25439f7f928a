// The main scene run end to end on the virtual clock: every press goes through the
// runtime's input queue and hit testing, the history goes to a real SQLite file.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/scenes.h"
#include "platform/culture.h"
#include "platform/random.h"
#include "platform/sqlite/sqlite_store.h"
#include "tests/app/main_scene_rig.h"
#include "tests/common/temp_dir.h"

namespace keldrim {
namespace {

using testing::CentreOf;
using testing::Named;
using testing::Receiver;
using testing::Tap;
using testing::Toggles;

class MainSceneRun : public ::testing::Test {
 protected:
  MainSceneRun()
      : store(OpenSqliteStore(dir.Path() / "store.db")),
        clock(LocalDateTime{2026, 10, 31, 23, 5, 9}),
        random(20261031),
        runtime(MakeServices()),
        driver(runtime) {
    AppSettings settings;
    settings.ttsHost = "127.0.0.1:9";
    runtime.RegisterScene("Main",
                          [settings](Runtime& rt) { return BuildMainScene(rt, settings, false); });
    runtime.LoadScene("Main");
    driver.Step();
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

  testing::TempDir dir;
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
  const float x = blip.Rect().x;
  driver.RunFor(0.5);
  if (c.isScan) {
    EXPECT_NE(blip.Rect().x, x);  // sweeping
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

TEST_F(MainSceneRun, KnobDragMovesTheFillTheReceiverReads) {
  ITCmod& c = Itc();
  const Vec2 at = CentreOf(*c.sensitivityFill);
  runtime.PostPointer(Runtime::PointerAction::Move, at);
  runtime.PostPointer(Runtime::PointerAction::Down, at);
  runtime.PostPointer(Runtime::PointerAction::Move, at + Vec2{0, 50});
  runtime.PostPointer(Runtime::PointerAction::Move, at + Vec2{0, 100});
  runtime.PostPointer(Runtime::PointerAction::Up, at + Vec2{0, 100});
  driver.Step(2);
  EXPECT_NEAR(c.sensitivityFill->Fill(), 0.55f, 0.01f);
  EXPECT_EQ(c.delayMax, 55);
  EXPECT_EQ(static_cast<Label&>(Named(S(), "sensitivityFillValue")).Text(), "55");

  // Dragging far past the end stops at full.
  const Vec2 vol = CentreOf(*c.volumeFill);
  runtime.PostPointer(Runtime::PointerAction::Move, vol);
  runtime.PostPointer(Runtime::PointerAction::Down, vol);
  runtime.PostPointer(Runtime::PointerAction::Move, vol + Vec2{0, 600});
  runtime.PostPointer(Runtime::PointerAction::Up, vol + Vec2{0, 600});
  driver.Step(2);
  EXPECT_FLOAT_EQ(c.volumeFill->Fill(), 1);
  EXPECT_FLOAT_EQ(c._as->Volume(), 1);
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
  EXPECT_EQ(runtime.HitTest(CentreOf(*c.sensitivityFill)), &Named(S(), "infoMenuBody"));
}

}  // namespace
}  // namespace keldrim
