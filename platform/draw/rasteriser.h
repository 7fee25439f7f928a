#pragma once
// Turns shapes in an element's local space into paint-list ops in output pixels: soft
// edges as triangle meshes, the insides of upright shapes as rows of rectangles.
#include <cstdint>
#include <vector>

#include "platform/draw/canvas_view.h"
#include "platform/draw/paint_frame.h"
#include "platform/draw/paint_list.h"
#include "platform/draw/shape_mesh.h"

namespace keldrim {

std::uint8_t Channel(float v);  // 0..1 to 0..255, rounded
Rgba8 ToRgba8(Color c);
Color Tinted(Color c, Color tint);
// Whole pixels around a float box, with a pixel to spare for rounding in the rasteriser.
PixelRect PixelBounds(float x0, float y0, float x1, float y1);
// The output pixels covered by the local box [0, w] x [0, h], rounded to whole pixels.
PixelRect PixelBox(const CanvasView& view, const PaintFrame& f, float w, float h);

class Rasteriser {
 public:
  // Where the ops go and through which view; set before recording an element.
  void Begin(const CanvasView& view, PaintList& list) {
    view_ = &view;
    list_ = &list;
  }
  const CanvasView& View() const { return *view_; }
  PaintList& List() const { return *list_; }

  PixelRect PixelBox(const PaintFrame& f, float w, float h) const {
    return keldrim::PixelBox(*view_, f, w, h);
  }
  // A shape of the given size, with its edge feathered over one output pixel.
  ShapeSpec Spec(Shape shape, float w, float h, float radius = 0, float thickness = 0) const;
  void FillShape(const PaintFrame& f, const ShapeSpec& spec, Color color, Vec2 offset = {});
  // `extra` (an outline) is drawn after the parts, as a layer of its own.
  void DrawParts(const PaintFrame& f, ShapeParts& parts, Color color, Mesh* extra,
                 Vec2 offset = {});
  void DrawMesh(const PaintFrame& f, const Mesh& mesh, Vec2 offset = {});

 private:
  void FillSpans(const PaintFrame& f, const std::vector<std::vector<Vec2>>& polys, Color color,
                 Vec2 offset);

  const CanvasView* view_ = nullptr;
  PaintList* list_ = nullptr;
  std::vector<Vec2> pixels_;
  std::vector<float> left_, right_;
  std::vector<PixelRect> spans_;
};

}  // namespace keldrim
