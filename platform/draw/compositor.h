#pragma once
// Puts kept element drawings together into a device's output. The output keeps its pixels
// between presents (a software renderer's does), so it is the kept frame: a paint that need not be
// full redraws there only the regions where a drawing appeared, went or changed, with
// every drawing that reaches into them, in order. Each region starts from an opaque
// backdrop, so what the output held there before (a night tint, an ad) does not show
// through and the pixels come out as a full draw's. Drawings wholly under an opaque area
// drawn later are left out.
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/draw/canvas_view.h"
#include "platform/draw/paint_device.h"
#include "platform/draw/paint_list.h"

namespace keldrim {

// One element's drawing as the painter keeps it.
struct Drawing {
  PaintList list;
  std::uint64_t recordedAt = 0;  // the scene's change count when it was recorded
  bool present = false;          // in the frame as last painted
  bool watched = false;          // its drawing reads another element
  bool clipped = false;          // an ancestor clips it to `clip`
  PixelRect clip{};
};

class Compositor {
 public:
  explicit Compositor(PaintDevice& device) : device_(device) {}
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;

  // Forgets the kept frame (render targets lost): the next paint is full.
  void Reset() { outputInSync_ = false; }
  // The output lost its pixels (window exposed, an ad gone): the next paint is full.
  void OutputLost() { outputInSync_ = false; }

  // Draws `order` (bottom first) over `background`: every pixel when `full` or when the
  // output does not hold the last paint, else only inside `dirty`.
  void Compose(const CanvasView& view, const std::vector<Drawing*>& order,
               const std::vector<PixelRect>& dirty, const Color& background, bool full);
  // The output pixels the last paint replaced.
  const std::vector<PixelRect>& Replaced() const { return replaced_; }

 private:
  void PaintRegion(const PixelRect& region, const std::vector<Drawing*>& order,
                   const Color& background);

  PaintDevice& device_;
  bool outputInSync_ = false;  // the output holds the last paint's pixels
  int outputW_ = 0, outputH_ = 0;
  std::vector<PixelRect> replaced_;
  std::vector<PixelRect> later_;
  std::vector<std::pair<std::size_t, PixelRect>> covers_;  // opaque areas by drawing index
};

}  // namespace keldrim
