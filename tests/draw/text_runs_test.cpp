/*
 * Splits lines of mixed scripts with SplitTextRuns and checks the pieces from left to right as
 * they are shown, then reads damaged UTF-8 with NextCodePoint. Pieces writes each run's text,
 * direction and font into one string, so a case can state its result in a readable list. The
 * caller's function chooses a font for each character, and a change of font splits a run just as a
 * change of direction or script does.
 */
#include "platform/draw/text_runs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace keldrim::test {
namespace {

// Each run's text with its direction: "<...>" for right to left, and "#n" for font n.
std::vector<std::string> Pieces(std::string_view line, int cjkFont = 0) {
  // Only characters from U+3000 up to U+9FFF get the other font; the rest stay with font 0, which
  // Pieces leaves unmarked.
  auto fontFor = [cjkFont](char32_t c) { return c >= 0x3000 && c < 0xA000 ? cjkFont : 0; };
  std::vector<std::string> out;
  for (const TextRunPiece& p : SplitTextRuns(line, fontFor)) {
    // The offsets are bytes into the line, and the text inside a right-to-left run stays in its
    // typed order. Only the runs themselves are reordered.
    std::string s(line.substr(p.begin, p.end - p.begin));
    if (p.rtl) s = "<" + s + ">";
    if (p.font) s += "#" + std::to_string(p.font);
    out.push_back(s);
  }
  return out;
}

// Hebrew and Arabic words, as UTF-8.
const std::string kShalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
const std::string kOlam = "\xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
const std::string kBab = "\xD8\xA8\xD8\xA7\xD8\xA8";

TEST(TextRuns, SplitsByFontAndDirectionInVisualOrder) {
  struct Case {
    const char* what;
    std::string line;
    std::vector<std::string> runs;
  };
  const std::vector<Case> cases = {
      {"plain text is one run", "Attic 12", {"Attic 12"}},
      {"a right-to-left line with its blank",
       kShalom + " " + kOlam,
       {"<" + kShalom + " " + kOlam + ">"}},
      {"a Hebrew word inside Latin text keeps the blanks outside",
       "in " + kShalom + " now",
       {"in ", "<" + kShalom + ">", " now"}},
      {"a right-to-left line puts later runs to the left",
       kShalom + " 42 " + kOlam,
       {"< " + kOlam + ">", "42", "<" + kShalom + " >"}},
      {"scripts apart", kShalom + kBab, {"<" + kBab + ">", "<" + kShalom + ">"}},
      // Numbers keep their separators in a right-to-left line: a clock reads "4:41".
      {"a time after a right-to-left word", kBab + " 4:41", {"4:41", "<" + kBab + " >"}},
      {"a time before a right-to-left word", "4:41 " + kBab, {"< " + kBab + ">", "4:41"}},
      {"Arabic-Indic digits with their separator",
       kBab + " \xD9\xA4:\xD9\xA4\xD9\xA1",
       {"\xD9\xA4:\xD9\xA4\xD9\xA1", "<" + kBab + " >"}},
      {"a decimal and a thousands separator stay in their numbers",
       kShalom + " 1,000.5 " + kOlam,
       {"< " + kOlam + ">", "1,000.5", "<" + kShalom + " >"}},
      // Typed Arabic words come in right-to-left word order.
      {"two Arabic words", kBab + " " + kBab + "\xD8\xAA", {"<" + kBab + " " + kBab + "\xD8\xAA>"}},
      {"an Arabic sentence with a full stop",
       kBab + " " + kOlam + ".",
       {"<" + kOlam + ".>", "<" + kBab + " >"}},
      {"a fallback font for what the face lacks",
       "Attic \xE5\xA4\x9C\xE3\x81\xAE",
       {"Attic ", "\xE5\xA4\x9C\xE3\x81\xAE#1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Pieces(c.line, 1), c.runs);
  }
}

TEST(TextRuns, TagsRightToLeftScriptsForTheShaper) {
  // One font for everything, so the split comes from the scripts alone.
  auto runs = SplitTextRuns(kBab + " " + kShalom, [](char32_t) { return 0; });
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_STREQ(runs[0].script, "Hebr");  // visual order: the later word first
  EXPECT_STREQ(runs[1].script, "Arab");
}

TEST(TextRuns, MalformedBytesReadAsReplacementCharacters) {
  std::string s = "a\xC3(\xE6\x97";
  // NextCodePoint moves i itself, and the loop ends only because it advances on bad bytes too. The
  // \xC3 lacks its second byte but does not swallow the "(", and the cut-off \xE6\x97 gives one
  // replacement for each byte.
  std::size_t i = 0;
  std::vector<char32_t> got;
  while (i < s.size()) got.push_back(NextCodePoint(s, i));
  EXPECT_EQ(got, (std::vector<char32_t>{'a', 0xFFFD, '(', 0xFFFD, 0xFFFD}));
}

}  // namespace
}  // namespace keldrim::test
