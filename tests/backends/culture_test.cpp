// Formatting with hand-made cultures: the patterns, the 12-hour clock, float text, rounding.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "platform/services/culture.h"

namespace keldrim::test {
namespace {

// Compares the text that the date, time and float formatters return with exact expected strings,
// mostly from tables. Most cases pass InvariantCulture(); Dotted() differs from it in the date
// separator, the AM/PM designators and the decimal separator, which shows that the text follows
// the culture passed in. The rounding table needs no culture. The last test reads the real clock,
// so it can check ranges only.
Culture Dotted() {
  Culture c;
  c.name = "test";
  c.dateSeparator = ".";
  c.amDesignator = "vorm.";
  c.pmDesignator = "nachm.";
  c.decimalSeparator = ",";
  return c;
}

TEST(FormatDateTest, PadsMonthDayAndYearAroundTheSeparator) {
  Culture invariant = InvariantCulture();
  EXPECT_EQ(FormatDate({2026, 3, 7, 0, 5, 9}, invariant), "03/07/2026");
  EXPECT_EQ(FormatDate({2026, 12, 31, 23, 59, 59}, invariant), "12/31/2026");
  // The year is padded to four digits as the month and day are to two: 987 becomes 0987.
  EXPECT_EQ(FormatDate({987, 1, 2, 0, 0, 0}, invariant), "01/02/0987");
  EXPECT_EQ(FormatDate({2026, 3, 7, 0, 0, 0}, Dotted()), "03.07.2026");
}

TEST(FormatTimeTest, TwelveHourClockTable) {
  struct Case {
    int hour, minute, second;
    const char* longText;
    const char* shortText;
  };
  // Hours 0 and 12 both show as 12, and 13 shows as 1. The hour is not padded, but minutes and
  // seconds are. The short form cuts the seconds without rounding: 9:30:59 gives 9:30.
  const Case cases[] = {
      {0, 5, 9, "12:05:09 AM", "12:05 AM"},  {1, 0, 0, "1:00:00 AM", "1:00 AM"},
      {9, 30, 59, "9:30:59 AM", "9:30 AM"},  {11, 59, 59, "11:59:59 AM", "11:59 AM"},
      {12, 0, 0, "12:00:00 PM", "12:00 PM"}, {13, 45, 0, "1:45:00 PM", "1:45 PM"},
      {23, 7, 3, "11:07:03 PM", "11:07 PM"},
  };
  for (const Case& c : cases) {
    LocalDateTime t{2026, 3, 7, c.hour, c.minute, c.second};
    EXPECT_EQ(FormatTimeLong(t, InvariantCulture()), c.longText) << c.hour;
    EXPECT_EQ(FormatTimeShort(t, InvariantCulture()), c.shortText) << c.hour;
  }
}

TEST(FormatTimeTest, UsesTheCultureDesignatorAndDropsTheSpaceWhenItIsEmpty) {
  LocalDateTime morning{2026, 3, 7, 0, 5, 9};
  LocalDateTime afternoon{2026, 3, 7, 13, 45, 0};
  EXPECT_EQ(FormatTimeLong(morning, Dotted()), "12:05:09 vorm.");
  EXPECT_EQ(FormatTimeShort(afternoon, Dotted()), "1:45 nachm.");
  Culture none = InvariantCulture();
  none.amDesignator.clear();
  none.pmDesignator.clear();
  EXPECT_EQ(FormatTimeLong(morning, none), "12:05:09");
  EXPECT_EQ(FormatTimeShort(afternoon, none), "1:45");
}

TEST(FloatTextTest, GeneralFormWithSevenSignificantDigits) {
  struct Case {
    float value;
    const char* text;
  };
  // The eighth significant digit decides the form for large values: 1234567 stays plain, while
  // 12345678 is rounded to 1.234568e+07. On the small side 0.0001 stays plain and 0.00001 turns
  // into 1e-05.
  const Case cases[] = {
      {57.0f, "57"},
      {57.5f, "57.5"},
      {0.57f * 100, "57"},  // 57.0000038 has no eighth digit to show
      {-1.0f * 100, "-100"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {0.1f, "0.1"},
      {1.0f / 3.0f, "0.3333333"},
      {123456.7f, "123456.7"},
      {1234567.0f, "1234567"},
      {12345678.0f, "1.234568e+07"},
      {0.0001f, "0.0001"},
      {0.00001f, "1e-05"},
      {-2.5e-7f, "-2.5e-07"},
      {std::numeric_limits<float>::infinity(), "inf"},
  };
  for (const Case& c : cases) EXPECT_EQ(FloatText(c.value, InvariantCulture()), c.text);
}

TEST(FloatTextTest, WritesTheCultureDecimalSeparatorAndIgnoresTheCLocale) {
  EXPECT_EQ(FloatText(57.5f, Dotted()), "57,5");
  EXPECT_EQ(FloatText(-1.25e-7f, Dotted()), "-1,25e-07");
  EXPECT_EQ(FloatText(57.0f, Dotted()), "57");
  // A process locale with a comma must not leak into the text.
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  // Copied because a later setlocale call may overwrite the string that the returned pointer
  // refers to.
  std::string saved = previous != nullptr ? previous : "C";
  // A null result means this locale is not installed; the check is then skipped and the test still
  // passes.
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr) {
    EXPECT_EQ(FloatText(57.5f, InvariantCulture()), "57.5");
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(RoundHalfToEvenTest, Table) {
  struct Case {
    double value;
    double rounded;
  };
  // Ties go to the even neighbour: 12.5 to 12, 87.5 to 88. 0.49999999999999994 is the largest
  // double below 0.5, and adding 0.5 before a floor would wrongly give 1. The last row is 2^52 +
  // 1, where doubles have no fraction left. For -0.5 the sign of the zero is not checked, since
  // -0.0 equals 0.
  const Case cases[] = {
      {12.5, 12},
      {87.5, 88},
      {0.5, 0},
      {1.5, 2},
      {2.5, 2},
      {-2.5, -2},
      {-3.5, -4},
      {-0.5, 0},
      {2.4999, 2},
      {2.5001, 3},
      {0.49999999999999994, 0},
      {-1.2, -1},
      {7, 7},
      {4503599627370497.0, 4503599627370497.0},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundHalfToEven(c.value), c.rounded) << c.value;
  // NaN never equals itself, so it cannot be a row of the table.
  EXPECT_TRUE(std::isnan(RoundHalfToEven(std::nan(""))));
}

TEST(SystemWallClockTest, ReadsAPlausibleLocalTime) {
  SystemWallClock clock;
  LocalDateTime now = clock.Now();
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_GE(now.hour, 0);
  EXPECT_LE(now.hour, 23);
  EXPECT_LE(now.second, 60);
}

}  // namespace
}  // namespace keldrim::test
