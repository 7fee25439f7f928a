/*
 * Boils down what an element's drawing depends on to one 64-bit number, so a change in its look
 * shows as a changed number without drawing it. DrawSignature hashes the placement and size, then
 * adds the fields of the element's kind, with AddImage and AddLabel serving the shared ones.
 * ScrolledLines works out which lines of a scrolled label are in view, so that text outside them
 * does not count.
 */
#include "platform/sdl/draw_signature.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#include "platform/waveform.h"

namespace keldrim {
namespace {

// Each value is mixed into the running state, so order matters as well as content: the same
// numbers added in another order give another result.
class Hasher {
 public:
  void Add(std::uint64_t v) {
    h_ ^= v + 0x9e3779b97f4a7c15ull + (h_ << 6) + (h_ >> 2);
    h_ *= 0xff51afd7ed558ccdull;
  }
  // Hashes the bits, not the value, so 0.0 and -0.0 count as different.
  void Add(float f) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &f, sizeof bits);
    Add(static_cast<std::uint64_t>(bits));
  }
  void Add(bool b) { Add(static_cast<std::uint64_t>(b ? 1 : 2)); }
  void Add(int i) { Add(static_cast<std::uint64_t>(static_cast<std::uint32_t>(i))); }
  void Add(Vec2 v) {
    Add(v.x);
    Add(v.y);
  }
  void Add(const Color& c) {
    Add(c.r);
    Add(c.g);
    Add(c.b);
    Add(c.a);
  }
  // Pass text as a string or string_view: a bare char pointer would pick the bool overload and
  // hash only whether it is null. std::hash is stable only within one run of the program, so
  // signatures must not be stored.
  void Add(std::string_view s) {
    Add(static_cast<std::uint64_t>(std::hash<std::string_view>()(s)));
    Add(static_cast<std::uint64_t>(s.size()));
  }
  std::uint64_t Value() const { return h_; }

 private:
  std::uint64_t h_ = 1469598103934665603ull;
};

// Also used for buttons, text inputs and dropdowns, which are images with more state on top.
void AddImage(Hasher& h, const Image& img) {
  h.Add(static_cast<int>(img.GetShape()));
  h.Add(img.GetColor());
  h.Add(img.CornerRadius());
  h.Add(img.RingThickness());
  h.Add(img.OutlineColor());
  h.Add(img.OutlineWidth());
  if (img.Kind() == ElementKind::FillImage) {
    const auto& fill = static_cast<const FillImage&>(img);
    h.Add(fill.Fill());
    h.Add(static_cast<int>(fill.Method()));
    h.Add(fill.StartAngle());
    h.Add(fill.Clockwise());
  }
}

void AddLabel(Hasher& h, const Label& l) {
  h.Add(l.GetColor());
  h.Add(l.FontSize());
  h.Add(static_cast<int>(l.Face()));
  h.Add(static_cast<int>(l.HAlignment()));
  h.Add(static_cast<int>(l.VAlignment()));
  h.Add(l.RichText());
  h.Add(l.Wrap());
  h.Add(l.LineSpacing());
  h.Add(l.HaloColor());
  h.Add(l.HaloWidth());
  LineWindow window = ScrolledLines(l);
  h.Add(window.scrolled);
  if (!window.scrolled) {
    h.Add(std::string_view(l.Text()));
    return;
  }
  // Only the lines in view are drawn, so only they count.
  h.Add(window.atEnd);
  // The first index counts too, so scrolling through identical lines still changes the signature.
  h.Add(static_cast<std::uint64_t>(window.first));
  for (std::size_t i = window.first; i < window.first + window.count; ++i) h.Add(l.Line(i));
}

}  // namespace

LineWindow ScrolledLines(const Label& label) {
  LineWindow w;
  const ScrollBar* bar = label.Scroll();
  std::size_t n = label.LineCount();
  std::size_t visible = label.VisibleLines();
  if (!bar || n <= visible) return w;
  // Value 1 shows the start of the text, 0 its end.
  std::size_t maxFirst = n - visible;
  double from = (1.0 - std::clamp(bar->Value(), 0.0f, 1.0f)) * static_cast<double>(maxFirst);
  w.scrolled = true;
  w.first = std::min(maxFirst, static_cast<std::size_t>(std::llround(from)));
  w.count = visible;
  w.atEnd = w.first == maxFirst;
  return w;
}

// A newly drawn property must be added here as well, or a change to it leaves the signature as it
// was. Kinds without a case count by kind, placement and size alone.
std::uint64_t DrawSignature(const Element& e, Vec2 origin, float degrees) {
  Hasher h;
  const RectTransform& r = e.Rect();
  h.Add(static_cast<int>(e.Kind()));
  h.Add(origin);
  h.Add(degrees);
  h.Add(r.w);
  h.Add(r.h);
  switch (e.Kind()) {
    case ElementKind::Image:
    case ElementKind::FillImage:
      AddImage(h, static_cast<const Image&>(e));
      break;
    case ElementKind::Button: {
      const auto& b = static_cast<const Button&>(e);
      AddImage(h, b);
      h.Add(b.Interactable());
      h.Add(b.Pressed());
      h.Add(b.Hovered());
      h.Add(b.pressedTint);
      h.Add(b.disabledTint);
      break;
    }
    case ElementKind::Label:
      AddLabel(h, static_cast<const Label&>(e));
      break;
    case ElementKind::Slider: {
      const auto& s = static_cast<const Slider&>(e);
      h.Add(s.background);
      h.Add(s.fillColor);
      h.Add(s.handleColor);
      h.Add(s.Normalized());
      h.Add(s.interactable);
      break;
    }
    case ElementKind::ScrollBar: {
      const auto& s = static_cast<const ScrollBar&>(e);
      h.Add(s.trackColor);
      h.Add(s.handleColor);
      h.Add(s.Size());
      h.Add(s.Value());
      break;
    }
    case ElementKind::TextInput: {
      const auto& t = static_cast<const TextInput&>(e);
      AddImage(h, t);
      h.Add(t.Focused());
      h.Add(t.Caret());
      h.Add(t.AllSelected());
      h.Add(std::string_view(t.Text()));
      h.Add(t.fontSize);
      if (const Label* l = t.textLabel) {
        // The caret sits after the label's text, in the label's frame.
        Vec2 corners[4];
        // One corner with the rotation and size stands for the label's frame, so the other corners
        // are not hashed.
        l->WorldCorners(corners);
        h.Add(l->IsShown());
        h.Add(corners[0]);
        h.Add(l->WorldRotation());
        h.Add(l->Rect().w);
        h.Add(l->Rect().h);
        h.Add(static_cast<int>(l->HAlignment()));
        h.Add(static_cast<int>(l->Face()));
        h.Add(l->FontSize());
        h.Add(l->GetColor());
      } else {
        h.Add(std::string_view(t.placeholder));
        h.Add(t.placeholderColor);
        h.Add(t.textColor);
      }
      break;
    }
    case ElementKind::Dropdown: {
      const auto& d = static_cast<const Dropdown&>(e);
      AddImage(h, d);
      h.Add(d.value);
      // Only the chosen option's text counts, and the range check keeps a value such as -1 from
      // reading outside the list.
      if (d.value >= 0 && static_cast<std::size_t>(d.value) < d.options.size())
        h.Add(std::string_view(d.options[static_cast<std::size_t>(d.value)]));
      break;
    }
    case ElementKind::Waveform: {
      const auto& w = static_cast<const Waveform&>(e);
      // The revision stands in for the wave's data, so a change to that data has to change the
      // revision to be noticed.
      h.Add(static_cast<std::uint64_t>(w.Revision()));
      h.Add(w.background);
      h.Add(w.waveColor);
      h.Add(w.markerColor);
      h.Add(w.labelSize);
      break;
    }
    default:
      break;
  }
  return h.Value();
}

}  // namespace keldrim
