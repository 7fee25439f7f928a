/*
 * Splits label text into lines of sized runs in one pass. Characters gather in a pending stretch
 * that is copied out when a line feed, an accepted tag or the end of the text closes it. The size
 * in force is the top of a stack, or the base size when the stack is empty, so closing a nested
 * tag brings back the outer size.
 */
#include "platform/draw/rich_text.h"

#include <charconv>

namespace keldrim {
namespace {

// Reads "<size=N>" at the start of `s`; the length of the tag, or 0 when it is not one.
std::size_t OpenTag(std::string_view s, float& size) {
  constexpr std::string_view kPrefix = "<size=";
  if (s.substr(0, kPrefix.size()) != kPrefix) return 0;
  std::size_t close = s.find('>', kPrefix.size());
  if (close == std::string_view::npos) return 0;
  std::string_view number = s.substr(kPrefix.size(), close - kPrefix.size());
  if (number.empty()) return 0;
  float value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  // The whole number must parse, so "12px" is refused. The negated test also refuses NaN.
  if (ec != std::errc() || end != number.data() + number.size() || !(value > 0)) return 0;
  size = value;
  return close + 1;
}

void AddText(std::vector<TextRun>& line, std::string_view text, float size) {
  if (text.empty()) return;
  // Merging equal sizes keeps a tag that changes nothing from splitting a run.
  if (!line.empty() && line.back().size == size)
    line.back().text.append(text);
  else
    line.push_back({std::string(text), size});
}

}  // namespace

std::vector<std::vector<TextRun>> ParseRuns(std::string_view text, float baseSize, bool rich) {
  std::vector<std::vector<TextRun>> lines(1);
  std::vector<float> sizes;
  auto current = [&] { return sizes.empty() ? baseSize : sizes.back(); };
  std::size_t literalStart = 0;
  std::size_t i = 0;
  auto flush = [&](std::size_t end) {
    AddText(lines.back(), text.substr(literalStart, end - literalStart), current());
  };
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n') {
      // The size stack is left alone, so an open span carries on into the next line.
      flush(i);
      lines.emplace_back();
      literalStart = ++i;
      continue;
    }
    if (rich && c == '<') {
      float size = 0;
      if (std::size_t n = OpenTag(text.substr(i), size)) {
        // Flush before the push: the pending text belongs to the old size.
        flush(i);
        sizes.push_back(size);
        literalStart = i += n;
        continue;
      }
      constexpr std::string_view kClose = "</size>";
      // With no span open the tag falls through and stays in the text.
      if (!sizes.empty() && text.substr(i, kClose.size()) == kClose) {
        flush(i);
        sizes.pop_back();
        literalStart = i += kClose.size();
        continue;
      }
    }
    ++i;
  }
  flush(text.size());
  return lines;
}

}  // namespace keldrim
