// Scroll bars: a rounded track and the handle at the bar's value.
#include <algorithm>

#include "platform/draw/element_kinds.h"
#include "platform/elements/image.h"
#include "platform/elements/scroll_bar.h"

namespace keldrim {

void RecordScrollBar(const Element& e, const PaintFrame& f, Recorder& out) {
  const auto& s = static_cast<const ScrollBar&>(e);
  Rasteriser& shapes = out.shapes;
  const RectTransform& r = s.Rect();
  shapes.FillShape(f, shapes.Spec(Shape::RoundedRect, r.w, r.h, r.w / 2), s.TrackColor());
  float hh = std::clamp(s.Size(), 0.05f, 1.0f) * r.h;
  float y = std::clamp(s.Value(), 0.0f, 1.0f) * (r.h - hh);
  shapes.FillShape(f, shapes.Spec(Shape::RoundedRect, r.w, hh, r.w / 2), s.HandleColor(), {0, y});
}

}  // namespace keldrim
