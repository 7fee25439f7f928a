#pragma once
// Splits one line of UTF-8 text into the runs a shaper draws one by one: a run keeps to
// one font (the face's own, or a fallback for characters it lacks), one direction and one
// script. The runs come in visual order, left to right, after the Unicode bidirectional
// algorithm (FriBidi): the line's direction is that of its first strong character,
// numbers run left to right with their separators, and runs are reordered by their
// embedding levels.
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

namespace keldrim {

struct TextRunPiece {
  std::size_t begin = 0, end = 0;  // byte range in the line
  int font = 0;                    // from the caller's font choice
  bool rtl = false;
  const char* script = "Zzzz";  // ISO 15924 tag for the shaper; Zzzz lets it choose
  bool operator==(const TextRunPiece&) const = default;
};

// `fontFor` picks the font of each code point (0 for the face's own).
std::vector<TextRunPiece> SplitTextRuns(std::string_view line,
                                        const std::function<int(char32_t)>& fontFor);

// The code point at `i` (advancing `i`); malformed bytes give U+FFFD one byte at a time.
char32_t NextCodePoint(std::string_view s, std::size_t& i);

}  // namespace keldrim
