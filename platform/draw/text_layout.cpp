/*
 * Rows are made in two stages: the layout functions append them to the caller's vector, and
 * FitRows then cuts them to a box in place. When wrapping, LayoutLine splits runs into alternating
 * blank and word stretches and feeds them to a RowBuilder, which holds blanks back until a word
 * follows on the same row. Widths come from the caller's measure function, and a row's width is
 * the sum of its separately measured pieces. Where a prefix has to fit, the character ends are
 * searched by halving, which relies on a longer prefix not being narrower.
 */
#include "platform/draw/text_layout.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace keldrim {
namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Skips UTF-8 continuation bytes (10xxxxxx), so a cut at the result does not split a character.
// Needs i < s.size().
std::size_t NextCharEnd(std::string_view s, std::size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Keeps references to the measure function and the output, so both must outlive it. The row in
// progress reaches the output only through NewRow or Finish.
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
    // Held blanks count towards the fit but vanish at the break: with a limit of 100, a row of 60,
    // a blank of 5 and a word of 40 make 105, so the word opens the next row without the blank.
    if (!row_.runs.empty() && row_.width + pendingWidth_ + w > maxWidth_) NewRow();
    if (row_.runs.empty() && w > maxWidth_) {
      BreakLongWord(word, size);
      return;
    }
    if (!pending_.empty()) Put(pending_, pendingSize_, pendingWidth_);
    ClearPending();
    Put(word, size, w);
  }

  void Finish() {
    // Blanks still held at the end are left out, so they do not widen the row and shift its
    // alignment.
    if (!row_.runs.empty()) out_.push_back(std::move(row_));
  }

 private:
  // Starts on an empty row with no blanks held. The last piece stays in the current row, so later
  // words can follow it there.
  void BreakLongWord(std::string_view word, float size) {
    while (!word.empty()) {
      // Character boundaries; the longest prefix that fits, at least one character.
      std::vector<std::size_t> ends;
      for (std::size_t i = 0; i < word.size(); i = NextCharEnd(word, i))
        ends.push_back(NextCharEnd(word, i));
      // The first character is taken without a test, even if it is too wide; otherwise a very
      // narrow box would keep this loop from ending.
      std::size_t lo = 0, hi = ends.size() - 1;  // ends[lo] always taken
      while (lo < hi) {
        // Rounds up: with lo 0 and hi 1, rounding down would give 0 again and the search would not
        // move.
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

// Cuts `row` so that it and `ellipsis` fit in `maxWidth`, then appends the ellipsis.
void Ellipsize(TextRow& row, float maxWidth, std::string_view ellipsis, const MeasureFn& measure) {
  while (!row.runs.empty()) {
    TextRun& last = row.runs.back();
    // Earlier runs stay whole and the ellipsis takes the last run's size: with a limit of 100, 60
    // before the run and 10 for the ellipsis, 30 are left for its text. A negative room keeps none
    // of it.
    float others = 0;
    for (std::size_t i = 0; i + 1 < row.runs.size(); ++i)
      others += measure(row.runs[i].text, row.runs[i].size);
    float room = maxWidth - others - measure(ellipsis, last.size);
    // The longest prefix of the last run that fits, found by halving: a 1,500-character
    // name would take as many measurements one character at a time.
    std::vector<std::size_t> ends{0};
    for (std::size_t i = 0; i < last.text.size(); i = NextCharEnd(last.text, i))
      ends.push_back(NextCharEnd(last.text, i));
    std::size_t lo = 0, hi = ends.size() - 1;
    while (lo < hi) {
      std::size_t mid = (lo + hi + 1) / 2;
      if (measure(std::string_view(last.text).substr(0, ends[mid]), last.size) <= room)
        lo = mid;
      else
        hi = mid - 1;
    }
    // A sole remaining run is not removed, so the row can end up as the ellipsis alone.
    if (lo == 0 && row.runs.size() > 1) {
      row.runs.pop_back();  // nothing of it fits: cut into the run before
      continue;
    }
    last.text.resize(ends[lo]);
    while (!last.text.empty() && IsSpace(last.text.back())) last.text.pop_back();
    last.text.append(ellipsis);
    break;
  }
  row.width = 0;
  row.maxSize = 0;
  for (const TextRun& run : row.runs) {
    row.width += measure(run.text, run.size);
    row.maxSize = std::max(row.maxSize, run.size);
  }
}

}  // namespace

bool FitRows(std::vector<TextRow>& rows, float maxWidth, float maxHeight, float lineSpacing,
             std::string_view ellipsis, const MeasureFn& measure) {
  bool cut = false;
  float height = 0;
  std::size_t keep = 0;
  // With three rows of size 20, spacing 1.2 and a height of 50, the sums are 24, 48 and 72, so two
  // rows stay.
  while (keep < rows.size()) {
    height += rows[keep].maxSize * lineSpacing;
    // A small tolerance: boxes are sized to their rows in whole units.
    if (keep > 0 && height > maxHeight * 1.001f) break;
    ++keep;
  }
  if (keep < rows.size()) {
    rows.resize(keep);
    cut = true;
    // An empty row has no run to carry the ellipsis, yet dropping the rows after it still counts
    // as a cut.
    if (!rows.back().runs.empty()) Ellipsize(rows.back(), maxWidth, ellipsis, measure);
  }
  for (TextRow& row : rows) {
    if (row.width <= maxWidth * 1.001f || row.runs.empty()) continue;
    Ellipsize(row, maxWidth, ellipsis, measure);
    cut = true;
  }
  return cut;
}

void LayoutLine(const std::vector<TextRun>& line, float maxWidth, bool wrap, float emptySize,
                const MeasureFn& measure, std::vector<TextRow>& out) {
  if (line.empty()) {
    out.push_back({{}, 0, emptySize});
    return;
  }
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
  // The output may already hold rows of earlier lines, so only growth past this count shows that
  // this line produced a row.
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

void LayoutLineShrinking(const std::vector<TextRun>& line, float maxWidth, bool wrap,
                         float emptySize, float minScale, const MeasureFn& measure,
                         std::vector<TextRow>& out) {
  TextRow row;
  auto measureRow = [&] {
    row.width = 0;
    row.maxSize = 0;
    for (const TextRun& run : row.runs) {
      row.width += measure(run.text, run.size);
      row.maxSize = std::max(row.maxSize, run.size);
    }
  };
  if (minScale < 1 && !line.empty()) {
    row.runs = line;
    measureRow();
  }
  if (row.width <= maxWidth) return LayoutLine(line, maxWidth, wrap, emptySize, measure, out);
  // Whole sizes only: each size is a font the painter opens and keeps. Widths do not shrink
  // exactly in proportion (hinting), so the size steps down until the row fits.
  const float top = row.maxSize;
  // Starts at the proportional guess: a top size of 40 at width 500 for a limit of 400 gives 32,
  // then 31 if that still measures too wide. With minScale 0.5 the last size tried is 20.
  for (float size = std::floor(top * maxWidth / row.width);
       row.width > maxWidth && size >= top * minScale; --size) {
    // Scales from the sizes in `line`, not the already shrunk ones, so rounding does not build up
    // over the steps.
    for (std::size_t i = 0; i < row.runs.size(); ++i)
      row.runs[i].size = std::max(1.0f, std::floor(line[i].size * size / top));
    measureRow();
  }
  // `line` still has its full sizes, so a failed attempt wraps at those and not at the smallest
  // size tried.
  if (row.width > maxWidth) return LayoutLine(line, maxWidth, wrap, emptySize, measure, out);
  out.push_back(std::move(row));
}

}  // namespace keldrim
