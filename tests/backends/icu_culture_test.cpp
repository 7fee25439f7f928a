// Cultures built from ICU's data, and the locale name read from the environment.
#include "platform/icu/icu_culture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/services/log.h"
#include "tests/backends/saved_environment.h"

namespace keldrim::test {
namespace {

// Loads cultures by locale name and checks both their fields and the text the formatters make from
// them. DateSeparatorFromPattern() is also tested alone, on patterns written by hand. The last
// tests set LC_ALL, LC_TIME and LANG to see which one CultureNameFromEnvironment() picks, and the
// final one passes that name on to LoadCulture(), which covers the whole path from environment to
// culture. Captured log entries tell a silent fallback from one that warns.
const LocalDateTime kMorning{2026, 3, 7, 0, 5, 9};
const LocalDateTime kAfternoon{2026, 3, 7, 13, 45, 0};

// One row holds a locale name, the four culture fields expected for it, and four texts formatted
// with that culture. The date and the long time come from kMorning, the short time from
// kAfternoon, so both designators appear in the texts.
struct CultureCase {
  const char* name;
  const char* dateSeparator;
  const char* am;
  const char* pm;
  const char* decimal;
  const char* date;
  const char* morningLong;
  const char* afternoonShort;
  const char* fiftySevenAndAHalf;
};

// The values ICU 72 gives; ar_EG's separator carries a right-to-left mark before the slash.
const CultureCase kCultures[] = {
    {"en_US", "/", "AM", "PM", ".", "03/07/2026", "12:05:09 AM", "1:45 PM", "57.5"},
    {"de_DE", ".", "AM", "PM", ",", "03.07.2026", "12:05:09 AM", "1:45 PM", "57,5"},
    {"ja_JP", "/", "午前", "午後", ".", "03/07/2026", "12:05:09 午前", "1:45 午後", "57.5"},
    {"ar_EG", "\u200F/", "ص", "م", "٫", "03\u200F/07\u200F/2026", "12:05:09 ص", "1:45 م", "57٫5"},
    {"fr_FR", "/", "AM", "PM", ",", "03/07/2026", "12:05:09 AM", "1:45 PM", "57,5"},
    {"ko_KR", ". ", "오전", "오후", ".", "03. 07. 2026", "12:05:09 오전", "1:45 오후", "57.5"},
};

TEST(LoadCultureTest, CultureTable) {
  for (const CultureCase& c : kCultures) {
    SCOPED_TRACE(c.name);
    Culture culture = LoadCulture(c.name);
    EXPECT_EQ(culture.name, c.name);
    EXPECT_EQ(culture.dateSeparator, c.dateSeparator);
    EXPECT_EQ(culture.amDesignator, c.am);
    EXPECT_EQ(culture.pmDesignator, c.pm);
    EXPECT_EQ(culture.decimalSeparator, c.decimal);

    EXPECT_EQ(FormatDate(kMorning, culture), c.date);
    EXPECT_EQ(FormatTimeLong(kMorning, culture), c.morningLong);
    EXPECT_EQ(FormatTimeShort(kAfternoon, culture), c.afternoonShort);
    // These two texts need no column of their own: the digits are the same in every row, so only
    // the row's designator is added. For ja_JP this gives "1:45:00 午後".
    EXPECT_EQ(FormatTimeLong(kAfternoon, culture), std::string("1:45:00 ") + c.pm);
    EXPECT_EQ(FormatTimeShort(kMorning, culture), std::string("12:05 ") + c.am);

    // Digits stay ASCII in every culture; only the separator changes.
    EXPECT_EQ(FloatText(57.0f, culture), "57");
    EXPECT_EQ(FloatText(57.5f, culture), c.fiftySevenAndAHalf);
    EXPECT_EQ(FloatText(0.57f * 100, culture), "57");
    EXPECT_EQ(FloatText(-1.0f * 100, culture), "-100");
  }
}

TEST(LoadCultureTest, IgnoresEncodingAndModifier) {
  struct Case {
    const char* name;
    const char* expectedName;
    const char* dateSeparator;
  };
  // The encoding after '.' and the modifier after '@' do not reach the culture's name, and '-' is
  // read as '_'. C, POSIX and the empty name all give en_US, with or without an encoding on C.
  const Case cases[] = {
      {"en_US.UTF-8", "en_US", "/"},
      {"de_DE@euro", "de_DE", "."},
      {"de_DE.UTF-8@euro", "de_DE", "."},
      {"de-DE", "de_DE", "."},
      {"C", "en_US", "/"},
      {"POSIX", "en_US", "/"},
      {"C.UTF-8", "en_US", "/"},
      {"", "en_US", "/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Culture culture = LoadCulture(c.name);
    EXPECT_EQ(culture.name, c.expectedName);
    EXPECT_EQ(culture.dateSeparator, c.dateSeparator);
  }
}

TEST(LoadCultureTest, UnknownLocaleFallsBackToInvariantWithAWarning) {
  for (const char* name : {"xx_YY", "zz", "qq_QQ.UTF-8", "not a locale"}) {
    SCOPED_TRACE(name);
    // Made anew for each name, so the count of one below means one warning per load.
    LogCapture log;
    Culture culture = LoadCulture(name);
    EXPECT_EQ(culture.name, InvariantCulture().name);
    EXPECT_EQ(culture.dateSeparator, "/");
    EXPECT_EQ(culture.amDesignator, "AM");
    EXPECT_EQ(culture.decimalSeparator, ".");
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].level, LogLevel::Warning);
    // The warning quotes the name as it was passed in, so "qq_QQ.UTF-8" must appear with its
    // encoding.
    EXPECT_NE(log.Entries()[0].text.find(name), std::string::npos);
  }
}

TEST(LoadCultureTest, KnownLanguageWithUnknownRegionUsesTheLanguage) {
  LogCapture log;
  // The language alone is enough here: the German separators are used, and nothing is logged.
  Culture culture = LoadCulture("de_XX");
  EXPECT_EQ(culture.dateSeparator, ".");
  EXPECT_EQ(culture.decimalSeparator, ",");
  EXPECT_TRUE(log.Entries().empty());
}

TEST(DateSeparatorFromPatternTest, Table) {
  struct Case {
    const char* pattern;
    const char* separator;
  };
  // The result is the text between the first two fields among day, month and year. An era or
  // weekday in front is passed over, so "EEE, d.M.y" gives "." and not ", ". Quoted text loses its
  // quotes, and a doubled quote stands for one quote character. Later separators do not count: the
  // year-first pattern with 年, 月 and 日 gives 年. Fields that touch, or an empty pattern, give an
  // empty string.
  const Case cases[] = {
      {"M/d/yy", "/"},
      {"dd.MM.yy", "."},
      {"y-MM-dd", "-"},
      {"yy. M. d.", ". "},
      {"d\u200F/M\u200F/y", "\u200F/"},
      {"y'年'M'月'd'日'", "年"},
      {"G y/MM/dd", "/"},
      {"EEE, d.M.y", "."},
      {"dd''MM''yy", "'"},
      {"ddMMyy", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DateSeparatorFromPattern(c.pattern), c.separator) << c.pattern;
  }
}

// Sets or clears the locale variables for one test and puts the old values back after it.
class LocaleEnvironment : public ::testing::Test {
 protected:
  static void Put(const char* name, const std::optional<std::string>& value) {
    PutEnv(name, value);
  }

 private:
  SavedEnvironment saved_{"LC_ALL", "LC_TIME", "LANG"};
};

TEST_F(LocaleEnvironment, PrecedenceTable) {
  using Opt = std::optional<std::string>;
  struct Case {
    // Optional, so that a row can tell a variable that is absent from one set to an empty string.
    Opt all, time, lang;
    const char* expected;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "ja_JP.UTF-8", "ar_EG.UTF-8", "de_DE"},
      {std::nullopt, "ja_JP.UTF-8", "ar_EG.UTF-8", "ja_JP"},
      {"", "ja_JP.UTF-8", "ar_EG.UTF-8", "ja_JP"},  // empty counts as unset
      {"", "", "ar_EG.UTF-8", "ar_EG"},
      {std::nullopt, std::nullopt, "fr_FR@euro", "fr_FR"},
      {std::nullopt, std::nullopt, std::nullopt, "en_US"},
      {"", "", "", "en_US"},
      {"C", "ja_JP.UTF-8", "ar_EG", "en_US"},  // C set in LC_ALL wins, and reads as en_US
      {std::nullopt, "POSIX", "ar_EG", "en_US"},
      {std::nullopt, std::nullopt, "C.UTF-8", "en_US"},
  };
  for (const Case& c : cases) {
    // All three are written for every row, so nothing is left over from the row before or from the
    // environment the tests were started in.
    Put("LC_ALL", c.all);
    Put("LC_TIME", c.time);
    Put("LANG", c.lang);
    EXPECT_EQ(CultureNameFromEnvironment(), c.expected)
        << c.all.value_or("(unset)") << " " << c.time.value_or("(unset)") << " "
        << c.lang.value_or("(unset)");
  }
}

// The one chosen name decides the whole culture: with LC_TIME German and LANG English, the decimal
// separator is a comma as well as the date separator a dot.
TEST_F(LocaleEnvironment, LcTimeDecidesEvenWhenTheDefaultLocaleDiffers) {
  Put("LC_ALL", std::nullopt);
  Put("LC_TIME", std::string("de_DE.UTF-8"));
  Put("LANG", std::string("en_US.UTF-8"));
  Culture culture = LoadCulture(CultureNameFromEnvironment());
  EXPECT_EQ(culture.dateSeparator, ".");
  EXPECT_EQ(culture.decimalSeparator, ",");
}

}  // namespace
}  // namespace keldrim::test
