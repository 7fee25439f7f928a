// The spectrogram element's drawing: a dark field, and each column's bands as runs of cells
// of one colour step (neighbouring cells of the same step drawn as one), so that a draw
// costs the runs, not every cell.
#include <algorithm>
#include <cmath>

#include "platform/draw/element_kinds.h"
#include "platform/elements/spectrogram.h"

namespace keldrim {
namespace {

constexpr int kSteps = 12;

// Dark blue through green to yellow-white.
Color StepColor(int step) {
  const float t = static_cast<float>(step) / (kSteps - 1);
  const auto c = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255); };
  return Color::Rgb(c(t * t * 1.2f), c(0.15f + t * 0.9f), c(0.35f + 0.4f * t - 0.6f * t * t));
}

}  // namespace

void RecordSpectrogram(const Element& e, const PaintFrame& f, Recorder& out) {
  const auto& s = static_cast<const Spectrogram&>(e);
  Rasteriser& shapes = out.shapes;
  const RectTransform& r = s.Rect();
  shapes.FillShape(f, shapes.Spec(Shape::RoundedRect, r.w, r.h, 10), Color::Rgb(6, 10, 22));
  const std::size_t columns = s.Columns(), bands = s.Bands();
  if (columns > 0) {
    const float inset = 8;
    const float cw = (r.w - 2 * inset) / static_cast<float>(columns);
    const float bh = (r.h - 2 * inset) / static_cast<float>(bands);
    const std::vector<float>& levels = s.Levels();
    for (std::size_t c = 0; c < columns; ++c) {
      std::size_t b = 0;
      while (b < bands) {
        const int step = static_cast<int>(
            std::lround(std::clamp(levels[c * bands + b], 0.0f, 1.0f) * (kSteps - 1)));
        std::size_t end = b + 1;
        while (end < bands &&
               std::lround(std::clamp(levels[c * bands + end], 0.0f, 1.0f) * (kSteps - 1)) == step)
          ++end;
        if (step > 0)
          shapes.FillShape(
              f, shapes.Spec(Shape::Rect, cw + 0.5f, bh * static_cast<float>(end - b)),
              StepColor(step),
              {inset + cw * static_cast<float>(c), inset + bh * static_cast<float>(b)});
        b = end;
      }
    }
  }
  if (s.Playhead() >= 0 && s.Playhead() <= 1) {
    const float x = 8 + static_cast<float>(s.Playhead()) * (r.w - 16);
    shapes.FillShape(f, shapes.Spec(Shape::Rect, 3.0f, r.h - 8), Color::Rgb(255, 255, 255),
                     {x - 1.5f, 4});
  }
}

}  // namespace keldrim
