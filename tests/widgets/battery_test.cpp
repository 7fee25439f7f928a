#include "widgets/battery.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "platform/elements/label.h"
#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

using S = BatteryStatus;

class BatteryTest : public ::testing::Test {
 protected:
  BatteryTest() : rig(WithBattery()) {}
  Services WithBattery() {
    Services s;
    s.battery = &battery;
    return s;
  }
  // Builds the gauge with every element shown and runs `frames` frame steps.
  void Build(int frames = 1) {
    rig.Load([this](Scene& s) {
      Element& e = s.Root().AddChild<Element>("battery");
      gauge = &e.AddComponent<Battery>();
      gauge->bText = &e.AddChild<Label>("bText");
      for (Element* Battery::*f : kElements) gauge->*f = &e.AddChild<Element>("x");
    });
    rig.driver.Step(frames - 1);
  }
  // Which of the five level elements are shown, as "FYORL" with '-' for hidden.
  std::string Levels() const {
    std::string out;
    const char* letters = "FYORL";
    for (int i = 0; i < 5; ++i) out += (gauge->*kElements[i])->IsShownSelf() ? letters[i] : '-';
    return out;
  }
  std::string Marks() const {
    std::string out;
    out += gauge->bCharging->IsShownSelf() ? 'C' : '-';
    out += gauge->bNotCharging->IsShownSelf() ? 'N' : '-';
    out += gauge->bUnknown->IsShownSelf() ? 'U' : '-';
    return out;
  }

  static constexpr Element* Battery::*kElements[] = {
      &Battery::bFULL,   &Battery::bYellow,   &Battery::bOrange,  &Battery::bRed,
      &Battery::bRedLOW, &Battery::bCharging, &Battery::bUnknown, &Battery::bNotCharging};
  FixedBattery battery{1, S::Discharging};
  Rig rig;
  Battery* gauge = nullptr;
};

TEST_F(BatteryTest, LevelBandsAndLabel) {
  struct Case {
    float level;
    const char* levels;
    const char* text;
  };
  const Case cases[] = {
      {1.0f, "F----", "100%"},
      {0.8f, "F----", "80%"},
      {0.75f, "FY---", "75%"},  // both ends of every band are inclusive
      {0.6f, "-Y---", "60%"},
      {0.57f, "-Y---", "57%"},  // not rounded, no trailing zeros
      {0.575f, "-Y---", "57.5%"},
      {0.5f, "-YO--", "50%"},
      {0.25f, "--OR-", "25%"},
      {0.1f, "---R-", "10%"},  // the float 0.1 lies above the double 0.1
      {0.09f, "----L", "9%"},
      {0.0f, "----L", "0%"},
      // Mended: a level that cannot be read shows no figure instead of "-100%" or "NaN%".
      {-1.0f, "-----", "--%"},
      {std::numeric_limits<float>::quiet_NaN(), "-----", "--%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    battery.Set(c.level, S::Discharging);
    Build();
    EXPECT_EQ(Levels(), c.levels);
    EXPECT_EQ(gauge->bText->Text(), c.text);
    EXPECT_EQ(Marks(), "---");
  }
}

TEST_F(BatteryTest, PercentUsesTheCulturesDecimalSeparator) {
  rig.runtime.Svc().culture.decimalSeparator = ",";
  battery.Set(0.575f, S::Full);
  Build();
  EXPECT_EQ(gauge->bText->Text(), "57,5%");
  EXPECT_FLOAT_EQ(gauge->bLevel, 57.5f);
}

TEST_F(BatteryTest, SteadyStatusesFromTheSecondFrame) {
  struct Case {
    S status;
    float level;
    const char* levels;
    const char* marks;
  };
  const Case cases[] = {
      {S::Charging, 0.8f, "-----", "C--"},    {S::Charging, 0.3f, "-----", "C--"},
      {S::NotCharging, 0.8f, "F----", "-N-"}, {S::NotCharging, 0.6f, "-----", "-N-"},
      {S::Unknown, 0.8f, "F----", "--U"},     {S::Unknown, 0.6f, "-----", "--U"},
      {S::Discharging, 0.3f, "--O--", "---"}, {S::Full, 0.6f, "-Y---", "---"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.status));
    battery.Set(c.level, c.status);
    Build(2);
    EXPECT_EQ(Levels(), c.levels);
    EXPECT_EQ(Marks(), c.marks);
  }
}

TEST_F(BatteryTest, LevelBandsFollowTheStatusOfThePreviousFrame) {
  battery.Set(0.6f, S::Discharging);
  Build();
  ASSERT_EQ(Levels(), "-Y---");
  battery.SetStatus(S::Charging);
  rig.driver.Step();
  EXPECT_EQ(Marks(), "C--");
  EXPECT_EQ(Levels(), "-Y---");  // still the discharging frame's flags
  EXPECT_TRUE(gauge->isCharging);
  rig.driver.Step();
  EXPECT_EQ(Levels(), "-----");

  // In the first frame every flag is still false, whatever the status.
  battery.Set(0.6f, S::Unknown);
  Build();
  EXPECT_EQ(Levels(), "-Y---");
  EXPECT_EQ(Marks(), "--U");
}

// A battery whose status moves on at every reading, as one that changes within a frame
// step would between two readings.
class ChangingBattery final : public BatteryInfo {
 public:
  float Level() override {
    ++levelReads;
    return 0.6f;
  }
  BatteryStatus Status() override {
    ++statusReads;
    return statusReads % 2 == 1 ? S::Charging : S::Discharging;
  }
  int levelReads = 0;
  int statusReads = 0;
};

TEST_F(BatteryTest, OneReadingPerFrameSetsTheMarkAndTheFlagAlike) {
  ChangingBattery changing;
  rig.runtime.Svc().battery = &changing;
  Build();
  for (int frame = 1; frame <= 4; ++frame) {
    SCOPED_TRACE(frame);
    EXPECT_EQ(changing.statusReads, frame);
    EXPECT_EQ(changing.levelReads, frame);
    EXPECT_EQ(gauge->bCharging->IsShownSelf(), gauge->isCharging);
    EXPECT_EQ(gauge->isCharging, frame % 2 == 1);
    EXPECT_FALSE(gauge->bUnknown->IsShownSelf());
    EXPECT_FALSE(gauge->bNotCharging->IsShownSelf());
    rig.driver.Step();
  }
}

// The figure is formatted only when it changes; what it shows must follow every change all
// the same, from frame to frame on one gauge.
TEST_F(BatteryTest, LabelFollowsLevelCultureAndOverwritesFrameByFrame) {
  battery.SetLevel(0.575f);
  Build();
  EXPECT_EQ(gauge->bText->Text(), "57.5%");
  Culture comma;
  comma.decimalSeparator = ",";
  rig.runtime.Svc().culture = comma;
  rig.driver.Step();
  EXPECT_EQ(gauge->bText->Text(), "57,5%");
  gauge->bText->SetText("x");
  rig.driver.Step();
  EXPECT_EQ(gauge->bText->Text(), "57,5%");
  battery.SetLevel(-1);
  rig.driver.Step();
  EXPECT_EQ(gauge->bText->Text(), "--%");
  battery.SetLevel(0.575f);
  rig.driver.Step();
  EXPECT_EQ(gauge->bText->Text(), "57,5%");
  battery.SetLevel(0.6f);
  rig.driver.Step();
  EXPECT_EQ(gauge->bText->Text(), "60%");
}

}  // namespace
}  // namespace keldrim::test
