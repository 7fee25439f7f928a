/*
 * Holds the appearance of a flat shape as plain fields that getters read back, starting as a white
 * rectangle without an outline; the text entry derives from it and so carries the same fields for
 * its box.
 */
#pragma once
#include "platform/runtime/element.h"

namespace keldrim {

enum class Shape { Rect, RoundedRect, Circle, Ring };

// A coloured shape: panels, lamps, faces, plates.
class Image : public Element {
 public:
  using Element::Element;
  ElementKind Kind() const override { return ElementKind::Image; }
  const Color& GetColor() const { return color_; }
  void SetColor(Color c);
  Shape GetShape() const { return shape_; }
  // An omitted radius or thickness arrives as 0, not as the value set earlier.
  void SetShape(Shape s, float cornerRadius = 0, float ringThickness = 0);
  float CornerRadius() const { return cornerRadius_; }
  float RingThickness() const { return ringThickness_; }
  // Optional outline drawn inside the shape's edge (width 0: none).
  void SetOutline(Color c, float width);
  const Color& OutlineColor() const { return outlineColor_; }
  float OutlineWidth() const { return outlineWidth_; }

 private:
  Color color_ = Color::White();
  Shape shape_ = Shape::Rect;
  float cornerRadius_ = 0;
  float ringThickness_ = 0;
  Color outlineColor_ = Color::Clear();
  float outlineWidth_ = 0;
};

}  // namespace keldrim
