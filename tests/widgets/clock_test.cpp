/*
 * Checks the date and time texts of a clock widget against a scripted clock and a replaceable
 * culture. On each frame step the widget reads the clock once for the date label and then once for
 * the time label, so the script decides what each label sees. A test fills the list of times
 * before it builds the scene or steps a frame, because those reads consume it.
 */
#include "widgets/clock.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/elements/label.h"
#include "tests/platform/runtime_rig.h"

namespace keldrim::test {
namespace {

// Gives the listed times one per read, then keeps the last.
class SteppingClock final : public WallClock {
 public:
  LocalDateTime Now() override {
    // The list must hold at least one time, since `front()` on an empty deque is undefined.
    LocalDateTime t = times.front();
    if (times.size() > 1) times.pop_front();
    return t;
  }
  std::deque<LocalDateTime> times;
};

class ClockTest : public ::testing::Test {
 protected:
  ClockTest() : rig(WithClock()) {}
  Services WithClock() {
    Services s;
    s.clock = &clock;
    return s;
  }
  void Build() {
    rig.Load([this](Scene& s) {
      Element& e = s.Root().AddChild<Element>("clock");
      display = &e.AddComponent<Clock>();
      display->dateText = &e.AddChild<Label>("dateText");
      display->timeText = &e.AddChild<Label>("timeText");
    });
  }
  // Declared before `rig`, because the services given to the rig hold this clock's address: it is
  // constructed first and destroyed last.
  SteppingClock clock;
  Rig rig;
  Clock* display = nullptr;
};

TEST_F(ClockTest, DateAndTimeInTheCulture) {
  Culture german;
  german.name = "de_DE";
  german.dateSeparator = ".";
  german.amDesignator = "vorm.";
  german.pmDesignator = "nachm.";
  struct Case {
    LocalDateTime at;
    Culture culture;
    const char* date;
    const char* time;
  };
  // Hours have no leading zero and both midnight and noon read 12; minutes keep two digits and
  // seconds are dropped. The culture changes the separator and the designators but not the order,
  // so 5 March stays month first as 03.05.2024.
  const Case cases[] = {
      {{2024, 3, 5, 14, 7, 59}, {}, "03/05/2024", "2:07 PM"},
      {{2024, 3, 5, 12, 0, 0}, {}, "03/05/2024", "12:00 PM"},
      {{2024, 3, 5, 0, 0, 0}, {}, "03/05/2024", "12:00 AM"},
      {{2024, 3, 5, 0, 5, 0}, {}, "03/05/2024", "12:05 AM"},
      {{2024, 3, 5, 9, 30, 0}, {}, "03/05/2024", "9:30 AM"},
      {{2024, 11, 25, 23, 59, 0}, {}, "11/25/2024", "11:59 PM"},
      {{2024, 3, 5, 14, 7, 0}, german, "03.05.2024", "2:07 nachm."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.time);
    clock.times = {c.at};
    rig.runtime.Svc().culture = c.culture;
    Build();
    EXPECT_EQ(display->dateText->Text(), c.date);
    EXPECT_EQ(display->timeText->Text(), c.time);
  }
}

TEST_F(ClockTest, EachLabelReadsTheClockItselfSoMidnightCanStraddleThem) {
  // The date read takes the first time and the time read the second, so the old day stands beside
  // the new midnight for one frame. After that both reads get the remaining entry.
  clock.times = {{2024, 12, 31, 23, 59, 59}, {2025, 1, 1, 0, 0, 0}};
  Build();
  EXPECT_EQ(display->dateText->Text(), "12/31/2024");
  EXPECT_EQ(display->timeText->Text(), "12:00 AM");
  rig.driver.Step();
  EXPECT_EQ(display->dateText->Text(), "01/01/2025");
  EXPECT_EQ(display->timeText->Text(), "12:00 AM");
}

TEST_F(ClockTest, FollowsTheMinuteTheDayAndTheCultureAndRestoresAnOverwrittenLabel) {
  clock.times = {{2024, 3, 5, 14, 7, 0}};
  Build();
  EXPECT_EQ(display->timeText->Text(), "2:07 PM");
  // Still the same minute: 59 seconds must not round up to 2:08.
  clock.times = {{2024, 3, 5, 14, 7, 59}};
  rig.driver.Step();
  EXPECT_EQ(display->timeText->Text(), "2:07 PM");
  clock.times = {{2024, 3, 5, 14, 8, 0}};
  rig.driver.Step();
  EXPECT_EQ(display->timeText->Text(), "2:08 PM");
  Culture dotted;
  dotted.dateSeparator = ".";
  dotted.pmDesignator = "nachm.";
  // Only the culture changes here, so a label refreshed just when the minute or the day moves
  // would keep its old text.
  rig.runtime.Svc().culture = dotted;
  rig.driver.Step();
  EXPECT_EQ(display->dateText->Text(), "03.05.2024");
  EXPECT_EQ(display->timeText->Text(), "2:08 nachm.");
  display->dateText->SetText("x");
  display->timeText->SetText("y");
  rig.driver.Step();
  EXPECT_EQ(display->dateText->Text(), "03.05.2024");
  EXPECT_EQ(display->timeText->Text(), "2:08 nachm.");
  // The hour and minute stay as they were, so the date has to follow the day on its own.
  clock.times = {{2024, 3, 6, 14, 8, 0}};
  rig.driver.Step();
  EXPECT_EQ(display->dateText->Text(), "03.06.2024");
}

}  // namespace
}  // namespace keldrim::test
