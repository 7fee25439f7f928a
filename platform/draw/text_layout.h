#pragma once
// Breaks parsed text lines into the rows a label draws: word wrapping at a width, with
// each row's width and tallest size for alignment and line spacing.
#include <functional>
#include <string_view>
#include <vector>

#include "platform/draw/rich_text.h"

namespace keldrim {

struct TextRow {
  std::vector<TextRun> runs;
  float width = 0;
  float maxSize = 0;
};

// Width of `text` drawn at `size`, in canvas units.
using MeasureFn = std::function<float(std::string_view text, float size)>;

// Appends the rows of one line. With `wrap`, words move to a new row where the row would
// pass `maxWidth`; a single word wider than the row is broken between characters. An
// empty line gives one empty row of height `emptySize`.
void LayoutLine(const std::vector<TextRun>& line, float maxWidth, bool wrap, float emptySize,
                const MeasureFn& measure, std::vector<TextRow>& out);

// As LayoutLine, but a line wider than `maxWidth` is first tried as one row at smaller whole
// sizes, down to `minScale` of each run's size; only a line that does not fit even then is
// wrapped (or cut) as LayoutLine does. `minScale` 1 or more: LayoutLine itself.
void LayoutLineShrinking(const std::vector<TextRun>& line, float maxWidth, bool wrap,
                         float emptySize, float minScale, const MeasureFn& measure,
                         std::vector<TextRow>& out);

// Keeps laid-out rows inside a box `maxWidth` wide and `maxHeight` tall (rows are
// `lineSpacing` times their size tall). Rows below the box are dropped, keeping at least
// one; a row wider than the box, and the last kept row when rows were dropped, end in
// `ellipsis` trimmed to fit. Returns true when anything was cut.
bool FitRows(std::vector<TextRow>& rows, float maxWidth, float maxHeight, float lineSpacing,
             std::string_view ellipsis, const MeasureFn& measure);

}  // namespace keldrim
