#pragma once
// Draws a scene's element tree on a paint device: shapes as anti-aliased triangle meshes,
// text through the text textures, every element in its world rotation.
//
// Each element's drawing is recorded once as a paint list (by its kind's recorder, see
// element_kinds.h) and kept until the element changes. Elements stamp their changes
// (element.h), so a paint walks only the subtrees changed since the last one: it records
// again what changed, takes the drawings of untouched subtrees in the order last painted,
// and lets the compositor redraw only the regions where a drawing appeared, went or
// changed.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "platform/draw/canvas_view.h"
#include "platform/draw/compositor.h"
#include "platform/draw/element_kinds.h"
#include "platform/draw/pointer_table.h"
#include "platform/draw/rasteriser.h"
#include "platform/draw/text_backend.h"
#include "platform/draw/text_painter.h"
#include "platform/runtime/scene.h"

namespace keldrim {

class ScenePainter {
 public:
  ScenePainter(PaintDevice& device, FontMetrics& fonts, TextTextures& texts)
      : compositor_(device), text_(raster_, fonts, texts) {}
  ScenePainter(const ScenePainter&) = delete;
  ScenePainter& operator=(const ScenePainter&) = delete;

  // Draws the scene to the device's output. With `full` every pixel is drawn afresh;
  // otherwise only where the drawing changed since the last paint of the same scene.
  void Paint(const Scene& scene, const CanvasView& view, bool full = true);
  // Forgets the kept frame and drawings (render targets lost, another scene): the next
  // paint is full.
  void Reset();
  // The output lost its pixels (window exposed, an ad gone): the next paint is full.
  void OutputLost() { compositor_.OutputLost(); }
  // The output pixels the last paint replaced.
  const std::vector<PixelRect>& Replaced() const { return compositor_.Replaced(); }

 private:
  // Where an element's subtree's drawings sit in the paint order: from `offset` past the
  // first of its parent's, `count` of them. Offsets stay right while a subtree is
  // untouched, so its drawings are taken over as one run.
  struct Slot {
    std::size_t offset = 0, count = 0;
  };
  static constexpr std::size_t kNoSlot = static_cast<std::size_t>(-1);

  void Forget();
  // `moved`: the latest frame change of the element's ancestors; `parentBegin`: where the
  // parent's drawings start in this paint's order, `oldParentBegin` in the last (kNoSlot:
  // the parent was not in the last paint).
  void Collect(const Element& e, const PixelRect* clip, std::uint64_t moved,
               std::size_t parentBegin, std::size_t oldParentBegin);
  void Place(const Element& e, const ElementKindRow& row, const PixelRect* clip,
             std::uint64_t moved);
  void Record(const Element& e, const ElementKindRow& row, Drawing& d);
  // The drawings of a subtree that is no longer shown.
  void Drop(std::size_t begin, std::size_t count);
  void RecheckWatched();

  Compositor compositor_;
  Rasteriser raster_;
  TextPainter text_;
  const CanvasView* view_ = nullptr;
  std::uint64_t viewKey_ = 0;
  const Scene* scene_ = nullptr;
  Color background_;
  std::uint64_t paintedAt_ = 0;  // the scene's change count at the last paint

  std::unordered_map<const Element*, Drawing> drawings_;
  PointerTable<Slot> slots_;
  std::vector<std::pair<const Element*, Drawing*>> watched_;
  std::vector<Drawing*> order_, lastOrder_;  // this and the last paint's, in drawing order
  std::vector<PixelRect> dirty_;
};

}  // namespace keldrim
