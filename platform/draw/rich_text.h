#pragma once
// The size markup of labels: a span enclosed in <size=N>...</size> is drawn at size N.
// Only that tag is read; any other text, including malformed or unmatched tags, stays
// literal. Tags nest; an unclosed tag runs to the end of the text.
#include <string>
#include <string_view>
#include <vector>

namespace keldrim {

struct TextRun {
  std::string text;
  float size = 0;
  bool operator==(const TextRun&) const = default;
};

// One entry per line of `text` (split at line feeds), each a list of runs of equal size.
// Without `rich`, each line is a single run at `baseSize`. Empty lines have no runs.
std::vector<std::vector<TextRun>> ParseRuns(std::string_view text, float baseSize, bool rich);

}  // namespace keldrim
