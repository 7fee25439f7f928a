// Sliders and progress bars: a rounded track, its filled part and, when dragged, a handle.
#include <algorithm>

#include "platform/draw/element_kinds.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/image.h"
#include "platform/elements/slider.h"

namespace keldrim {

void RecordSlider(const Element& e, const PaintFrame& f, Recorder& out) {
  const auto& s = static_cast<const Slider&>(e);
  Rasteriser& shapes = out.shapes;
  const RectTransform& r = s.Rect();
  ShapeSpec track = shapes.Spec(Shape::RoundedRect, r.w, r.h, r.h / 2);
  shapes.FillShape(f, track, s.Background());
  // Keeps both the fill and the handle's centre within the track when the value lies outside its
  // range.
  float n = std::clamp(s.Normalized(), 0.0f, 1.0f);
  ShapeParts fill;
  // The fill is the track's own shape cut at `n * r.w`, so its left end keeps the track's
  // rounding.
  AppendShapeParts(track, s.FillColor(), fill);
  ClipPartsToFill(fill, r.w, r.h, FillMethod::Horizontal, n, 0, true);
  shapes.DrawParts(f, fill, s.FillColor(), nullptr);
  if (s.Interactable()) {
    // Taller than the track: with `r.h` 10 the handle is 16 across and starts at y -3.
    float d = r.h * 1.6f;
    shapes.FillShape(f, shapes.Spec(Shape::Circle, d, d), s.HandleColor(),
                     {n * r.w - d / 2, (r.h - d) / 2});
  }
}

}  // namespace keldrim
