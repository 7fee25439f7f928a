// The scan lamps: the blink, the blue phase for a pending word, and scans cut short.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/runtime/scene.h"
#include "tests/common/temp_dir.h"
#include "tests/core/receiver_rig.h"

namespace keldrim::test {
namespace {

class ScanIndicatorTest : public ::testing::Test {
 protected:
  TempDir temp;
  std::filesystem::path dir = temp.Path();
  std::filesystem::path file = dir / "store.sqlite";
};

TEST_F(ScanIndicatorTest, NoDelayChangesNoLamp) {
  ReceiverRig rig(file);
  rig.SetSession("s");
  rig.random.QueueCycle(0, 0);
  const double press = rig.Now();
  rig.PressPower();
  const std::vector<std::string> expected = {
      "t=3.00 K.... DDDD",  // power-on second step
      "t=4.00 ..R.. LDDD",  // draw step
      "t=4.02 ....Y LLDD",  // after-scan step, the frame the indicator started in
      "t=5.02 ....Y LDLD",  // last step; the indicator finds the scan over and blinks nothing
      "t=5.03 K.... DDDD",  // next cycle start
  };
  EXPECT_EQ(rig.Trace(5.5, press), expected);
}

TEST_F(ScanIndicatorTest, TenSecondScanBlinksAndEndsOnRed) {
  ReceiverRig rig(file);
  rig.SetSession("s");
  rig.random.QueueCycle(10, 0);
  rig.random.QueueCycle(50, 0);
  const double press = rig.Now();
  rig.PressPower();
  const std::vector<std::string> expected = {
      "t=3.00 K.... DDDD",   //
      "t=4.00 ..R.. LDDD",   // scan begins; nothing for a second
      "t=5.02 K.... LDDD",   // black
      "t=6.02 ..R.. LDDD",   // red
      "t=7.02 K.... LDDD",   //
      "t=8.02 ..R.. LDDD",   //
      "t=9.02 K.... LDDD",   //
      "t=10.02 ..R.. LDDD",  //
      "t=11.02 K.... LDDD",  //
      "t=12.02 ..R.. LDDD",  //
      "t=13.02 K.... LDDD",  //
      "t=14.00 K...Y LLDD",  // after-scan step
      "t=14.02 ..R.. LLDD",  // the blink runs on: red phase
      "t=15.00 ..R.Y LDLD",  // last step, no word
      "t=15.02 ..R.. DDDD",  // cycle start, then the blink's test: ends on red
  };
  EXPECT_EQ(rig.Trace(15.5, press), expected);
  // The next scan: its blink starts a second after the indicator does.
  EXPECT_EQ(rig.Trace(2, press),
            (std::vector<std::string>{"t=16.02 ..R.. LDDD", "t=17.03 K.... LDDD"}));
}

TEST_F(ScanIndicatorTest, PendingWordGivesTwoSecondBluePhase) {
  ReceiverRig rig(file);
  rig.SetSession("s");
  rig.random.QueueCycle(0, 1, {20, 0, 0, 0, 0});
  rig.PowerOn();
  // Switched off between the word outcome and the next cycle start: the word stays pending.
  ASSERT_TRUE(rig.RunUntil([&] { return rig.itc->getITC; }, 5));
  rig.PressPower();
  rig.Step();
  EXPECT_FALSE(rig.itc->turningOff) << "no cycle in progress: completion in the next frame";
  EXPECT_TRUE(rig.itc->gotWord);
  rig.Step(4 * 60);
  ASSERT_EQ(rig.Lamps() + " " + rig.Pairs(), "KB... DDDD");

  rig.random.QueueCycle(5, 0);
  const double press = rig.Now();
  rig.PressPower();
  const std::vector<std::string> expected = {
      "t=3.00 KB... DDDD",   //
      "t=4.00 .BR.. LDDD",   // draw step
      "t=4.02 .B... LDDD",   // blue phase: black and red off
      "t=6.02 K.... LDDD",   // blue off, black on, blink
      "t=7.02 ..R.. LDDD",   //
      "t=8.02 K.... LDDD",   //
      "t=9.00 K...Y LLDD",   // after-scan step
      "t=9.02 ..R.. LLDD",   //
      "t=10.00 ..R.Y LDLD",  // last step, no word
      "t=10.02 ..R.. DDDD",  // cycle start shows blue (word pending), the blink's test hides it
  };
  EXPECT_EQ(rig.Trace(10.5, press), expected);
  EXPECT_FALSE(rig.itc->gotWord);
}

TEST_F(ScanIndicatorTest, PowerOffDuringScanEndsOnRedThenCompletionShowsBlack) {
  ReceiverRig rig(file);
  rig.SetSession("s");
  rig.random.QueueCycle(10, 0);
  const double on = rig.Now();
  rig.PressPower();
  ASSERT_TRUE(rig.RunUntil([&] { return rig.Now() >= on + 6.5 - 1e-6; }, 10));
  ASSERT_EQ(rig.Lamps(), "..R..");
  const double press = rig.Now();
  rig.PressPower();
  // The blink's test at 0.52 finds the scan over and leaves red on: no change there.
  const std::vector<std::string> expected = {
      "t=0.02 ..R.Y DDDD",  // turning-off frame step
      "t=3.00 K.R.. DDDD",  // power-off second step
      "t=3.02 K.... DDDD",  // completion: black on, red off
  };
  EXPECT_EQ(rig.Trace(6, press), expected);
  EXPECT_FALSE(rig.itc->turningOff);
}

}  // namespace
}  // namespace keldrim::test
