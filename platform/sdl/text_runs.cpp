/*
 * Cuts a UTF-8 line into runs of one font, direction and script and returns them in left-to-right
 * drawing order, a reduced form of the Unicode bidirectional algorithm. SplitTextRuns decodes the
 * line with NextCodePoint, classes each character, settles neutrals from their neighbours, merges
 * equal neighbours and reorders the resulting runs. Offsets stay those of the input, and the text
 * of a right-to-left run is flagged, not reversed.
 */
#include "platform/sdl/text_runs.h"

#include <algorithm>

namespace keldrim {
namespace {

enum class Dir { L, R, N };

// The script of a right-to-left character, null for any other.
const char* RtlScript(char32_t c) {
  if ((c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F)) return "Hebr";
  if ((c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) ||
      (c >= 0x08A0 && c <= 0x08FF) || (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF))
    return "Arab";
  if (c >= 0x0700 && c <= 0x074F) return "Syrc";
  if (c >= 0x0780 && c <= 0x07BF) return "Thaa";
  return nullptr;
}

bool IsNeutral(char32_t c) {
  if (c < 0x80)
    return !((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
  return (c >= 0x2000 && c <= 0x206F) || c == 0xA0 || c == 0xFFFD || (c >= 0x3000 && c <= 0x3003);
}

bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

// Needs i < s.size(). A malformed or cut-off sequence gives U+FFFD and advances by one byte, so a
// caller's loop still moves on and decoding resumes at the next byte.
char32_t NextCodePoint(std::string_view s, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
  if (extra == 0) {
    ++i;
    return b;
  }
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= s.size()) {
    ++i;
    return 0xFFFD;
  }
  // Keeps the lead byte's 5, 4 or 3 payload bits for 1, 2 or 3 further bytes. E2 82 AC gives 2,
  // then 0x82, then 0x20AC.
  char32_t c = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char n = byte(i + static_cast<std::size_t>(k));
    if ((n & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    c = (c << 6) | (n & 0x3F);
  }
  i += static_cast<std::size_t>(extra) + 1;
  return c;
}

std::vector<TextRunPiece> SplitTextRuns(std::string_view line,
                                        const std::function<int(char32_t)>& fontFor) {
  struct Cp {
    std::size_t begin, end;
    int font;
    Dir dir;
    const char* script;
    bool digit;
  };
  std::vector<Cp> cps;
  for (std::size_t i = 0; i < line.size();) {
    std::size_t begin = i;
    char32_t c = NextCodePoint(line, i);
    const char* rtl = RtlScript(c);
    Dir dir = rtl ? Dir::R : IsNeutral(c) ? Dir::N : Dir::L;
    cps.push_back({begin, i, fontFor(c), dir, rtl ? rtl : "Zzzz", IsDigit(c)});
  }
  // The line's direction: its first strong character's (digits are not strong).
  Dir base = Dir::L;
  for (const Cp& c : cps)
    if (c.dir != Dir::N && !c.digit) {
      base = c.dir;
      break;
    }
  // Neutrals between two strongs of one direction take it; others the line's.
  for (std::size_t i = 0; i < cps.size();) {
    if (cps[i].dir != Dir::N) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < cps.size() && cps[j].dir == Dir::N) ++j;
    Dir before = i > 0 ? cps[i - 1].dir : base, after = j < cps.size() ? cps[j].dir : base;
    // Digits have Dir::L, but in a right-to-left line they count as right-to-left for the neutrals
    // beside them: the space in "1 2" takes R, and the 2 is drawn left of the 1.
    if (i > 0 && cps[i - 1].digit && before == Dir::L && base == Dir::R) before = Dir::R;
    if (j < cps.size() && cps[j].digit && after == Dir::L && base == Dir::R) after = Dir::R;
    Dir d = before == after ? before : base;
    // A right-to-left neutral borrows a neighbour's script, the preceding one first, so a space
    // between two Hebrew words does not split them by script.
    const char* script = d == Dir::R ? (i > 0 && cps[i - 1].dir == Dir::R ? cps[i - 1].script
                                        : j < cps.size()                  ? cps[j].script
                                                                          : "Zzzz")
                                     : "Zzzz";
    for (std::size_t k = i; k < j; ++k) {
      cps[k].dir = d;
      cps[k].script = script;
    }
    i = j;
  }
  // Runs of one font, direction and script, in logical order, with their levels.
  std::vector<TextRunPiece> runs;
  std::vector<int> levels;
  for (const Cp& c : cps) {
    bool rtl = c.dir == Dir::R;
    if (!runs.empty() && runs.back().font == c.font && runs.back().rtl == rtl &&
        std::string_view(runs.back().script) == c.script) {
      runs.back().end = c.end;
      continue;
    }
    runs.push_back({c.begin, c.end, c.font, rtl, c.script});
    // Odd levels run right to left, even ones left to right; level 2 is reversed twice and so
    // keeps its order inside a right-to-left line.
    levels.push_back(base == Dir::L ? (rtl ? 1 : 0) : (rtl ? 1 : 2));
  }
  // Visual order: from the highest level down, every stretch at or above it reverses.
  int top = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end());
  // For runs A B C D at levels 1 2 2 1, level 2 gives A C B D and level 1 then D B C A. The levels
  // are reversed too, so they still match their runs in the next pass.
  for (int level = top; level >= 1; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (levels[i] < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && levels[j] >= level) ++j;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                   runs.begin() + static_cast<std::ptrdiff_t>(j));
      std::reverse(levels.begin() + static_cast<std::ptrdiff_t>(i),
                   levels.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return runs;
}

}  // namespace keldrim
