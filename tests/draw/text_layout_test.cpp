/*
 * Lays out lines of sized runs into rows, with and without shrinking, then cuts finished rows to a
 * box. Measure replaces a real font with fixed widths, so the expected breaks can be worked out by
 * hand. LayoutLine and LayoutLineShrinking fill a vector of rows, while FitRows changes the rows
 * it is given and returns whether it cut something. Texts flattens rows to plain strings where run
 * sizes do not matter.
 */
#include "platform/draw/text_layout.h"

#include <gtest/gtest.h>

#include <string>

namespace keldrim::test {
namespace {

// Every byte is a tenth of its size wide: 10 units at size 100.
float Measure(std::string_view text, float size) { return text.size() * size / 10; }

std::vector<std::string> Texts(const std::vector<TextRow>& rows) {
  std::vector<std::string> out;
  for (const TextRow& row : rows) {
    std::string s;
    for (const TextRun& r : row.runs) s += r.text;
    out.push_back(s);
  }
  return out;
}

std::vector<TextRow> Layout(const std::vector<TextRun>& line, float width, bool wrap) {
  std::vector<TextRow> rows;
  // The 100 is the size a row gets when the line has no runs to take one from, as the last layout
  // test shows.
  LayoutLine(line, width, wrap, 100, Measure, rows);
  return rows;
}

TEST(TextLayout, WrapsAtWordsAndDropsBlanksAtRowStarts) {
  // "aaa bbb" is 70 wide and fits 75. Both blanks after it vanish at the break, and neither counts
  // in a width.
  auto rows = Layout({{"aaa bbb  ccc", 100}}, 75, true);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"aaa bbb", "ccc"}));
  EXPECT_FLOAT_EQ(rows[0].width, 70);
  EXPECT_FLOAT_EQ(rows[1].width, 30);
}

TEST(TextLayout, BreaksWordsWiderThanTheRow) {
  auto rows = Layout({{"abcdefghij", 100}}, 35, true);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"abc", "def", "ghi", "j"}));
  // Multi-byte characters are never split.
  rows = Layout({{"\xC3\xA9\xC3\xA9\xC3\xA9", 100}}, 30, true);
  // One character is two bytes, so 20 wide; a second would make 40, over the 30 allowed.
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"}));
}

TEST(TextLayout, MixedSizesKeepTheirRunsAndTallestSize) {
  auto rows = Layout({{"ab ", 100}, {"CD", 200}, {" ef", 100}}, 1000, true);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].runs, (std::vector<TextRun>{{"ab ", 100}, {"CD", 200}, {" ef", 100}}));
  EXPECT_FLOAT_EQ(rows[0].maxSize, 200);
  // Three bytes at 10, two at 20 and three at 10 make 100.
  EXPECT_FLOAT_EQ(rows[0].width, 100);
}

TEST(TextLayout, ShrinkingDrawsAWideLineSmallerBeforeItWraps) {
  struct Case {
    const char* name;
    std::vector<TextRun> line;
    float width, minScale;
    std::vector<TextRun> rowOne;  // the first row's runs
    std::size_t rows;
  };
  // The 43-unit line needs a factor of about 0.93, above its limit, and lands on size 40. The
  // 90-unit line in 50 would need about 0.56, so it wraps at its full size and not at the smallest
  // allowed. With limit 1, the 90 units in 85 wrap although a slight shrink would fit.
  const Case cases[] = {
      {"fits as it is", {{"abcd", 100}}, 40, 0.85f, {{"abcd", 100}}, 1},
      {"shrinks to a whole size", {{"abcdefghij", 43}}, 40, 0.85f, {{"abcdefghij", 40}}, 1},
      {"sizes shrink together", {{"ab", 100}, {"cd", 50}}, 27, 0.8f, {{"ab", 90}, {"cd", 45}}, 1},
      {"past the limit it wraps", {{"abcd efgh", 100}}, 50, 0.85f, {{"abcd", 100}}, 2},
      {"limit 1 never shrinks", {{"abcd efgh", 100}}, 85, 1, {{"abcd", 100}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TextRow> rows;
    LayoutLineShrinking(c.line, c.width, true, 100, c.minScale, Measure, rows);
    ASSERT_EQ(rows.size(), c.rows);
    EXPECT_EQ(rows[0].runs, c.rowOne);
    EXPECT_LE(rows[0].width, c.width);
  }
}

TEST(TextLayout, UnwrappedAndEmptyLines) {
  auto rows = Layout({{"aaa bbb ccc", 100}}, 20, false);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"aaa bbb ccc"}));
  rows = Layout({}, 20, true);
  // An empty line still makes a row, with a size, so it can take up height.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].runs.empty());
  EXPECT_FLOAT_EQ(rows[0].maxSize, 100);
}

// Rows of one run each at size 100 (10 units a byte); rows are 120 tall at spacing 1.2.
std::vector<TextRow> Rows(const std::vector<std::string>& texts) {
  std::vector<TextRow> rows;
  for (const std::string& t : texts)
    rows.push_back({{{t, 100}}, Measure(t, 100), t.empty() ? 100.0f : 100.0f});
  return rows;
}

TEST(TextFit, CutsRowsToTheBoxWithAnEllipsis) {
  struct Case {
    const char* what;
    std::vector<std::string> rows;
    float w, h;
    std::vector<std::string> kept;
    bool cut;
  };
  // The ellipsis counts in the width: four letters and "~" are 50 of 55. At 120 a row, a box of
  // 250 holds two, and the second gets the ellipsis though it fits, because a row below it was
  // dropped.
  const std::vector<Case> cases = {
      {"fits", {"abc", "de"}, 50, 240, {"abc", "de"}, false},
      {"a row too wide", {"abcdefghij"}, 55, 120, {"abcd~"}, true},
      {"a trailing blank goes before the ellipsis", {"abc defgh"}, 55, 120, {"abc~"}, true},
      {"rows below the box", {"abc", "def", "ghi"}, 100, 250, {"abc", "def~"}, true},
      {"a box lower than one row keeps one", {"abc", "def"}, 100, 50, {"abc~"}, true},
      {"nothing but the ellipsis fits", {"abcdef"}, 12, 120, {"~"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<TextRow> rows = Rows(c.rows);
    EXPECT_EQ(FitRows(rows, c.w, c.h, 1.2f, "~", Measure), c.cut);
    EXPECT_EQ(Texts(rows), c.kept);
    // The stored width has to follow the cut, ellipsis included.
    for (const TextRow& row : rows) EXPECT_FLOAT_EQ(row.width, Measure(Texts({row})[0], 100));
  }
}

TEST(TextFit, CutsAcrossRunsOfOtherSizesAndKeepsCharactersWhole) {
  // A small run that cannot keep even one character goes, and the cut moves into the
  // run before it.
  std::vector<TextRow> rows{{{{"abc", 100}, {"xyz", 50}}, 45, 100}};
  // "abc", "x" and a half-size "~" are 30 + 5 + 5 = 40, over 38. In the larger run "abc~" is 40
  // too, so "ab~" at 30 is what stays.
  EXPECT_TRUE(FitRows(rows, 38, 200, 1.2f, "~", Measure));
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"ab~"}));
  // Two-byte characters are never split.
  rows = {{{{"\xC3\xA9\xC3\xA9\xC3\xA9", 100}}, 60, 100}};
  // Two characters and the ellipsis are exactly 50, so a row as wide as the box fits.
  FitRows(rows, 50, 200, 1.2f, "~", Measure);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"\xC3\xA9\xC3\xA9~"}));
}

}  // namespace
}  // namespace keldrim::test
