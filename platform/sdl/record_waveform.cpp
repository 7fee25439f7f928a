// The waveform element's drawing: a dark field, one bar per column from its lowest to its
// highest sample about the middle line, and each marker as a line with its word at the top
// (the words alternate between two rows so that neighbours do not run into each other; a
// word with no room in either row is left out, its line kept).
#include <algorithm>
#include <cmath>

#include "platform/elements/label.h"
#include "platform/elements/waveform.h"
#include "platform/sdl/element_kinds.h"

namespace keldrim {

void RecordWaveform(const Element& e, const PaintFrame& f, Recorder& out) {
  const auto& w = static_cast<const Waveform&>(e);
  Rasteriser& shapes = out.shapes;
  const RectTransform& r = w.Rect();
  shapes.FillShape(f, shapes.Spec(Shape::RoundedRect, r.w, r.h, 10), w.Background());
  const float labelRow = w.LabelSize() * 1.3f;
  const float top = r.h - 2 * labelRow;  // the wave stays clear of the words
  const float mid = top / 2, half = top / 2 - 6;
  const float inset = Waveform::kInset;
  shapes.FillShape(f, shapes.Spec(Shape::Rect, r.w - 2 * inset, 1.5f), w.WaveColor(), {inset, mid});
  const std::vector<float>& lows = w.Lows();
  const std::vector<float>& highs = w.Highs();
  if (!lows.empty()) {
    const float column = (r.w - 2 * inset) / static_cast<float>(lows.size());
    for (std::size_t c = 0; c < lows.size(); ++c) {
      const float y0 = mid + lows[c] * half, y1 = mid + highs[c] * half;
      shapes.FillShape(
          f, shapes.Spec(Shape::Rect, std::max(column * 0.8f, 1.0f), std::max(y1 - y0, 1.5f)),
          w.WaveColor(), {inset + column * static_cast<float>(c), y0});
    }
  }
  // A long recording has more words than room: each line is drawn once per pixel column, and
  // a word only where its row has room for it, so a draw costs the width, not the words.
  const std::vector<Waveform::Marker>& markers = w.Markers();
  float lastLine = -1e9f;
  float rowEnd[2] = {-1e9f, -1e9f};
  const float gap = w.LabelSize() * 0.3f;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const float x = w.XOf(markers[i].at);
    if (std::fabs(x - lastLine) >= 1.0f) {
      shapes.FillShape(f, shapes.Spec(Shape::Rect, 2.5f, top), w.MarkerColor(), {x - 1.25f, 0});
      lastLine = x;
    }
    // A word starts left of its line: with both rows taken past the line it cannot fit,
    // and is not even measured.
    if (x < std::min(rowEnd[0], rowEnd[1]) + gap) continue;
    const int preferred = static_cast<int>(i % 2);
    const float width = out.text.TextWidth(FontFace::SansBold, w.LabelSize(), markers[i].label);
    const float left = std::clamp(x - width / 2, 4.0f, std::max(4.0f, r.w - 4 - width));
    int row = preferred;
    if (left < rowEnd[row] + gap) row = 1 - row;
    if (left < rowEnd[row] + gap) continue;
    rowEnd[row] = left + width;
    out.text.DrawRun(markers[i].label, FontFace::SansBold, w.LabelSize(), w.MarkerColor(),
                     {left, row == 0 ? r.h - 4 : r.h - 4 - labelRow}, f);
  }
}

}  // namespace keldrim
