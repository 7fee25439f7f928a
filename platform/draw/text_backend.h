#pragma once
// What drawing text needs from a font engine: its metrics in output pixels, and the size
// of a text as its texture will be drawn. The text painter lays text out with these; the
// texture itself is only handed to the PaintDevice that copies it.
#include <cstddef>
#include <string_view>

#include "platform/elements/label.h"

namespace keldrim {

class FontMetrics {
 public:
  virtual ~FontMetrics() = default;
  // Width in pixels of `text` as drawn.
  virtual int Measure(FontFace face, int pixelSize, std::string_view text) = 0;
  // Pixels from the left of `text` as drawn to the caret before byte `caret`: in a
  // right-to-left run the caret moves leftwards as the text goes on.
  virtual int CaretX(FontFace face, int pixelSize, std::string_view text, std::size_t caret) = 0;
  virtual int Ascent(FontFace face, int pixelSize) = 0;
  virtual int Height(FontFace face, int pixelSize) = 0;
};

struct TextImage {
  bool drawable = false;  // false for empty or unrenderable text
  int w = 0, h = 0;       // pixels
};

class TextTextures {
 public:
  virtual ~TextTextures() = default;
  // The texture of `text` in `color`, made now if it is not kept.
  virtual TextImage Image(std::string_view text, FontFace face, int pixelSize, Color color) = 0;
};

}  // namespace keldrim
