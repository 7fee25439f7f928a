/*
 * Feeds marked-up strings to ParseRuns and compares the lines of sized runs it returns. The second
 * argument is the size outside a tag and the third turns markup on or off. Line feeds split lines
 * in both modes.
 */
#include "platform/draw/rich_text.h"

#include <gtest/gtest.h>

namespace keldrim::test {
namespace {

using Lines = std::vector<std::vector<TextRun>>;

TEST(RichText, SizeTagsAndLiteralText) {
  struct Case {
    const char* text;
    Lines want;
  };
  // Text outside a tag gets the base size 40. In the last case, b keeps size 20 on the second
  // line, the blank third line stays as a line without runs, and c is back at 40.
  const Case cases[] = {
      {"plain", {{{"plain", 40}}}},
      {"a<size=50>b</size>c", {{{"a", 40}, {"b", 50}, {"c", 40}}}},
      {"<size=20>x<size=30>y</size>z</size>", {{{"x", 20}, {"y", 30}, {"z", 20}}}},
      {"<size=60>open to the end", {{{"open to the end", 60}}}},
      {"<size=12.5>f</size>", {{{"f", 12.5f}}}},
      // Anything but the size tag stays literal, malformed size tags too.
      {"<b>bold</b>", {{{"<b>bold</b>", 40}}}},
      {"<size=abc>x", {{{"<size=abc>x", 40}}}},
      {"<size=>x", {{{"<size=>x", 40}}}},
      {"<size=-3>x", {{{"<size=-3>x", 40}}}},
      {"<size=20", {{{"<size=20", 40}}}},
      {"a</size>b", {{{"a</size>b", 40}}}},
      {"<size=10></size>", {{}}},
      // Lines split at line feeds; a span carries over them.
      {"<size=20>a\nb</size>\n\nc", {{{"a", 20}}, {{"b", 20}}, {}, {{"c", 40}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseRuns(c.text, 40, true), c.want) << c.text;
}

TEST(RichText, OffReadsNothingAsMarkup) {
  EXPECT_EQ(ParseRuns("<size=90>typed</size>", 30, false),
            (Lines{{{"<size=90>typed</size>", 30}}}));
  EXPECT_EQ(ParseRuns("one\ntwo", 30, false), (Lines{{{"one", 30}}, {{"two", 30}}}));
}

}  // namespace
}  // namespace keldrim::test
