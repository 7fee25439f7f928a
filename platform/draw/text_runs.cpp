#include "platform/draw/text_runs.h"

#include <fribidi.h>

#include <algorithm>

namespace keldrim {
namespace {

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

}  // namespace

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
    const char* script;
  };
  // Kept between calls: every line drawn or measured with a character past ASCII comes
  // here, and allocating these each time took a third of its time.
  thread_local std::vector<Cp> cps;
  thread_local std::vector<FriBidiChar> text;
  thread_local std::vector<FriBidiCharType> types;
  thread_local std::vector<FriBidiBracketType> brackets;
  thread_local std::vector<FriBidiLevel> levels;
  cps.clear();
  text.clear();
  for (std::size_t i = 0; i < line.size();) {
    std::size_t begin = i;
    char32_t c = NextCodePoint(line, i);
    const char* rtl = RtlScript(c);
    cps.push_back({begin, i, fontFor(c), rtl ? rtl : "Zzzz"});
    text.push_back(static_cast<FriBidiChar>(c));
  }
  if (cps.empty()) return {};
  // The Unicode bidirectional algorithm (FriBidi) gives each character its embedding
  // level; the paragraph takes the direction of its first strong character. Numbers
  // keep their separators ("4:41", "12.5", "1,000") as one left-to-right run.
  const auto n = static_cast<FriBidiStrIndex>(text.size());
  types.assign(text.size(), 0);
  brackets.assign(text.size(), 0);
  levels.assign(text.size(), 0);
  fribidi_get_bidi_types(text.data(), n, types.data());
  fribidi_get_bracket_types(text.data(), n, types.data(), brackets.data());
  FriBidiParType base = FRIBIDI_PAR_ON;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, levels.data()) ==
      0) {
    std::fill(levels.begin(), levels.end(), 0);  // out of memory: logical order
    base = FRIBIDI_PAR_LTR;
  }
  // Blanks at the end of the line go back to the paragraph's level (rule L1).
  const FriBidiLevel paragraph = FRIBIDI_IS_RTL(base) ? 1 : 0;
  for (std::size_t k = text.size(); k-- > 0 && (FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(types[k]));)
    levels[k] = paragraph;
  // Neutrals and numbers inside a right-to-left stretch take its script, so that one
  // word with its marks and blanks is shaped as one run.
  for (std::size_t i = 0; i < cps.size(); ++i) {
    if (std::string_view(cps[i].script) != "Zzzz" || (levels[i] & 1) == 0) continue;
    const char* script = "Zzzz";
    for (std::size_t k = i; k-- > 0 && levels[k] == levels[i];)
      if (std::string_view(cps[k].script) != "Zzzz") {
        script = cps[k].script;
        break;
      }
    for (std::size_t k = i + 1;
         std::string_view(script) == "Zzzz" && k < cps.size() && levels[k] == levels[i]; ++k)
      if (std::string_view(cps[k].script) != "Zzzz" && RtlScript(text[k])) script = cps[k].script;
    cps[i].script = script;
  }
  // Runs of one font, level and script, in logical order; left-to-right stretches (numbers
  // among them) let the shaper choose their script.
  std::vector<TextRunPiece> runs;
  std::vector<int> runLevels;
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const Cp& c = cps[i];
    const int level = levels[i];
    const char* script = (level & 1) != 0 ? c.script : "Zzzz";
    if (!runs.empty() && runs.back().font == c.font && runLevels.back() == level &&
        std::string_view(runs.back().script) == script) {
      runs.back().end = c.end;
      continue;
    }
    runs.push_back({c.begin, c.end, c.font, (level & 1) != 0, script});
    runLevels.push_back(level);
  }
  // Visual order (rule L2): from the highest level down, every stretch at or above it
  // reverses.
  const int top = *std::max_element(runLevels.begin(), runLevels.end());
  for (int level = top; level >= 1; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runLevels[i] < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && runLevels[j] >= level) ++j;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i),
                   runs.begin() + static_cast<std::ptrdiff_t>(j));
      std::reverse(runLevels.begin() + static_cast<std::ptrdiff_t>(i),
                   runLevels.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
  return runs;
}

}  // namespace keldrim
