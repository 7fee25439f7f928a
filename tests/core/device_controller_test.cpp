// Power on and off, the frame step and the power records, on the virtual clock.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/elements/animation_player.h"
#include "platform/runtime/scene.h"
#include "platform/services/log.h"
#include "tests/common/temp_dir.h"
#include "tests/core/receiver_rig.h"

namespace keldrim::test {
namespace {

// Member order matters: file is built from dir and dir from temp, so temp must stay first. gtest
// makes a new fixture object for each test, which gives each test its own folder and an empty
// store. A rig declared in a test body is gone before temp's destructor removes the folder.
class DeviceControllerTest : public ::testing::Test {
 protected:
  TempDir temp;
  std::filesystem::path dir = temp.Path();
  std::filesystem::path file = dir / "store.sqlite";
};

// Follows from the rig's fixed wall clock and the US culture: month first, two digits for month
// and day, but no leading zero on the hour, so hour 14 becomes "2" with "PM". The word records
// carry the same time, because the wall clock stands still while the virtual clock moves on.
const char* kOnRecord =
    "Session: Night one\nLocation: Attic\nDate: 03/07/2024\nTime: 2:05:09 PM\n***SYSTEM ON***";

TEST_F(DeviceControllerTest, CompleteOnPeriodWritesRecordsAndStoresOnlyAtCompletion) {
  ReceiverRig rig(file, {.location = "Attic"});
  EXPECT_TRUE(rig.shell.keptOn);
  EXPECT_EQ(rig.itc->historyText->Text(), "");
  rig.SetSession("Night one");
  // Cycle 1 shows w2 ("be"), cycle 2 nothing (99 s scan), cycle 3 shows w5 ("don't").
  rig.random.QueueCycle(3, 2, {10, 20, 30, 40, 50});
  // Outcome n picks the nth candidate and 0 picks none: outcome 2 above takes index 20, "be", and
  // outcome 5 below takes index 241, "don't".
  rig.random.QueueCycle(99, 0);
  rig.random.QueueCycle(19, 5, {1, 2, 3, 4, 241});

  rig.PowerOn();
  ASSERT_EQ(rig.itc->history.size(), 1u);
  EXPECT_EQ(rig.itc->history[0], kOnRecord);
  EXPECT_EQ(rig.itc->historyText->Text(), std::string(kOnRecord) + "\n");
  EXPECT_FALSE(rig.itc->timeStarted) << "the first cycle is not counted";

  // Cycle 2 starts in the frame after cycle 1's outcome; the counter starts with it.
  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->timeStarted; }, 10));
  // The wait for timeStarted has run past the end of cycle 1, so its word record already follows
  // the power-on record.
  EXPECT_EQ(rig.itc->history.size(), 2u);
  EXPECT_EQ(rig.itc->history[1], "03/07/2024 2:05:09 PM: be");
  EXPECT_EQ(rig.itc->ITC1->Text(), "be");
  const double cycle2 = rig.Now();

  // The two scans take 99 + 19 = 118 s; the other 4.4 s let cycle 3 reach its outcome. The 1e-6
  // keeps rounding in the summed frame times from costing an extra frame.
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Now() >= cycle2 + 122.4 - 1e-6; }, 130));
  ASSERT_EQ(rig.itc->history.size(), 3u);
  EXPECT_EQ(rig.itc->history[2], "03/07/2024 2:05:09 PM: don't");
  EXPECT_EQ(rig.store->writes, 0) << "power-on and word records reach the store only at power-off";

  rig.PowerOffAndWait();
  ASSERT_EQ(rig.itc->history.size(), 4u);
  // 122.4 s at the press, the 3 s power-off wait and one frame make about 125.4 s: 2 whole minutes
  // and 5.4 s, rounded to 5.
  EXPECT_EQ(rig.itc->history[3], "2 Minutes 5 Seconds\n***SYSTEM OFF***");
  std::string expected;
  // The label and the stored string hold the same text: the entries in order, with a newline after
  // each one, the last included.
  for (const std::string& r : rig.itc->history) expected += r + "\n";
  EXPECT_EQ(rig.itc->historyText->Text(), expected);
  EXPECT_EQ(rig.itc->historyCount, 4);
  EXPECT_EQ(rig.store->writes, 1);
  EXPECT_EQ(rig.store->GetString("All_History", "?"), expected);
  // Off state.
  EXPECT_EQ(rig.itc->timer, 0);
  EXPECT_FALSE(rig.itc->timeStarted);
  EXPECT_TRUE(rig.itc->startBtn->IsShownSelf());
  EXPECT_TRUE(rig.itc->offLight->IsShownSelf());
  EXPECT_FALSE(rig.itc->turningBtn->IsShownSelf());
  EXPECT_FALSE(rig.itc->turningLight->IsShownSelf());
  EXPECT_FALSE(rig.itc->turningOffText->IsShownSelf());
  EXPECT_EQ(rig.itc->sessionTextscreen->Text(), "KELDRIM\nITC");
  EXPECT_EQ(rig.itc->sessionTextscreen->GetColor(), Color::Blue());
  EXPECT_TRUE(rig.itc->versionText->IsShownSelf());
  EXPECT_TRUE(rig.itc->sessionBtns->IsShownSelf());
  // Blue stays from the last cycle start, which found the word of cycle 3 pending.
  EXPECT_EQ(rig.Lamps(), "KB...");
}

// The running time at the completion, written as minutes and half-to-even seconds.
struct RunningTimeCase {
  const char* name;
  int secondCycleDelay;  // -1: press during the first cycle
  double pressAfter;     // seconds after the counted cycle (or the power-on) started
  const char* record;
};

// Takes the folder and store path from DeviceControllerTest and the case from WithParamInterface,
// so one test body serves the whole table.
class RunningTimeTest : public DeviceControllerTest,
                        public ::testing::WithParamInterface<RunningTimeCase> {};

// Queues wordless cycles, waits for the moment the case counts from, steps on by pressAfter and
// powers off. The record shows the time up to the completion, not up to the press.
TEST_P(RunningTimeTest, PowerOffRecord) {
  const RunningTimeCase& c = GetParam();
  ReceiverRig rig(file);
  rig.SetSession("s");
  rig.random.QueueCycle(0, 0);
  // With -1 no second cycle is scripted, since the press comes during the first one.
  if (c.secondCycleDelay >= 0) rig.random.QueueCycle(c.secondCycleDelay, 0);
  rig.PowerOn();
  // The first cycle is not counted, so the origin moves to the start of the second, where
  // timeStarted turns true. For -1 it stays at the power-on.
  double origin = rig.Now();
  if (c.secondCycleDelay >= 0) {
    ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->timeStarted; }, 10));
    origin = rig.Now();
  }
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Now() >= origin + c.pressAfter - 1e-6; }, 200));
  rig.PowerOffAndWait();
  EXPECT_EQ(rig.itc->history.back(), std::string(c.record) + "\n***SYSTEM OFF***");
}

// Minutes are cut and seconds rounded separately, with no carry, hence 0 minutes and 60 seconds at
// 59.7 s. A press in the uncounted first cycle leaves the time at zero, even though the power-off
// wait still passes. For TwoMinutes, 118 s + 3 s + one frame make 121.02 s, so 2 minutes and 1
// second.
INSTANTIATE_TEST_SUITE_P(
    Times, RunningTimeTest,
    ::testing::Values(
        // 56.683 s + the 3 s power-off wait + one frame = 59.7 s: seconds round up to 60.
        RunningTimeCase{"SixtySecondsAtFiftyNinePointSeven", 80, 56.6833, "0 Minutes 60 Seconds"},
        RunningTimeCase{"SwitchedOffInFirstCycle", -1, 0.5, "0 Minutes 0 Seconds"},
        RunningTimeCase{"TwoMinutes", 99, 118.0, "2 Minutes 1 Seconds"}),
    [](const auto& param) { return std::string(param.param.name); });

// Follows a power-off through its stages: what the press changes at once, what the next frame
// changes, what the second step does 3 s after the press, and what the frame after that completes.
TEST_F(DeviceControllerTest, PowerOffDuringScanEmptiesDisplayAndWaitsForSecondStep) {
  ReceiverRig rig(file);
  rig.SetSession("s");
  rig.random.QueueCycle(0, 1, {20, 0, 0, 0, 0});  // "be" on the display
  // The 10 s scan outlasts the one second stepped below, so the press falls inside it.
  rig.random.QueueCycle(10, 0);
  rig.PowerOn();
  // Cycle 1 could satisfy isScan on its own; asking for timeStarted as well holds the wait until
  // cycle 2.
  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->isScan && rig.itc->timeStarted; }, 10));
  rig.Step(60);
  ASSERT_EQ(rig.itc->ITC1->Text(), "be");
  ASSERT_EQ(rig.itc->scanningText->Text(), "SCANNING...");

  // Captured from here, so the lines of the power-on and the cycles stay out of the exact
  // comparison at the end.
  LogCapture log;
  const double press = rig.Now();
  rig.PressPower();
  EXPECT_FALSE(rig.itc->isStarted);
  EXPECT_TRUE(rig.itc->turningOff);
  EXPECT_TRUE(rig.itc->yellowL->IsShownSelf()) << "power-off first step";
  EXPECT_FALSE(rig.itc->blackL->IsShownSelf());
  EXPECT_EQ(rig.itc->_as4->PlayCount(), 1);

  rig.Step();
  EXPECT_EQ(rig.itc->ITC1->Text(), "");
  EXPECT_EQ(rig.itc->ITC2->Text(), "");
  EXPECT_EQ(rig.itc->ITC3->Text(), "");
  EXPECT_EQ(rig.itc->scanningText->Text(), "");
  EXPECT_TRUE(rig.itc->redL->IsShownSelf());
  EXPECT_EQ(rig.Pairs(), "DDDD");
  EXPECT_FALSE(rig.itc->isScan);
  EXPECT_TRUE(rig.itc->turningOffText->IsShownSelf());
  EXPECT_TRUE(rig.itc->turningBtn->IsShownSelf());
  EXPECT_FALSE(rig.itc->offBtn->IsShownSelf());
  EXPECT_TRUE(rig.itc->setIsRunning) << "the stopped cycle never clears it";

  // Noted before the wait, to show that the second step adds no record and the frame after it adds
  // exactly one.
  std::size_t records = rig.itc->history.size();
  ASSERT_TRUE(rig.RunUntil([&] { return !rig.itc->setIsRunning; }, 4));
  const double secondStep = rig.Now();
  // The tolerance is one and a half frames, 0.025 s, because RunUntil can notice the change only
  // at a frame boundary.
  EXPECT_NEAR(secondStep - press, 3.0, 1.5 / 60);
  EXPECT_TRUE(rig.itc->turningOff) << "completion comes in the next frame step";
  EXPECT_EQ(rig.itc->history.size(), records);
  rig.Step();
  EXPECT_FALSE(rig.itc->turningOff);
  EXPECT_EQ(rig.itc->history.size(), records + 1);
  EXPECT_TRUE(rig.itc->blackL->IsShownSelf());
  EXPECT_FALSE(rig.itc->redL->IsShownSelf());
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Turning Off...", "OFF"}));
  // Both cycles took their seven queued draws, 14 values in total, even though cycle 2 was stopped
  // during its scan.
  EXPECT_EQ(rig.random.Pending(), 0u);
}

// Runs two full on and off rounds. The first is checked in detail, the second through the totals
// of sounds and plate animations.
TEST_F(DeviceControllerTest, PowerOnOpensThePlatesAndPowerOffClosesThem) {
  ReceiverRig rig(file);
  rig.SetSession("s");
  LogCapture log;
  // The press takes effect inside the click, so the checks down to the lamps see the state before
  // another frame is stepped.
  rig.PressPower();
  EXPECT_EQ(rig.itc->_as3->PlayCount(), 1);
  EXPECT_EQ(rig.itc->_as2->PlayCount(), 1);
  for (AnimationPlayer* p : {rig.itc->Iplate, rig.itc->Hplate, rig.itc->Splate})
    EXPECT_EQ(p->Played(), (std::vector<std::string>{"Open"})) << p->Name();
  EXPECT_FALSE(rig.itc->justStarted);
  EXPECT_EQ(rig.itc->sessionTextscreen->Text(), "");
  EXPECT_FALSE(rig.itc->sessionBtns->IsShownSelf());
  EXPECT_FALSE(rig.itc->versionText->IsShownSelf());
  EXPECT_TRUE(rig.itc->onText->IsShownSelf());
  EXPECT_TRUE(rig.itc->turningBtn->IsShownSelf());
  EXPECT_FALSE(rig.itc->startBtn->IsShownSelf());
  EXPECT_EQ(rig.Lamps(), "....Y");

  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->isStarted; }, 4));
  EXPECT_TRUE(rig.itc->onLight->IsShownSelf());
  EXPECT_TRUE(rig.itc->offBtn->IsShownSelf());
  EXPECT_FALSE(rig.itc->onText->IsShownSelf());
  // "..." is the first line a word cycle logs, so the first cycle has already begun when the wait
  // for isStarted returns.
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"Turning on", "ON", "..."}));
  rig.PowerOffAndWait();
  EXPECT_TRUE(rig.itc->justStarted);

  rig.PowerOn();
  rig.PowerOffAndWait();
  EXPECT_EQ(rig.itc->_as3->PlayCount(), 2);
  EXPECT_EQ(rig.itc->_as4->PlayCount(), 2);
  EXPECT_EQ(rig.itc->_as2->PlayCount(), 2);  // the plates' sound with each opening
  for (AnimationPlayer* p : {rig.itc->Iplate, rig.itc->Hplate, rig.itc->Splate})
    EXPECT_EQ(p->Played(), (std::vector<std::string>{"Open", "Close", "Open", "Close"}))
        << p->Name();
}

TEST_F(DeviceControllerTest, KnobsAreReadEveryFrame) {
  ReceiverRig rig(file);
  struct Case {
    float fill;
    int delayMax;
  };
  // Fills of 0.125 and 0.375 give 12.5 and 37.5, which round half to even, to 12 and 38. Both
  // fractions are exact in binary, so plain equality works for the float checks.
  for (Case c : {Case{0, 0}, Case{0.125f, 12}, Case{0.375f, 38}, Case{1, 100}}) {
    rig.itc->sensitivityFill->SetFill(c.fill);
    rig.itc->volumeFill->SetFill(c.fill / 2);
    rig.itc->echoFill->SetFill(1 - c.fill);
    rig.Step();
    EXPECT_EQ(rig.itc->sensitivity, c.fill * 100.0f);
    EXPECT_EQ(rig.itc->delayMax, c.delayMax) << c.fill;
    EXPECT_EQ(rig.itc->_as->Volume(), c.fill / 2);
    EXPECT_EQ(rig.itc->_am->GetFloat("WetMix"), 1 - c.fill);
  }
  // Written every frame: a value changed behind the receiver's back is put back.
  rig.itc->_as->SetVolume(0.9f);
  rig.itc->delayMax = 7;
  // The last case left the sensitivity fill at 1 and the volume fill at 0.5, so one step brings
  // back 100 and 0.5.
  rig.Step();
  EXPECT_EQ(rig.itc->_as->Volume(), 0.5f);
  EXPECT_EQ(rig.itc->delayMax, 100);
}

TEST_F(DeviceControllerTest, AdHooks) {
  struct Case {
    const char* name;
    RigOptions options;
    // The total for the whole launch, from scene start to the completed power-off, not a count per
    // ad call.
    std::size_t warnings;
  };
  const Case cases[] = {
      {"with service", {}, 0},
      {"no service on adObj", {.withAdService = false}, 1},
      // With ads off, adObj is never touched: a missing adObj goes unnoticed.
      {"ads off, no adObj", {.showAds = false, .wireAdObj = false}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Made before the rig so that warnings from the scene start count too, and read after the
    // inner block, when the rig is gone.
    LogCapture log;
    {
      // A store file named after the case keeps the history of one case out of the next.
      ReceiverRig rig(dir / (std::string(c.name) + ".sqlite"), c.options);
      rig.SetSession("s");
      rig.PowerOn();
      rig.PowerOffAndWait();
    }
    std::size_t warnings = 0;
    for (const LogEntry& e : log.Entries()) warnings += e.level == LogLevel::Warning;
    EXPECT_EQ(warnings, c.warnings);
  }
}

TEST_F(DeviceControllerTest, CycleBranchesWithoutPowerFlags) {
  // A cycle started from its handle while neither on nor turning off takes the late
  // path; while turning off it takes the turning-off exit.
  {
    ReceiverRig rig(file);
    rig.random.QueueCycle(0, 0);
    LogCapture log;
    // Starts the cycle without the power button, so isStarted and turningOff are both still false.
    rig.itc->StartSequence(rig.itc->GetWords());
    // One second is enough for a cycle with delay 0 to log its branch; the yellow lamp follows one
    // frame later.
    rig.Step(60);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"...", "Getting Words", "Started OFF"}));
    EXPECT_FALSE(rig.itc->yellowL->IsShownSelf());
    rig.Step();
    EXPECT_TRUE(rig.itc->yellowL->IsShownSelf());
    EXPECT_EQ(rig.Pairs(), "LLDD");
    ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->getITC; }, 2));
    EXPECT_FALSE(rig.itc->setIsRunning);
  }
  {
    ReceiverRig rig(dir / "b.sqlite");
    // Set by hand instead of by a press, so the completion can come only through the cycle's own
    // exit.
    rig.itc->turningOff = true;
    LogCapture log;
    rig.itc->StartSequence(rig.itc->GetWords());
    rig.Step(60);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"...", "Getting Words", "was True off"}));
    EXPECT_TRUE(rig.itc->turningOff) << "the completion waits for the exit";
    ASSERT_TRUE(rig.RunUntil([&] { return !rig.itc->turningOff; }, 2));
    // The counter starts with a second cycle, and none ran here, so the record reads zero.
    EXPECT_EQ(rig.itc->history.back(), "0 Minutes 0 Seconds\n***SYSTEM OFF***");
  }
}

}  // namespace
}  // namespace keldrim::test
