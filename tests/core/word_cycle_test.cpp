// The word cycle: draws, outcomes, the display and the lamp and pair steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/scene.h"
#include "platform/services/log.h"
#include "tests/common/temp_dir.h"
#include "tests/core/receiver_rig.h"

namespace keldrim::test {
namespace {

// Scripts the random draws with QueueCycle and steps frames until the receiver reaches a wanted
// state, then compares words, records, requests and lamps. A cycle draws a scan delay, an outcome
// and five word indices, in that order, and scripted values are handed out in the same order.
// Outcomes 1 to 5 show the candidate in that place, while 0 and 6 to 9 show nothing. Tests wait on
// flags such as gotWord, getITC and timeStarted, which mark different points of a cycle.
class WordCycleTest : public ::testing::Test {
 protected:
  TempDir temp;
  std::filesystem::path dir = temp.Path();
  std::filesystem::path file = dir / "store.sqlite";
};

TEST_F(WordCycleTest, DrawsInOrderWithDelayBoundFromSensitivity) {
  struct Case {
    float fill;
    int delayMax;
  };
  // The bound is the fill times 100, with halves rounded to the even number: 12.5 becomes 12, but
  // 37.5 becomes 38. Adding a half and truncating would give 13 for the first.
  for (Case c : {Case{0, 0}, Case{0.125f, 12}, Case{0.375f, 38}, Case{1, 100}}) {
    SCOPED_TRACE(c.fill);
    ReceiverRig rig(dir / ("s" + std::to_string(c.delayMax) + ".sqlite"));
    rig.itc->sensitivityFill->SetFill(c.fill);
    rig.SetSession("s");
    // The bound is exclusive, so the largest delay is one below it; with a bound of 0 the draw
    // gives 0. Index 1443 is likewise the last of 1444 words, and 23 appears twice because
    // candidates may repeat.
    rig.random.QueueCycle(c.delayMax > 0 ? c.delayMax - 1 : 0, 3, {0, 1443, 23, 23, 1000});
    rig.PowerOn();
    // Seven calls make one full draw step: the delay, the outcome and five words.
    ASSERT_TRUE(rig.RunUntil([&] { return rig.random.calls.size() == 7; }, 2));
    const std::vector<std::pair<int, int>> expected = {
        {0, c.delayMax}, {0, 10}, {0, 1444}, {0, 1444}, {0, 1444}, {0, 1444}, {0, 1444}};
    EXPECT_EQ(rig.random.calls, expected);
    EXPECT_EQ(rig.itc->ITCdelay, c.delayMax > 0 ? c.delayMax - 1 : 0);
    EXPECT_EQ(rig.itc->i1, 3);
    EXPECT_EQ(rig.itc->w1, "the");
    EXPECT_EQ(rig.itc->w2, "sound");
    EXPECT_EQ(rig.itc->w3, "have");
    EXPECT_EQ(rig.itc->w4, "have");
    EXPECT_EQ(rig.itc->w5, "bad");
  }
}

TEST_F(WordCycleTest, NoWordOutcomesLeaveDisplayAndHistory) {
  ReceiverRig rig(file);
  rig.SetSession("s");
  // Outcome 4 picks the fourth index, 8, which puts "you" on the display for the later cycles to
  // leave alone.
  rig.random.QueueCycle(0, 4, {0, 0, 0, 8, 0});  // "you"
  for (int outcome : {0, 6, 7, 8, 9}) rig.random.QueueCycle(0, outcome, {1, 2, 3, 4, 5});
  rig.PowerOn();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->gotWord; }, 5));
  const std::size_t records = rig.itc->history.size();
  const std::size_t requests = rig.web.urls.size();
  // The script runs out as soon as the last cycle has drawn, before its outcome is handled. getITC
  // then marks the stretch between that outcome and the next cycle start, so the final lamps can
  // be read.
  ASSERT_TRUE(rig.RunUntil([&] { return rig.random.Pending() == 0 && rig.itc->getITC; }, 30));
  EXPECT_EQ(rig.itc->ITC1->Text(), "you");
  EXPECT_EQ(rig.itc->ITC2->Text(), "");
  EXPECT_EQ(rig.itc->currentWord, "you");
  EXPECT_FALSE(rig.itc->gotWord) << "cleared by the cycle start, not set again";
  EXPECT_EQ(rig.itc->history.size(), records);
  EXPECT_EQ(rig.web.urls.size(), requests);
  EXPECT_EQ(rig.Pairs(), "LDLD");
  EXPECT_EQ(rig.Lamps(), "....Y");
}

TEST_F(WordCycleTest, DisplayShiftsOverFourWords) {
  ReceiverRig rig(file);
  rig.SetSession("s");
  const std::vector<std::pair<int, int>> shown = {{1, 1}, {2, 2}, {5, 3}, {3, 4}};
  for (auto [outcome, index] : shown) {
    std::vector<int> words(5, 0);
    // Outcomes count from 1 and the vector from 0. The other places hold index 0, "the", so
    // picking the wrong candidate would show on the display.
    words[outcome - 1] = index;  // "of", "to", "and", "a"
    rig.random.QueueCycle(1, outcome, words);
  }
  rig.PowerOn();
  const std::vector<std::vector<std::string>> display = {
      {"of", "", ""}, {"to", "of", ""}, {"and", "to", "of"}, {"a", "and", "to"}};
  for (std::size_t i = 0; i < display.size(); ++i) {
    // One power-on record comes before the words, so word i is on the list once the size is i + 2:
    // two records for "of", five for "a".
    ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->history.size() == i + 2; }, 5));
    EXPECT_EQ(rig.itc->ITC1->Text(), display[i][0]);
    EXPECT_EQ(rig.itc->ITC2->Text(), display[i][1]);
    EXPECT_EQ(rig.itc->ITC3->Text(), display[i][2]);
    EXPECT_EQ(rig.itc->currentWord, display[i][0]);
    // The same time on each word although the cycles are seconds apart: the rig's wall clock
    // stands still while frame time runs.
    EXPECT_EQ(rig.itc->history.back(), "03/07/2024 2:05:09 PM: " + display[i][0]);
  }
  // None of the four requests was answered, so the cycle does not wait for speech.
  EXPECT_EQ(rig.web.urls.size(), 4u);
}

TEST_F(WordCycleTest, LampAndPairStepsOverTwoCycles) {
  ReceiverRig rig(file);
  rig.SetSession("s");
  rig.random.QueueCycle(3, 2, {0, 20, 0, 0, 0});
  rig.random.QueueCycle(0, 0);
  ASSERT_EQ(rig.Lamps() + " " + rig.Pairs(), "K.... DDDD");
  const double press = rig.Now();
  rig.PressPower();
  // The press itself changes the lamps, with no frame step in between.
  EXPECT_EQ(rig.Lamps() + " " + rig.Pairs(), "....Y DDDD");
  const std::vector<std::string> trace = rig.Trace(10.1, press);
  // Times count from the press, and a line appears only when something changes. A letter is a lamp
  // that is on and a dot one that is off, so .BR.. is blue with red. The 3 s scan drawn at 4.00
  // puts the after-scan step at 7.00 and the last step at 8.00, while the blink runs on its own
  // clock a frame behind.
  const std::vector<std::string> expected = {
      "t=3.00 K.... DDDD",   // power-on second step
      "t=4.00 ..R.. LDDD",   // draw step, 3 s scan
      "t=5.02 K.... LDDD",   // blink, black phase (1 s after the indicator started)
      "t=6.02 ..R.. LDDD",   // red phase
      "t=7.00 ....Y LLDD",   // after-scan step
      "t=7.02 ..R.Y LLDD",   // the blink's test finds the scan over: red stays on
      "t=8.00 .BR.. LLLL",   // last step and a word outcome
      "t=8.02 KB... DDDD",   // cycle start: the word was pending, so blue
      "t=9.02 .BR.. LDDD",   // draw step, no scan delay
      "t=9.03 .B..Y LLDD",   // after-scan step in the next frame
      "t=10.03 .B..Y LDLD",  // last step (green on, then off again) and no word
      "t=10.05 K.... DDDD",  // cycle start with no word pending: blue off
  };
  EXPECT_EQ(trace, expected);
}

TEST_F(WordCycleTest, ScrollBarResetAndRepeatedCandidates) {
  ReceiverRig rig(file);
  rig.SetSession("s");
  rig.random.QueueCycle(0, 5, {83, 83, 83, 83, 83});  // "no" five times
  rig.PowerOn();
  EXPECT_EQ(rig.itc->scrollBar->Value(), 0);
  // Moved by hand during the first cycle so that the reset at the next cycle start can be seen.
  rig.itc->scrollBar->SetValue(0.7f);
  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->timeStarted; }, 5));
  EXPECT_EQ(rig.itc->scrollBar->Value(), 0) << "reset by every cycle start";
  EXPECT_EQ(rig.itc->ITC1->Text(), "no");
  EXPECT_EQ(rig.itc->w1, rig.itc->w5);
}

TEST_F(WordCycleTest, ShortSceneWordListDoesNotCrash) {
  ReceiverRig rig(file);
  rig.itc->words1 = {"alpha", "beta"};
  rig.SetSession("s");
  // With two words in the list, index 1 is the last valid one and gives "beta". Index 900 lies
  // past the end and gives an empty candidate instead of reading beyond the list.
  rig.random.QueueCycle(0, 2, {0, 1, 900, 0, 0});
  rig.PowerOn();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->gotWord; }, 5));
  EXPECT_EQ(rig.itc->ITC1->Text(), "beta");
  EXPECT_EQ(rig.itc->w3, "");
}

}  // namespace
}  // namespace keldrim::test
