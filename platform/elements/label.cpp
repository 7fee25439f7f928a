#include <algorithm>

#include "platform/elements/label.h"
#include "platform/elements/scroll_bar.h"

namespace keldrim {
namespace {

// Lines a wheel notch scrolls.
constexpr float kLinesPerNotch = 3;

}  // namespace

void Label::SetText(std::string text) {
  if (text == text_) return;
  text_ = std::move(text);
  lineStarts_.assign(1, 0);
  IndexFrom(0);
  SizeScrollHandle();
  MarkDirty();
}

void Label::Append(std::string_view more) {
  if (more.empty()) return;
  std::size_t from = text_.size();
  text_.append(more);
  IndexFrom(from);
  SizeScrollHandle();
  MarkDirty();
}

void Label::IndexFrom(std::size_t offset) {
  for (std::size_t at = text_.find('\n', offset); at != std::string::npos;
       at = text_.find('\n', at + 1))
    lineStarts_.push_back(at + 1);
}

std::string_view Label::Line(std::size_t index) const {
  if (index >= lineStarts_.size()) return {};
  std::size_t begin = lineStarts_[index];
  std::size_t end = index + 1 < lineStarts_.size() ? lineStarts_[index + 1] - 1 : text_.size();
  return std::string_view(text_).substr(begin, end - begin);
}

void Label::SetColor(Color c) { SetDrawn(color_, c); }

void Label::SetFontSize(float size) {
  if (fontSize_ == size) return;
  fontSize_ = size;
  SizeScrollHandle();
  MarkDirty();
}

void Label::SetFace(FontFace f) { SetDrawn(face_, f); }

void Label::SetHalo(Color color, float width) {
  if (haloColor_ == color && haloWidth_ == width) return;
  haloColor_ = color;
  haloWidth_ = width;
  MarkDirty();
}

void Label::SetAlignment(HAlign h, VAlign v) {
  if (hAlign_ == h && vAlign_ == v) return;
  hAlign_ = h;
  vAlign_ = v;
  MarkDirty();
}

void Label::SetRichText(bool on) { SetDrawn(richText_, on); }

void Label::SetWrap(bool on) { SetDrawn(wrap_, on); }

void Label::SetLineSpacing(float factor) { SetDrawn(lineSpacing_, factor); }

void Label::SetShrinkToFit(float minScale) { SetDrawn(shrinkLimit_, minScale); }

void Label::BindScrollBar(ScrollBar* bar) {
  if (scroll_ == bar) return;
  scroll_ = bar;
  SizeScrollHandle();
  MarkDirty();
}

void Label::SizeScrollHandle() {
  if (!scroll_) return;
  // The handle shows the share of lines in view, counting unwrapped lines (fonts are the
  // backend's); a floor keeps it large enough to grab in a long history.
  constexpr float kMinHandle = 0.05f;
  float lineHeight = std::max(1.0f, fontSize_ * lineSpacing_);
  float inView = Rect().h / lineHeight;
  float share = inView / static_cast<float>(LineCount());
  scroll_->SetSize(std::clamp(share, kMinHandle, 1.0f));
}

std::size_t Label::VisibleLines() const {
  float rowH = std::max(fontSize_ * lineSpacing_, 1e-3f);
  return std::max<std::size_t>(1, static_cast<std::size_t>(Rect().h / rowH));
}

bool Label::ScrollLines(float lines) {
  if (!scroll_) return false;
  // Value 1 shows the start of the text, 0 its end, over the lines that do not fit.
  std::size_t visible = VisibleLines(), n = LineCount();
  if (n <= visible) return true;
  scroll_->SetValue(scroll_->Value() - lines / static_cast<float>(n - visible));
  return true;
}

bool Label::Wheel(float amount) { return ScrollLines(-amount * kLinesPerNotch); }

void Label::Drag(const PointerEvent& e) {
  // The text follows the finger: dragging up brings later lines into view.
  ScrollLines(e.delta.y / std::max(fontSize_ * lineSpacing_, 1e-3f));
}

}  // namespace keldrim
