#pragma once
// Draws a scene's element tree with an SDL renderer: shapes as anti-aliased triangle
// meshes, text through the texture cache, every element in its world rotation.
#include <SDL_rect.h>

#include <string_view>
#include <vector>

#include "platform/scene.h"
#include "platform/sdl/canvas_view.h"
#include "platform/sdl/shape_mesh.h"
#include "platform/sdl/text_cache.h"
#include "platform/sdl/text_layout.h"

struct SDL_Renderer;

namespace keldrim {

class ScenePainter {
 public:
  ScenePainter(SDL_Renderer* renderer, FontLibrary& fonts, TextCache& texts)
      : renderer_(renderer), fonts_(fonts), texts_(texts) {}

  void Paint(const Scene& scene, const CanvasView& view);

 private:
  // An element's local space (origin at its lower-left corner, unrotated axes) in
  // output pixels.
  struct Frame {
    Vec2 origin;  // canvas
    float cosA = 1, sinA = 0, degrees = 0;
    Vec2 ToCanvas(Vec2 local) const {
      return {origin.x + local.x * cosA - local.y * sinA,
              origin.y + local.x * sinA + local.y * cosA};
    }
  };

  void PaintTree(const Element& e);
  void PaintElement(const Element& e, const Frame& f);
  void PaintImage(const Image& img, const Frame& f, Color tint);
  void PaintLabel(const Label& label, const Frame& f);
  void PaintSlider(const Slider& s, const Frame& f);
  void PaintScrollBar(const ScrollBar& s, const Frame& f);
  void PaintTextInput(const TextInput& t, const Frame& f);
  void PaintDropdown(const Dropdown& d, const Frame& f);

  ShapeSpec Spec(Shape shape, float w, float h, float radius = 0, float thickness = 0) const;
  void FillShape(const Frame& f, const ShapeSpec& spec, Color color, Vec2 offset = {});
  void DrawParts(const Frame& f, ShapeParts& parts, Color color, Mesh* extra, Vec2 offset = {});
  void FillSpans(const Frame& f, const std::vector<std::vector<Vec2>>& polys, Color color,
                 Vec2 offset);
  void DrawMesh(const Frame& f, const Mesh& mesh, Vec2 offset = {});

  // Rows of a label's text, and their drawing from a top edge.
  MeasureFn Measurer(FontFace face);
  // True when the rows are a scroll bar's window onto the text.
  bool LabelRows(const Label& label, std::vector<TextRow>& rows);
  void DrawRows(const std::vector<TextRow>& rows, FontFace face, Color color, float lineSpacing,
                Vec2 origin, float w, float h, HAlign ha, VAlign va, const Frame& f);
  // One run of text whose top-left is `topLeft` (local units); `cropLeft` pixels of the
  // texture's left side are not drawn. Returns the drawn width in local units.
  float DrawRun(std::string_view text, FontFace face, float size, Color color, Vec2 topLeft,
                const Frame& f, int cropLeft = 0);
  int PixelSize(float size) const;
  float TextWidth(FontFace face, float size, std::string_view text);

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  TextCache& texts_;
  const CanvasView* view_ = nullptr;
  std::vector<TextRow> rows_;
  std::vector<Vec2> pixels_;
  std::vector<float> left_, right_;
  std::vector<SDL_Rect> spans_;
};

}  // namespace keldrim
