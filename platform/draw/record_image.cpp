// Images, fill images and buttons: a tinted shape with an optional outline.
#include "platform/draw/element_kinds.h"
#include "platform/elements/button.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/image.h"

namespace keldrim {
namespace {

constexpr Color kHoverTint{0.96f, 0.96f, 0.96f, 1};

}  // namespace

// The spec is built from the element's own size, and `tint` is applied to both the fill colour and
// the outline colour, so a pressed or disabled button changes as a whole.
void RecordImageBody(const Image& img, const PaintFrame& f, Color tint, Recorder& out) {
  const RectTransform& r = img.Rect();
  ShapeSpec spec =
      out.shapes.Spec(img.GetShape(), r.w, r.h, img.CornerRadius(), img.RingThickness());
  Color color = Tinted(img.GetColor(), tint);
  ShapeParts parts;
  AppendShapeParts(spec, color, parts);
  if (img.Kind() == ElementKind::FillImage) {
    const auto& fill = static_cast<const FillImage&>(img);
    // The cast relies on the kind check above. Only the fill's parts are cut here.
    ClipPartsToFill(parts, r.w, r.h, fill.Method(), fill.Fill(), fill.StartAngle(),
                    fill.Clockwise());
  }
  Mesh outline;
  // Built from `spec`, not from the clipped parts, so an image filled to 0.3 still shows its
  // outline all the way round.
  if (img.OutlineWidth() > 0)
    AppendOutline(spec, Tinted(img.OutlineColor(), tint), img.OutlineWidth(), outline);
  out.shapes.DrawParts(f, parts, color, &outline);
}

void RecordImage(const Element& e, const PaintFrame& f, Recorder& out) {
  RecordImageBody(static_cast<const Image&>(e), f, Color::White(), out);
}

void RecordButton(const Element& e, const PaintFrame& f, Recorder& out) {
  const auto& b = static_cast<const Button&>(e);
  // The order ranks the states: a disabled button keeps its disabled tint even while pressed or
  // hovered, and pressed wins over hovered.
  Color tint = !b.Interactable() ? b.DisabledTint()
               : b.Pressed()     ? b.PressedTint()
               : b.Hovered()     ? kHoverTint
                                 : Color::White();
  RecordImageBody(b, f, tint, out);
}

}  // namespace keldrim
