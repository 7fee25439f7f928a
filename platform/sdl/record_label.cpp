// Labels: rich text rows fitted to the box (wrapped, ellipsised), or the lines a bound
// scroll bar shows, clipped to the box.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/draw/rich_text.h"
#include "platform/elements/label.h"
#include "platform/elements/scroll_bar.h"
#include "platform/sdl/element_kinds.h"

namespace keldrim {
namespace {

// The lines of a label that a bound scroll bar shows: [first, first + count). Not
// `scrolled` when the label has no bar or all its lines fit.
struct LineWindow {
  bool scrolled = false;
  bool atEnd = false;  // the window ends at the last line
  std::size_t first = 0, count = 0;
};

LineWindow ScrolledLines(const Label& label) {
  LineWindow w;
  const ScrollBar* bar = label.Scroll();
  std::size_t n = label.LineCount();
  std::size_t visible = label.VisibleLines();
  if (!bar || n <= visible) return w;
  // Value 1 shows the start of the text, 0 its end.
  std::size_t maxFirst = n - visible;
  double from = (1.0 - std::clamp(bar->Value(), 0.0f, 1.0f)) * static_cast<double>(maxFirst);
  w.scrolled = true;
  w.first = std::min(maxFirst, static_cast<std::size_t>(std::llround(from)));
  w.count = visible;
  w.atEnd = w.first == maxFirst;
  return w;
}

// The rows of the label's text that fit its box; true when they are a scroll bar's window
// onto the text.
bool LabelRows(const Label& label, TextPainter& text, std::vector<TextRow>& rows) {
  rows.clear();
  const RectTransform& r = label.Rect();
  MeasureFn measure = text.Measurer(label.Face());
  float size = label.FontSize();
  // The Segment face has no ellipsis; its dots are cells of their own.
  std::string_view ellipsis = label.Face() == FontFace::Segment ? "..." : "\u2026";
  LineWindow window = ScrolledLines(label);
  if (!window.scrolled) {
    for (const auto& line : ParseRuns(label.Text(), size, label.RichText()))
      LayoutLineShrinking(line, r.w, label.Wrap(), size, label.ShrinkLimit(), measure, rows);
    FitRows(rows, r.w, r.h, label.LineSpacing(), ellipsis, measure);
    return false;
  }
  // Only the lines the bar selects are parsed and wrapped.
  std::size_t visible = window.count, first = window.first;
  auto layout = [&](std::size_t i, std::vector<TextRow>& out) {
    for (const auto& line : ParseRuns(label.Line(i), size, label.RichText()))
      LayoutLineShrinking(line, r.w, label.Wrap(), size, label.ShrinkLimit(), measure, out);
  };
  if (window.atEnd) {
    // At the end: fill upwards from the last line so that it stays in view when wrapped.
    std::vector<TextRow> line;
    for (std::size_t i = first + visible; i-- > first && rows.size() < visible;) {
      line.clear();
      layout(i, line);
      rows.insert(rows.begin(), std::make_move_iterator(line.begin()),
                  std::make_move_iterator(line.end()));
    }
    if (rows.size() > visible) rows.erase(rows.begin(), rows.end() - visible);
  } else {
    for (std::size_t i = first; i < first + visible && rows.size() < visible; ++i) layout(i, rows);
    if (rows.size() > visible) rows.resize(visible);
  }
  FitRows(rows, r.w, r.h, label.LineSpacing(), ellipsis, measure);
  return true;
}

}  // namespace

std::uint64_t WatchLabel(const Element& e) {
  const ScrollBar* bar = static_cast<const Label&>(e).Scroll();
  return bar ? bar->DrawStamp() : 0;
}

void RecordLabel(const Element& e, const PaintFrame& f, Recorder& out) {
  const auto& label = static_cast<const Label&>(e);
  if (label.GetColor().a <= 0 || label.Text().empty()) return;
  // A scrolled view fills the rectangle from its top edge.
  static std::vector<TextRow> rows;  // drawing is single-threaded
  bool scrolled = LabelRows(label, out.text, rows);
  const RectTransform& r = label.Rect();
  VAlign va = scrolled ? VAlign::Top : label.VAlignment();
  auto [top, bottom] =
      out.text.DrawRows(rows, label.Face(), label.GetColor(), label.LineSpacing(), {0, 0}, r.w, r.h,
                        label.HAlignment(), va, f, label.HaloColor(), label.HaloWidth());
  // Never past the box's sides, but for the few pixels by which shaped glyphs overhang
  // their measured width; above and below only as far as the rows kept reach, so a row a
  // little taller than its box keeps its glyphs whole.
  float y0 = std::min(0.0f, bottom - label.HaloWidth()),
        y1 = std::max(r.h, top + label.HaloWidth());
  PaintFrame box = f;
  box.origin = f.ToCanvas({0, y0});
  SDL_Rect clip = out.shapes.PixelBox(box, r.w, y1 - y0);
  constexpr int kOverhang = 3;
  out.shapes.List().ClipTo({clip.x - kOverhang, clip.y, clip.w + 2 * kOverhang, clip.h});
}

}  // namespace keldrim
