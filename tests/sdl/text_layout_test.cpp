/*
 * Checks how LayoutLine splits a line of sized runs into rows, using a byte-counting measure
 * instead of fonts so widths can be worked out by hand. Layout passes 100 as the default size, and
 * Texts joins each row's runs, which hides run boundaries.
 */
#include "platform/sdl/text_layout.h"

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
  LayoutLine(line, width, wrap, 100, Measure, rows);
  return rows;
}

TEST(TextLayout, WrapsAtWordsAndDropsBlanksAtRowStarts) {
  // Seven bytes make 70 units and fit in 75; the blanks at the break count towards neither row's
  // width.
  auto rows = Layout({{"aaa bbb  ccc", 100}}, 75, true);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"aaa bbb", "ccc"}));
  EXPECT_FLOAT_EQ(rows[0].width, 70);
  EXPECT_FLOAT_EQ(rows[1].width, 30);
}

TEST(TextLayout, BreaksWordsWiderThanTheRow) {
  // Three letters take 30 of the 35 units; a fourth would need 40.
  auto rows = Layout({{"abcdefghij", 100}}, 35, true);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"abc", "def", "ghi", "j"}));
  // Multi-byte characters are never split.
  rows = Layout({{"\xC3\xA9\xC3\xA9\xC3\xA9", 100}}, 30, true);
  // Each character is two bytes, so 20 units: a second would need 40.
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"}));
}

TEST(TextLayout, MixedSizesKeepTheirRunsAndTallestSize) {
  auto rows = Layout({{"ab ", 100}, {"CD", 200}, {" ef", 100}}, 1000, true);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].runs, (std::vector<TextRun>{{"ab ", 100}, {"CD", 200}, {" ef", 100}}));
  EXPECT_FLOAT_EQ(rows[0].maxSize, 200);
  // 3 * 10 + 2 * 20 + 3 * 10, blanks included.
  EXPECT_FLOAT_EQ(rows[0].width, 100);
}

TEST(TextLayout, UnwrappedAndEmptyLines) {
  auto rows = Layout({{"aaa bbb ccc", 100}}, 20, false);
  EXPECT_EQ(Texts(rows), (std::vector<std::string>{"aaa bbb ccc"}));
  // An empty line still yields one row, whose maxSize is the default size.
  rows = Layout({}, 20, true);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_TRUE(rows[0].runs.empty());
  EXPECT_FLOAT_EQ(rows[0].maxSize, 100);
}

}  // namespace
}  // namespace keldrim::test
