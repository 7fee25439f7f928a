// Dropdowns: the box, the chosen option and a down arrow, in ink that shows on the box.
#include <cstddef>

#include "platform/draw/element_kinds.h"
#include "platform/elements/dropdown.h"
#include "platform/elements/label.h"

namespace keldrim {

void RecordDropdown(const Element& e, const PaintFrame& f, Recorder& out) {
  const auto& d = static_cast<const Dropdown&>(e);
  RecordImageBody(d, f, Color::White(), out);
  const RectTransform& r = d.Rect();
  const Color& box = d.GetColor();
  float luminance = 0.299f * box.r + 0.587f * box.g + 0.114f * box.b;
  Color ink = luminance > 0.5f ? Color::Black() : Color::White();
  float size = r.h * 0.45f;
  float pad = size * 0.5f;
  if (d.Value() >= 0 && static_cast<std::size_t>(d.Value()) < d.Options().size()) {
    float th = out.text.LineHeight(FontFace::Sans, size);
    out.text.DrawRun(d.Options()[static_cast<std::size_t>(d.Value())], FontFace::Sans, size, ink,
                     {pad, (r.h + th) / 2}, f);
  }
  // The down arrow at the right.
  float a = size * 0.6f;
  Vec2 c{r.w - pad - a / 2, r.h / 2};
  Mesh arrow{{{c.x - a / 2, c.y + a / 4}, ink},
             {{c.x, c.y - a / 4}, ink},
             {{c.x + a / 2, c.y + a / 4}, ink}};
  out.shapes.DrawMesh(f, arrow);
}

}  // namespace keldrim
