/*
 * Converts between canvas units and the whole output pixels that the font engine works in, and
 * turns rows of text into paint-list ops. Widths are measured at the rounded pixel size and
 * divided by the view's scale, so the layout, through Measurer, sees the widths of the font size
 * that is drawn. DrawRows works downwards in local coordinates with y up and passes each run to
 * DrawRun, which maps it to pixels and adds one op.
 */
#include "platform/draw/text_painter.h"
#include "platform/elements/label.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace keldrim {

// Rounds to nearest, so a small size can give 0; callers either return early or raise it to 1.
int TextPainter::PixelSize(float size) const {
  return static_cast<int>(std::lround(size * raster_.View().Scale()));
}

float TextPainter::TextWidth(FontFace face, float size, std::string_view text) {
  int px = PixelSize(size);
  if (px < 1) return 0;
  return fonts_.Measure(face, px, text) / raster_.View().Scale();
}

float TextPainter::CaretX(FontFace face, float size, std::string_view text, std::size_t caret) {
  int px = PixelSize(size);
  if (px < 1) return 0;
  return fonts_.CaretX(face, px, text, caret) / raster_.View().Scale();
}

// The returned function captures this painter and must not outlive it.
MeasureFn TextPainter::Measurer(FontFace face) {
  return [this, face](std::string_view text, float size) { return TextWidth(face, size, text); };
}

std::pair<float, float> TextPainter::DrawRows(const std::vector<TextRow>& rows, FontFace face,
                                              Color color, float lineSpacing, Vec2 origin, float w,
                                              float h, HAlign ha, VAlign va, const PaintFrame& f,
                                              Color halo, float haloWidth) {
  float scale = raster_.View().Scale();
  float total = 0;
  for (const TextRow& row : rows) total += row.maxSize * lineSpacing;
  // With y up, the box's top is h. For Middle, h 100 and a total of 60 give a top of 80 and a
  // bottom of 20; rows taller than the box stick out equally at both ends.
  float top = va == VAlign::Top ? h : va == VAlign::Middle ? (h + total) / 2 : total;
  top += origin.y;
  const std::pair<float, float> extent{top, top - total};
  bool upright = f.degrees == 0;
  for (const TextRow& row : rows) {
    float rowH = row.maxSize * lineSpacing;
    float rowTop = top;
    top -= rowH;
    // An empty row has already moved `top` down, so it keeps its space.
    if (row.runs.empty()) continue;
    if (upright) {  // rows off the canvas cost nothing
      float canvasTop = f.origin.y + rowTop, canvasBottom = f.origin.y + rowTop - rowH;
      if (canvasBottom > raster_.View().CanvasHeight() || canvasTop < 0) continue;
    }
    float maxAscent = 0, maxHeight = 0;
    for (const TextRun& run : row.runs) {
      int px = std::max(PixelSize(run.size), 1);
      maxAscent = std::max(maxAscent, fonts_.Ascent(face, px) / scale);
      maxHeight = std::max(maxHeight, fonts_.Height(face, px) / scale);
    }
    // Centres the tallest font height in the row and puts all its runs on one baseline: a row of
    // 24 with height 20 and ascent 15 has it 17 below the row's top.
    float baseline = rowTop - (rowH - maxHeight) / 2 - maxAscent;
    float x = origin.x + (ha == HAlign::Left     ? 0
                          : ha == HAlign::Center ? (w - row.width) / 2
                                                 : w - row.width);
    for (const TextRun& run : row.runs) {
      int px = std::max(PixelSize(run.size), 1);
      float runTop = baseline + fonts_.Ascent(face, px) / scale;
      // The halo goes down before the run's own text, so that text lies over it, and its returned
      // widths are ignored so that x moves once per run.
      if (haloWidth > 0 && halo.a > 0) {
        // Eight copies around the glyphs, faint enough that they add up to a soft rim.
        const float d = haloWidth, k = 0.7071f * haloWidth;
        for (Vec2 o : {Vec2{d, 0}, Vec2{-d, 0}, Vec2{0, d}, Vec2{0, -d}, Vec2{k, k}, Vec2{-k, k},
                       Vec2{k, -k}, Vec2{-k, -k}})
          DrawRun(run.text, face, run.size, halo, {x + o.x, runTop + o.y}, f);
      }
      x += DrawRun(run.text, face, run.size, color, {x, runTop}, f);
    }
  }
  return extent;
}

float TextPainter::DrawRun(std::string_view text, FontFace face, float size, Color color,
                           Vec2 topLeft, const PaintFrame& f, int cropLeft, float maxWidth) {
  int px = PixelSize(size);
  if (px < 1 || text.empty()) return 0;
  TextImage tex = texts_.Image(text, face, px, color);
  float scale = raster_.View().Scale();
  // Undrawable text still reports its width, so the runs after it keep their place.
  if (!tex.drawable) return tex.w / scale;
  cropLeft = std::clamp(cropLeft, 0, tex.w);
  int shownW = tex.w - cropLeft;
  // A texture 120 pixels wide with 20 cropped leaves 100; a maxWidth of 40 at scale 2 limits that
  // to 80, and 40 is returned.
  if (maxWidth >= 0) shownW = std::min(shownW, static_cast<int>(std::lround(maxWidth * scale)));
  if (shownW <= 0) return 0;
  float tw = shownW / scale, th = tex.h / scale;
  // `topLeft` is the corner of the visible part, after the crop. Mapping the centre lets upright
  // and rotated text be placed the same way, half the size to each side.
  Vec2 centre = raster_.View().CanvasToPixel(f.ToCanvas({topLeft.x + tw / 2, topLeft.y - th / 2}));
  TextOp op;
  op.text = std::string(text);
  op.face = face;
  op.pixelSize = px;
  op.color = color;
  op.src = {cropLeft, 0, shownW, tex.h};
  if (f.degrees == 0) {
    // Whole pixels keep unrotated text crisp.
    op.upright = true;
    op.dst = {static_cast<int>(std::lround(centre.x - shownW / 2.0f)),
              static_cast<int>(std::lround(centre.y - tex.h / 2.0f)), shownW, tex.h};
    op.bounds = op.dst;
  } else {
    op.upright = false;
    op.fdst = {centre.x - shownW / 2.0f, centre.y - tex.h / 2.0f, static_cast<float>(shownW),
               static_cast<float>(tex.h)};
    op.angle = -f.degrees;
    float c = std::abs(f.cosA), s = std::abs(f.sinA);
    // Half the extents of the rotated rectangle: 100 by 20 turned by 90 degrees gives 10 and 50.
    // The bounds add a pixel on each side.
    float hw = (shownW * c + tex.h * s) / 2, hh = (shownW * s + tex.h * c) / 2;
    op.bounds =
        PixelBounds(centre.x - hw - 1, centre.y - hh - 1, centre.x + hw + 1, centre.y + hh + 1);
  }
  raster_.List().Add(std::move(op));
  return tw;
}

// Unlike TextWidth, a size that rounds to 0 is measured at one pixel here.
float TextPainter::LineHeight(FontFace face, float size) const {
  int px = std::max(PixelSize(size), 1);
  return fonts_.Height(face, px) / raster_.View().Scale();
}

}  // namespace keldrim
