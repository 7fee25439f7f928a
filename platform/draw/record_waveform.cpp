// The waveform element's drawing: a dark field, one bar per column from its lowest to its
// highest sample about the middle line, and each marker as a line with its word at the top
// (the words alternate between two rows so that neighbours do not run into each other; a
// word with no room in either row is left out, its line kept); the picked word, the loop's
// span and the playhead over them.
#include <algorithm>
#include <cmath>

#include "platform/draw/element_kinds.h"
#include "platform/elements/label.h"
#include "platform/elements/marker_layout.h"
#include "platform/elements/waveform.h"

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
  // The loop's span, shaded under the lines.
  if (w.LoopFrom() < w.LoopTo()) {
    const float x0 = w.XOf(w.LoopFrom()), x1 = w.XOf(w.LoopTo());
    shapes.FillShape(f, shapes.Spec(Shape::Rect, std::max(x1 - x0, 2.0f), top),
                     Color::Rgb(120, 170, 255, 0.25f), {x0, 0});
  }
  // A long recording has more words than room: each line is drawn once per pixel column, and
  // a word only where its row has room for it, so a draw costs the width, not the words.
  const std::vector<Waveform::Marker>& markers = w.Markers();
  const Color picked = Color::Rgb(255, 120, 90);
  float lastLine = -1e9f;
  std::vector<float> xs(markers.size());
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const float x = xs[i] = w.XOf(markers[i].at);
    if (std::fabs(x - lastLine) >= 1.0f) {
      shapes.FillShape(f, shapes.Spec(Shape::Rect, 2.5f, top), w.MarkerColor(), {x - 1.25f, 0});
      lastLine = x;
    }
  }
  const int selected = w.Selected() < static_cast<int>(markers.size()) ? w.Selected() : -1;
  if (selected >= 0)
    shapes.FillShape(f, shapes.Spec(Shape::Rect, 4.0f, top), picked,
                     {xs[static_cast<std::size_t>(selected)] - 2.0f, 0});
  const auto widthOf = [&](std::size_t i) {
    return out.text.TextWidth(FontFace::SansBold, w.LabelSize(), markers[i].label);
  };
  for (const MarkerLabel& l :
       LayOutMarkerLabels(xs, widthOf, r.w, w.LabelSize() * 0.3f, 4, selected)) {
    out.text.DrawRun(markers[l.marker].label, FontFace::SansBold, w.LabelSize(),
                     static_cast<int>(l.marker) == selected ? picked : w.MarkerColor(),
                     {l.left, l.row == 0 ? r.h - 4 : r.h - 4 - labelRow}, f);
  }
  if (w.Playhead() >= 0 && w.Playhead() <= 1) {
    const float x = w.XOf(w.Playhead());
    shapes.FillShape(f, shapes.Spec(Shape::Rect, 3.0f, r.h - 8), w.PlayheadColor(), {x - 1.5f, 4});
  }
}

}  // namespace keldrim
