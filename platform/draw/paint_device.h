#pragma once
// Where paint lists are drawn: the output of a renderer, seen as the few calls the
// compositor and DrawList make. Blending starts on; the calls keep it so except where said.
#include "platform/draw/paint_list.h"

namespace keldrim {

class PaintDevice {
 public:
  virtual ~PaintDevice() = default;

  // Every output pixel to opaque black, with no clip and blending off.
  virtual void ClearAll() = 0;
  // What follows is drawn only inside `clip` (null: anywhere on the output).
  virtual void SetClip(const PixelRect* clip) = 0;
  virtual void SetBlending(bool on) = 0;
  // Opaque rectangles are written without blending, which is on again after.
  virtual void FillRects(Rgba8 color, bool opaque, const PixelRect* rects, int count) = 0;
  // `count` vertices, three a triangle, blended in order.
  virtual void FillTriangles(const MeshPoint* vertices, int count) = 0;
  // The text's texture (its colour's alpha applied) copied as the op says; nothing when the
  // text cannot be drawn.
  virtual void CopyText(const TextOp& op) = 0;
};

}  // namespace keldrim
