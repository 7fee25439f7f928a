#pragma once
// Draws a scene's element tree with an SDL renderer: shapes as anti-aliased triangle
// meshes, text through the texture cache, every element in its world rotation.
//
// Each element's drawing is recorded once as a paint list and kept while the element's
// draw signature stays the same. The frame is kept in a texture between paints: a paint
// that need not be full redraws only the regions where a drawing appeared, went or
// changed, with every element that reaches into them, in order, so the pixels come out
// as a full draw's. Elements wholly under an opaque area drawn later are left out.
#include <SDL_rect.h>

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/scene.h"
#include "platform/sdl/canvas_view.h"
#include "platform/sdl/paint_list.h"
#include "platform/sdl/shape_mesh.h"
#include "platform/sdl/text_cache.h"
#include "platform/sdl/text_layout.h"
#include "platform/waveform.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace keldrim {

class ScenePainter {
 public:
  ScenePainter(SDL_Renderer* renderer, FontLibrary& fonts, TextCache& texts)
      : renderer_(renderer), fonts_(fonts), texts_(texts) {}
  ~ScenePainter();
  ScenePainter(const ScenePainter&) = delete;
  ScenePainter& operator=(const ScenePainter&) = delete;

  // Draws the scene to the renderer's output. With `full` every pixel is drawn afresh;
  // otherwise only where the drawing changed since the last paint of the same scene.
  void Paint(const Scene& scene, const CanvasView& view, bool full = true);
  // Forgets the kept frame and drawings (render targets lost, another scene): the next
  // paint is full.
  void Reset();
  // The output lost its pixels (window exposed): the next paint copies the whole kept frame.
  void OutputLost() { outputInSync_ = false; }

  // An element's local space (origin at its lower-left corner, unrotated axes).
  struct Frame {
    Vec2 origin;  // canvas
    float cosA = 1, sinA = 0, degrees = 0;
    Vec2 ToCanvas(Vec2 local) const {
      return {origin.x + local.x * cosA - local.y * sinA,
              origin.y + local.x * sinA + local.y * cosA};
    }
  };

 private:
  struct Drawing {
    std::uint64_t signature = 0;
    PaintList list;
    bool present = false;  // drawn in the last paint
    bool seen = false;     // reached in this paint
  };

  // `clip`: the output pixels an ancestor lets the element draw in, null for all.
  void Collect(const Element& e, const SDL_Rect* clip);
  SDL_Rect PixelBox(const Frame& f, float w, float h) const;
  void PaintRegion(const SDL_Rect& region, const Color& background);
  bool EnsureFrameTexture();

  // Recording of one element's drawing into `list_`.
  void Record(const Element& e, const Frame& f);
  void RecordImage(const Image& img, const Frame& f, Color tint);
  void RecordLabel(const Label& label, const Frame& f);
  void RecordSlider(const Slider& s, const Frame& f);
  void RecordScrollBar(const ScrollBar& s, const Frame& f);
  void RecordTextInput(const TextInput& t, const Frame& f);
  void RecordDropdown(const Dropdown& d, const Frame& f);
  void RecordWaveform(const Waveform& w, const Frame& f);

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
  // Returns the local y of the rows' top and bottom edges.
  std::pair<float, float> DrawRows(const std::vector<TextRow>& rows, FontFace face, Color color,
                                   float lineSpacing, Vec2 origin, float w, float h, HAlign ha,
                                   VAlign va, const Frame& f, Color halo = Color::Clear(),
                                   float haloWidth = 0);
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

  SDL_Texture* frame_ = nullptr;  // the kept frame; null: drawn straight to the output
  int frameW_ = 0, frameH_ = 0;
  bool frameValid_ = false;
  bool outputInSync_ = false;  // the output holds the kept frame as of the last paint
  std::uint64_t viewKey_ = 0;
  const Scene* scene_ = nullptr;
  Color background_;

  std::unordered_map<const Element*, Drawing> drawings_;
  std::vector<Drawing*> order_;  // this paint's drawings, in drawing order
  std::vector<SDL_Rect> dirty_;
  std::vector<SDL_Rect> regions_;  // drawn by the last paint that was not full
  std::vector<SDL_Rect> later_;
  std::vector<std::pair<std::size_t, SDL_Rect>> covers_;  // opaque areas by drawing index

  PaintList* list_ = nullptr;  // being recorded
  std::vector<TextRow> rows_;
  std::vector<Vec2> pixels_;
  std::vector<float> left_, right_;
  std::vector<SDL_Rect> spans_;
};

}  // namespace keldrim
