#include "widgets/top_screen_live.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/elements/label.h"
#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

class TopScreenLiveTest : public ::testing::Test {
 protected:
  TopScreenLiveTest() {
    rig.Load([this](Scene& s) {
      panel = &s.Root().AddChild<Element>("panel");
      track = &panel->AddChild<Element>("track");
      track->SetRect(100, 50, 240, 10);
      blip = &panel->AddChild<Element>("blip");
      blip->SetRect(100, 48, 40, 14);
      time = &panel->AddChild<Label>("time");
      s.Root().AddChild<Element>("driver").AddComponent<TopScreenLive>(
          [this] { return on; }, [this] { return scanning; }, *panel, *track, *blip, *time);
    });
  }
  bool on = false, scanning = false;
  Rig rig;
  Element *panel = nullptr, *track = nullptr, *blip = nullptr;
  Label* time = nullptr;
};

// The on-time counts game seconds from the frame the receiver is on, and from zero again
// after each power-off.
TEST_F(TopScreenLiveTest, TheOnTimeCountsFromEachPowerOn) {
  EXPECT_FALSE(panel->IsShownSelf());
  on = true;
  rig.driver.Step();
  EXPECT_TRUE(panel->IsShownSelf());
  EXPECT_EQ(time->Text(), "00:00:00");
  FrameDriver seconds(rig.runtime, 0.5);
  seconds.Step(2 * 3661);
  EXPECT_EQ(time->Text(), "01:01:01");

  on = false;
  rig.driver.Step();
  EXPECT_FALSE(panel->IsShownSelf());
  on = true;
  seconds.Step(3);
  EXPECT_EQ(time->Text(), "00:00:01");
}

// While scanning, the blip steps through the track's twelve cells there and back, within
// the track; otherwise it is hidden.
TEST_F(TopScreenLiveTest, TheBlipSweepsInCellsWhileScanning) {
  on = true;
  rig.driver.Step();
  EXPECT_FALSE(blip->IsShownSelf());
  scanning = true;
  std::set<float> places;
  for (int frame = 0; frame < 120; ++frame) {  // one sweep there and back
    rig.driver.Step();
    places.insert(blip->Rect().x);
    EXPECT_FLOAT_EQ(blip->Rect().y, 48);
  }
  EXPECT_TRUE(blip->IsShownSelf());
  EXPECT_EQ(places.size(), 13u);
  EXPECT_FLOAT_EQ(*places.begin(), 100);
  EXPECT_FLOAT_EQ(*places.rbegin(), 300);  // the track's end, less the blip
  scanning = false;
  rig.driver.Step();
  EXPECT_FALSE(blip->IsShownSelf());
}

}  // namespace
}  // namespace keldrim::test
