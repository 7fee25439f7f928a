// The history text, its store key across launches, and clearing.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/runtime/scene.h"
#include "tests/common/temp_dir.h"
#include "tests/core/receiver_rig.h"

namespace keldrim::test {
namespace {

// Runs the receiver against a store file in a temp directory and compares three things: the record
// list in memory, the text label, and what the store holds. Two rigs built one after the other on
// the same file stand for two launches, and the inner blocks end the first before the second
// starts. Records reach the list and the label as they happen, but the store is written only when
// a power-off completes or the history is cleared. That gap decides what a relaunch shows in each
// test.
class SessionLogTest : public ::testing::Test {
 protected:
  TempDir temp;
  std::filesystem::path dir = temp.Path();
  std::filesystem::path file = dir / "store.sqlite";

  // One on-period: power-on, one word ("be"), power-off. Returns the text saved.
  static std::string RunOnePeriod(ReceiverRig& rig) {
    // No scan delay, then outcome 1, which picks the first index: 20 is "be". By the time
    // timeStarted turns true this word is already shown and the next cycle has begun, so the
    // period holds a power-on, a word and a power-off record.
    rig.random.QueueCycle(0, 1, {20, 0, 0, 0, 0});
    rig.PowerOn();
    EXPECT_TRUE(rig.RunUntil([&] { return rig.itc->timeStarted; }, 5));
    rig.PowerOffAndWait();
    return rig.itc->historyText->Text();
  }
  // Every record gets a newline, the last one too, because the label is built that way. An empty
  // list gives an empty string.
  static std::string Joined(const std::vector<std::string>& records) {
    std::string s;
    for (const auto& r : records) s += r + "\n";
    return s;
  }
};

TEST_F(SessionLogTest, RelaunchRestoresTextAndAppendsAfterIt) {
  std::string saved;
  {
    ReceiverRig rig(file);
    rig.SetSession("first");
    saved = RunOnePeriod(rig);
    EXPECT_EQ(saved, Joined(rig.itc->history));
  }
  ReceiverRig rig(file);
  EXPECT_EQ(rig.itc->historyText->Text(), saved);
  EXPECT_TRUE(rig.itc->history.empty()) << "the list is never filled from the store";
  rig.SetSession("second");
  rig.PowerOn();
  // The list starts empty after a relaunch, so the label must be the old text plus the one new
  // power-on record. A label rebuilt from the list alone would lose the first launch.
  EXPECT_EQ(rig.itc->historyText->Text(), saved + Joined(rig.itc->history));
  EXPECT_EQ(rig.itc->history.size(), 1u);
}

TEST_F(SessionLogTest, EndingTheAppWhileOnOrTurningOffCompletesThePowerOff) {
  // Ended during a word's on-period, during the turning-off wait, or while off.
  enum class At { On, TurningOff, Off };
  for (At at : {At::On, At::TurningOff, At::Off}) {
    SCOPED_TRACE(static_cast<int>(at));
    // The three cases share one file name, so the store is removed to keep an earlier case's text
    // out of the next one.
    std::filesystem::remove(file);
    std::string shown;
    std::size_t records = 0;
    {
      ReceiverRig rig(file);
      rig.SetSession("a");
      rig.random.QueueCycle(0, 2, {0, 34, 0, 0, 0});  // "we"
      // The 60 s scan outlasts the test, so no second word can add a record and upset the counts
      // below.
      rig.random.QueueCycle(60, 1);
      rig.PowerOn();
      ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->timeStarted; }, 5));
      rig.Step(100);  // 1.67 s into the second cycle
      if (at == At::TurningOff) {
        rig.PressPower();
        // One second of the roughly three that a power-off takes, so the run ends while the wait
        // is still going on.
        rig.Step(60);
        ASSERT_TRUE(rig.itc->turningOff);
      }
      if (at == At::Off) rig.PowerOffAndWait();
      // Taken after the optional power-off, which in the Off case has already written once. The
      // checks below count only what EndRun adds.
      const int writes = rig.store->writes;
      records = rig.itc->history.size();
      rig.runtime->EndRun();
      rig.runtime->EndRun();  // once per run
      shown = rig.itc->historyText->Text();
      if (at == At::Off) {
        EXPECT_EQ(rig.store->writes, writes) << "nothing changes for a quit while off";
        EXPECT_EQ(rig.itc->history.size(), records);
        // Skips the relaunch check too, which runs only for the two cases that EndRun had to
        // complete.
        continue;
      }
      EXPECT_EQ(rig.store->writes, writes + 1);
      // Exactly one more record although EndRun was called twice: a second completion would add
      // another off record and another write. The 100 frames since timeStarted are 1.67 s and read
      // as 2 seconds; with the 60 of the turning-off case it is 2.67 s, read as 3.
      ASSERT_EQ(rig.itc->history.size(), records + 1);
      // The running time counted up to the last frame step, as the frame step writes it.
      EXPECT_EQ(rig.itc->history.back(), at == At::On ? "0 Minutes 2 Seconds\n***SYSTEM OFF***"
                                                      : "0 Minutes 3 Seconds\n***SYSTEM OFF***");
      EXPECT_FALSE(rig.itc->isStarted);
      EXPECT_FALSE(rig.itc->turningOff);
      EXPECT_TRUE(rig.itc->startBtn->IsShownSelf());
    }
    ReceiverRig rig(file);
    EXPECT_EQ(rig.itc->historyText->Text(), shown);
    // A word record ends in a colon, a space, the word and a newline, so this finds the record for
    // "we" and not a chance match inside other text.
    EXPECT_NE(shown.find(": we\n"), std::string::npos);
  }
}

TEST_F(SessionLogTest, KilledWhileOnKeepsLastCompletedText) {
  std::string saved;
  {
    ReceiverRig rig(file);
    rig.SetSession("a");
    saved = RunOnePeriod(rig);
    rig.random.QueueCycle(0, 1, {20, 0, 0, 0, 0});
    rig.PowerOn();
    ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->timeStarted; }, 5));
    // Shows that the label did move on in the second period, so the match after the relaunch means
    // those records were dropped, not that they were never made.
    EXPECT_NE(rig.itc->historyText->Text(), saved);
  }  // gone without ending the run, as when the process is killed
  ReceiverRig rig(file);
  EXPECT_EQ(rig.itc->historyText->Text(), saved);
}

TEST_F(SessionLogTest, AConfirmedClearIsSavedAndHoldsAcrossARelaunch) {
  {
    ReceiverRig rig(file);
    rig.SetSession("a");
    RunOnePeriod(rig);
    rig.itc->ClickedClear();
    EXPECT_TRUE(rig.itc->clearUp);
    EXPECT_TRUE(rig.itc->clearMenu->IsShownSelf());
    // Empties the label and the list, closes the panel and writes the store at once, without
    // waiting for a power-off.
    rig.itc->ClearHistory();
    EXPECT_EQ(rig.itc->historyText->Text(), "");
    EXPECT_TRUE(rig.itc->history.empty());
    EXPECT_FALSE(rig.itc->clearUp);
    EXPECT_FALSE(rig.itc->clearMenu->IsShownSelf());
    EXPECT_EQ(rig.store->writes, 2) << "the power-off, then the clear";
  }
  ReceiverRig rig(file);
  EXPECT_EQ(rig.itc->historyText->Text(), "");
}

TEST_F(SessionLogTest, ClearWhileOnSavesOnlyLaterRecords) {
  ReceiverRig rig(file);
  rig.SetSession("a");
  // The first cycle shows no word, so at the clear the list holds only the power-on record. The
  // second cycle's "we" is then the first record after it.
  rig.random.QueueCycle(0, 0);
  rig.random.QueueCycle(0, 2, {0, 34, 0, 0, 0});  // "we"
  rig.PowerOn();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->timeStarted; }, 5));
  rig.itc->ClearHistory();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->history.size() == 1; }, 5));
  rig.PowerOffAndWait();
  ASSERT_EQ(rig.itc->history.size(), 2u);
  // The power-on record must be gone from label and store alike. What remains is the word record,
  // then history[1], the power-off record.
  const std::string expected = "03/07/2024 2:05:09 PM: we\n" + rig.itc->history[1] + "\n";
  EXPECT_EQ(rig.itc->historyText->Text(), expected);
  EXPECT_EQ(rig.store->GetString("All_History", "?"), expected);
  // Power-on, word and power-off make three, though the list holds two.
  EXPECT_EQ(rig.itc->historyCount, 3) << "clearing does not reset the count";
}

TEST_F(SessionLogTest, ClearPanelToggles) {
  ReceiverRig rig(file);
  rig.itc->historyText->SetText("kept\n");
  rig.itc->ClickedClear();
  rig.itc->ClickedClear();
  EXPECT_FALSE(rig.itc->clearUp);
  EXPECT_FALSE(rig.itc->clearMenu->IsShownSelf());
  EXPECT_EQ(rig.itc->historyText->Text(), "kept\n");
  // Must leave clearUp false, not flip it; otherwise the next click would close a panel that is
  // not open.
  rig.itc->ClearHistory();  // from a closed panel
  rig.itc->ClickedClear();
  EXPECT_TRUE(rig.itc->clearUp);
  EXPECT_TRUE(rig.itc->clearMenu->IsShownSelf());
}

TEST_F(SessionLogTest, MissingKeyLoadsEmptyAndLoadReplacesLabel) {
  ReceiverRig rig(file);
  EXPECT_EQ(rig.itc->historyText->Text(), "");
  rig.itc->historyText->SetText("stale");
  // Loading overwrites the label even when the key is missing, so "stale" gives way to an empty
  // text and nothing is appended.
  rig.itc->LoadSession();
  EXPECT_EQ(rig.itc->historyText->Text(), "");
  rig.store->SetString("All_History", "line one\nline two\n");
  rig.itc->LoadSession();
  EXPECT_EQ(rig.itc->historyText->Text(), "line one\nline two\n");
}

}  // namespace
}  // namespace keldrim::test
