#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/element.h"

namespace keldrim {

enum class FontFace { Sans, SansBold, Segment };
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

class ScrollBar;

// Text. With rich text on, a span enclosed in <size=N>...</size> is drawn at size N;
// labels that show what a user typed keep rich text off, so nothing typed is read as
// markup. A label bound to a scroll bar shows the part of its lines that the bar selects
// (value 0: the end of the text) and draws only those lines.
class Label : public Element {
 public:
  using Element::Element;
  ElementKind Kind() const override { return ElementKind::Label; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text);
  void Append(std::string_view more);  // same as SetText(Text() + more), without the copy
  const Color& GetColor() const { return color_; }
  void SetColor(Color c);
  float FontSize() const { return fontSize_; }
  void SetFontSize(float size);
  FontFace Face() const { return face_; }
  void SetFace(FontFace f);
  HAlign HAlignment() const { return hAlign_; }
  VAlign VAlignment() const { return vAlign_; }
  void SetAlignment(HAlign h, VAlign v);
  bool RichText() const { return richText_; }
  void SetRichText(bool on);
  bool Wrap() const { return wrap_; }
  void SetWrap(bool on);
  float LineSpacing() const { return lineSpacing_; }  // multiple of the font size
  void SetLineSpacing(float factor);
  // A line wider than the box is drawn smaller, down to `minScale` of its size, before it is
  // wrapped or cut (1: never smaller).
  float ShrinkLimit() const { return shrinkLimit_; }
  void SetShrinkToFit(float minScale);
  // A glow of `color` around the glyphs, `width` canvas units wide (0: none), which keeps
  // dark text legible on a dark ground.
  const Color& HaloColor() const { return haloColor_; }
  float HaloWidth() const { return haloWidth_; }
  void SetHalo(Color color, float width);

  // Byte offsets where each line starts (always at least one entry, 0).
  const std::vector<std::size_t>& LineStarts() const { return lineStarts_; }
  std::size_t LineCount() const { return lineStarts_.size(); }
  std::string_view Line(std::size_t index) const;  // without its line feed

  ScrollBar* Scroll() const { return scroll_; }
  void BindScrollBar(ScrollBar* bar);
  // Whole rows of the font size the rectangle holds (at least one).
  std::size_t VisibleLines() const;
  // Moves a bound bar by `lines` (positive: towards the end); false without a bar.
  bool ScrollLines(float lines);
  bool Wheel(float amount) override;
  void Drag(const PointerEvent& e) override;

 private:
  void IndexFrom(std::size_t offset);
  void SizeScrollHandle();
  std::string text_;
  std::vector<std::size_t> lineStarts_{0};
  Color color_ = Color::White();
  float fontSize_ = 40;
  FontFace face_ = FontFace::Sans;
  HAlign hAlign_ = HAlign::Center;
  VAlign vAlign_ = VAlign::Middle;
  bool richText_ = false;
  bool wrap_ = true;
  float lineSpacing_ = 1.2f;
  float shrinkLimit_ = 1;
  Color haloColor_ = Color::Clear();
  float haloWidth_ = 0;
  ScrollBar* scroll_ = nullptr;
};

}  // namespace keldrim
