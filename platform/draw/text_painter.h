#pragma once
// Text into paint-list ops: runs of one face and size, measured by the font metrics and
// sized by the text textures, and rows of runs laid out in a box, with an optional halo.
#include <string_view>
#include <utility>
#include <vector>

#include "platform/draw/rasteriser.h"
#include "platform/draw/text_backend.h"
#include "platform/draw/text_layout.h"
#include "platform/elements/label.h"

namespace keldrim {

class TextPainter {
 public:
  TextPainter(Rasteriser& raster, FontMetrics& fonts, TextTextures& texts)
      : raster_(raster), fonts_(fonts), texts_(texts) {}

  // A size in canvas units as whole output pixels.
  int PixelSize(float size) const;
  // Widths and heights in canvas units.
  float TextWidth(FontFace face, float size, std::string_view text);
  // Where the caret before byte `caret` of `text` is drawn, from the text's left edge.
  float CaretX(FontFace face, float size, std::string_view text, std::size_t caret);
  float LineHeight(FontFace face, float size) const;
  MeasureFn Measurer(FontFace face);
  // One run of text whose top-left is `topLeft` (local units); `cropLeft` pixels of the
  // texture's left side are not drawn, nor anything past `maxWidth` local units (< 0: no
  // limit). Returns the drawn width in local units.
  float DrawRun(std::string_view text, FontFace face, float size, Color color, Vec2 topLeft,
                const PaintFrame& f, int cropLeft = 0, float maxWidth = -1);
  // Draws the rows in the box of size w x h at `origin`; returns the local y of the rows'
  // top and bottom edges.
  std::pair<float, float> DrawRows(const std::vector<TextRow>& rows, FontFace face, Color color,
                                   float lineSpacing, Vec2 origin, float w, float h, HAlign ha,
                                   VAlign va, const PaintFrame& f, Color halo = Color::Clear(),
                                   float haloWidth = 0);

 private:
  Rasteriser& raster_;
  FontMetrics& fonts_;
  TextTextures& texts_;
};

}  // namespace keldrim
