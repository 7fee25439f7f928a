// Text fields: the box, the text (or the placeholder) scrolled to keep the caret in view,
// and while focused the caret and any selection. A field that shows its text through a
// label draws only the caret and selection, after the label's text and in its frame, and
// its placeholder while the text is empty.
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "platform/draw/element_kinds.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"
#include "platform/elements/text_input.h"

namespace keldrim {
namespace {

// Behind the text of a field whose whole text is selected.
constexpr Color kSelection{0.25f, 0.5f, 1.0f, 0.35f};

void RecordCaretAfterLabel(const TextInput& t, const Label& l, Color caretColor, float caretW,
                           Recorder& out) {
  PaintFrame lf = FrameOf(l);
  const RectTransform& lr = l.Rect();
  float tw = std::min(out.text.TextWidth(l.Face(), l.FontSize(), t.Text()), lr.w);
  float left = l.HAlignment() == HAlign::Left     ? 0
               : l.HAlignment() == HAlign::Center ? (lr.w - tw) / 2
                                                  : lr.w - tw;
  float before = out.text.CaretX(l.Face(), l.FontSize(), t.Text(), t.Caret());
  float x = left + std::min(before, tw);
  float ch = l.FontSize();
  Rasteriser& shapes = out.shapes;
  if (t.AllSelected())
    shapes.FillShape(lf, shapes.Spec(Shape::Rect, tw, ch), kSelection, {left, (lr.h - ch) / 2});
  shapes.FillShape(lf, shapes.Spec(Shape::Rect, caretW, ch), caretColor, {x, (lr.h - ch) / 2});
}

}  // namespace

std::uint64_t WatchTextInput(const Element& e) {
  const Label* l = static_cast<const TextInput&>(e).TextLabel();
  if (!l) return 0;
  // The label's own look, and its place and whether it is shown, which its ancestors
  // decide too.
  std::uint64_t stamp = l->DrawStamp();
  for (const Element* at = l; at; at = at->Parent())
    stamp = std::max({stamp, at->FrameStamp(), at->ShownStamp()});
  return stamp;
}

void RecordTextInput(const Element& e, const PaintFrame& f, Recorder& out) {
  const auto& t = static_cast<const TextInput&>(e);
  RecordImageBody(t, f, Color::White(), out);
  Rasteriser& shapes = out.shapes;
  TextPainter& text = out.text;
  const RectTransform& r = t.Rect();
  float caretW = std::max(2 / shapes.View().Scale(), t.FontSize() * 0.06f);
  if (const Label* l = t.TextLabel()) {
    if (!l->IsShown()) return;
    if (t.Text().empty() && !t.Placeholder().empty()) {
      const RectTransform& lr = l->Rect();
      const float pw = text.TextWidth(l->Face(), l->FontSize(), t.Placeholder());
      const float left = l->HAlignment() == HAlign::Left     ? 0
                         : l->HAlignment() == HAlign::Center ? (lr.w - pw) / 2
                                                             : lr.w - pw;
      const float top = (lr.h + text.LineHeight(l->Face(), l->FontSize())) / 2;
      text.DrawRun(t.Placeholder(), l->Face(), l->FontSize(), t.PlaceholderColor(),
                   {std::max(0.0f, left), top}, FrameOf(*l), 0, lr.w);
    }
    if (t.Focused()) RecordCaretAfterLabel(t, *l, l->GetColor(), caretW, out);
    return;
  }
  float pad = t.FontSize() * 0.3f;
  float inner = std::max(0.0f, r.w - 2 * pad);
  bool empty = t.Text().empty();
  const std::string& shown = empty ? t.Placeholder() : t.Text();
  Color color = empty ? t.PlaceholderColor() : t.TextColor();
  float th = text.LineHeight(FontFace::Sans, t.FontSize());
  float tw = text.TextWidth(FontFace::Sans, t.FontSize(), shown);
  // Where the caret falls in the text; a text wider than the field scrolls just far
  // enough that the caret stays in view (at its right edge), so Home shows the start and
  // typing at the end shows the end.
  float before = empty ? 0 : text.CaretX(FontFace::Sans, t.FontSize(), t.Text(), t.Caret());
  before = std::min(before, tw);
  float scroll = 0;
  if (!empty && tw > inner) scroll = std::clamp(before + caretW - inner, 0.0f, tw - inner);
  int crop = static_cast<int>(std::lround(scroll * shapes.View().Scale()));
  float top = (r.h + th) / 2;
  float drawn =
      text.DrawRun(shown, FontFace::Sans, t.FontSize(), color, {pad, top}, f, crop, inner);
  if (t.Focused()) {
    float x = pad + std::clamp(before - scroll, 0.0f, inner);
    float y = (r.h - t.FontSize()) / 2;
    if (t.AllSelected())
      shapes.FillShape(f, shapes.Spec(Shape::Rect, drawn, t.FontSize()), kSelection, {pad, y});
    shapes.FillShape(f, shapes.Spec(Shape::Rect, caretW, t.FontSize()), t.TextColor(), {x, y});
  }
}

}  // namespace keldrim
