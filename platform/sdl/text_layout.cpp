/*
 * Turns one line of styled runs into rows appended to the caller's vector, with widths from the
 * caller's measuring function. LayoutLine cuts each run into stretches of blanks and of other
 * characters and feeds them in order to a RowBuilder, which holds blanks back until a word follows
 * on the same row. Finish has to come last, since the row being built is not in the output before
 * it.
 */
#include "platform/sdl/text_layout.h"

#include <algorithm>
#include <string>

namespace keldrim {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

std::size_t NextCharEnd(std::string_view s, std::size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

class RowBuilder {
 public:
  RowBuilder(float maxWidth, const MeasureFn& measure, std::vector<TextRow>& out)
      : maxWidth_(maxWidth), measure_(measure), out_(out) {}

  void Space(std::string_view s, float size) {
    if (row_.runs.empty()) return;  // no leading blanks on a wrapped row
    pending_.append(s);
    pendingSize_ = size;
    pendingWidth_ += measure_(s, size);
  }

  void Word(std::string_view word, float size) {
    float w = measure_(word, size);
    // With a limit of 100, a row of 60, a blank of 5 and a word of 40 make 105, so the word starts
    // a new row and NewRow drops the blank.
    if (!row_.runs.empty() && row_.width + pendingWidth_ + w > maxWidth_) NewRow();
    if (row_.runs.empty() && w > maxWidth_) {
      BreakLongWord(word, size);
      return;
    }
    if (!pending_.empty()) Put(pending_, pendingSize_, pendingWidth_);
    ClearPending();
    Put(word, size, w);
  }

  // Blanks still pending are dropped here, so trailing ones do not count in the row's width.
  void Finish() {
    if (!row_.runs.empty()) out_.push_back(std::move(row_));
  }

 private:
  void BreakLongWord(std::string_view word, float size) {
    while (!word.empty()) {
      // Character boundaries; the longest prefix that fits, at least one character.
      std::vector<std::size_t> ends;
      for (std::size_t i = 0; i < word.size(); i = NextCharEnd(word, i))
        ends.push_back(NextCharEnd(word, i));
      std::size_t lo = 0, hi = ends.size() - 1;  // ends[lo] always taken
      while (lo < hi) {
        // Rounding up keeps the search moving when hi is lo + 1. For five characters 30 wide each
        // and a limit of 100, mid 2 fits (90), mid 3 does not (120), and three characters are
        // taken.
        std::size_t mid = (lo + hi + 1) / 2;
        if (measure_(word.substr(0, ends[mid]), size) <= maxWidth_)
          lo = mid;
        else
          hi = mid - 1;
      }
      std::string_view part = word.substr(0, ends[lo]);
      Put(part, size, measure_(part, size));
      word.remove_prefix(part.size());
      if (!word.empty()) NewRow();
    }
  }

  void Put(std::string_view text, float size, float width) {
    if (!row_.runs.empty() && row_.runs.back().size == size)
      row_.runs.back().text.append(text);
    else
      row_.runs.push_back({std::string(text), size});
    row_.width += width;
    row_.maxSize = std::max(row_.maxSize, size);
  }

  void NewRow() {
    out_.push_back(std::move(row_));
    // The move need not reset width and maxSize, so a fresh row is assigned.
    row_ = {};
    ClearPending();
  }

  void ClearPending() {
    pending_.clear();
    pendingWidth_ = 0;
  }

  float maxWidth_;
  const MeasureFn& measure_;
  std::vector<TextRow>& out_;
  TextRow row_;
  std::string pending_;
  float pendingSize_ = 0;
  float pendingWidth_ = 0;
};

}  // namespace

void LayoutLine(const std::vector<TextRun>& line, float maxWidth, bool wrap, float emptySize,
                const MeasureFn& measure, std::vector<TextRow>& out) {
  if (line.empty()) {
    out.push_back({{}, 0, emptySize});
    return;
  }
  // Without wrapping, maxWidth is ignored and blanks stay, even leading and trailing ones.
  if (!wrap) {
    TextRow row;
    for (const TextRun& run : line) {
      row.width += measure(run.text, run.size);
      row.maxSize = std::max(row.maxSize, run.size);
      row.runs.push_back(run);
    }
    out.push_back(std::move(row));
    return;
  }
  std::size_t before = out.size();
  RowBuilder builder(maxWidth, measure, out);
  for (const TextRun& run : line) {
    std::string_view s = run.text;
    std::size_t i = 0;
    while (i < s.size()) {
      std::size_t j = i;
      bool space = IsSpace(s[i]);
      while (j < s.size() && IsSpace(s[j]) == space) ++j;
      if (space)
        builder.Space(s.substr(i, j - i), run.size);
      else
        builder.Word(s.substr(i, j - i), run.size);
      i = j;
    }
  }
  builder.Finish();
  if (out.size() == before) out.push_back({{}, 0, emptySize});  // only blanks
}

}  // namespace keldrim
