#pragma once
// The painter's table of element kinds: for each kind that draws, the function that
// records its drawing and, where the drawing reads another element, the stamp of that.
// Adding a kind that draws is one recorder file (record_<kind>.cpp) and one row in
// element_kinds.cpp; kinds without a row draw nothing themselves (containers, players,
// audio).
#include <cstdint>

#include "platform/draw/rasteriser.h"
#include "platform/draw/text_painter.h"
#include "platform/elements/image.h"

namespace keldrim {

// What a recorder draws with. The ops go to `shapes.List()`.
struct Recorder {
  Rasteriser& shapes;
  TextPainter& text;
};

struct ElementKindRow {
  ElementKind kind;
  // Records `e` (of this kind) in its frame `f`.
  void (*record)(const Element& e, const PaintFrame& f, Recorder& out);
  // The latest change stamp of anything outside `e` that its drawing reads (null: none).
  // Such a drawing is checked on every paint, wherever in the tree the change happened.
  std::uint64_t (*watch)(const Element& e) = nullptr;
};

// The row of `kind`; null for kinds that draw nothing.
const ElementKindRow* FindElementKind(ElementKind kind);

// The shape, fill and outline of an image (and of the kinds drawn on one), tinted.
void RecordImageBody(const Image& img, const PaintFrame& f, Color tint, Recorder& out);

}  // namespace keldrim
