/*
 * Builds the panel's recurring parts by stacking flat shapes as child elements. AddBox, AddCircle
 * and AddText make the single pieces, and the key, lamp, LED, screw and panel builders combine
 * them. A child's position is relative to its parent's lower left corner, and later children are
 * drawn over earlier ones, so the order of the calls is part of the look. Parts nested under a
 * returned element are shown and hidden along with it.
 */
#include "app/skin.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "platform/elements/button.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"

namespace keldrim::skin {

// Clamping keeps a factor above 1 within range: a channel of 0.8 scaled by 1.5 gives 1, not 1.2.
// The colour's own alpha is dropped in favour of the argument.
Color Scaled(Color c, float k, float alpha) {
  return {std::clamp(c.r * k, 0.f, 1.f), std::clamp(c.g * k, 0.f, 1.f),
          std::clamp(c.b * k, 0.f, 1.f), alpha};
}

Color WithAlpha(Color c, float alpha) {
  c.a = alpha;
  return c;
}

Image& AddBox(Element& parent, std::string name, Box box, Color color, float radius) {
  auto& img = parent.AddChild<Image>(std::move(name));
  img.SetRect(box.x, box.y, box.w, box.h);
  img.SetColor(color);
  img.SetShape(radius > 0 ? Shape::RoundedRect : Shape::Rect, radius);
  return img;
}

// The rectangle is the square around the circle: centre (100, 100) with radius 20 gives a corner
// at (80, 80) and sides of 40.
Image& AddCircle(Element& parent, std::string name, Vec2 centre, float radius, Color color) {
  auto& img = parent.AddChild<Image>(std::move(name));
  img.SetRect(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius);
  img.SetColor(color);
  img.SetShape(Shape::Circle);
  return img;
}

Image& AddRing(Element& parent, std::string name, Vec2 centre, float radius, float thickness,
               Color color) {
  auto& img = AddCircle(parent, std::move(name), centre, radius, color);
  img.SetShape(Shape::Ring, 0, thickness);
  return img;
}

Label& AddText(Element& parent, std::string name, std::string text, Box box, TextStyle style) {
  auto& label = parent.AddChild<Label>(std::move(name));
  label.SetRect(box.x, box.y, box.w, box.h);
  label.SetFontSize(style.size);
  label.SetColor(style.color);
  label.SetFace(style.face);
  label.SetAlignment(style.h, style.v);
  label.SetRichText(false);
  label.SetWrap(false);
  label.SetText(std::move(text));
  return label;
}

TextStyle PanelText(float size, Color color) {
  TextStyle s;
  s.size = size;
  s.color = color;
  s.h = HAlign::Left;
  s.v = VAlign::Top;
  return s;
}

KeyStyle Key() { return {}; }

KeyStyle KeyLit() {
  KeyStyle s;
  s.face = kKeyLit;
  s.edge = kKeyLitEdge;
  s.text = kKeyLitText;
  return s;
}

KeyStyle DialogKey() {
  KeyStyle s;
  s.face = Color::Rgb(48, 52, 60);
  s.edge = Color::Rgb(120, 126, 136);
  s.radius = 14;
  return s;
}

KeyStyle DangerKey() {
  KeyStyle s = DialogKey();
  s.face = kDanger;
  s.edge = kDangerEdge;
  return s;
}

// The name is copied into the key, not moved, because the sheen and label names are still to be
// made from it. On a key 76 high the sheen runs from 38 to 72, 4 short of the top edge, and its
// radius shrinks by the same 4 but never below zero. The label comes last so that it lies over the
// sheen.
Button& AddKey(Element& parent, std::string name, std::string legend, Box box,
               const KeyStyle& style) {
  auto& key = parent.AddChild<Button>(name);
  key.SetRect(box.x, box.y, box.w, box.h);
  key.SetColor(style.face);
  key.SetShape(Shape::RoundedRect, style.radius);
  key.SetOutline(style.edge, 3);
  key.raycastTarget = true;
  // A faint sheen over the upper half reads as a moulded key top.
  AddBox(key, name + "Sheen", {4, box.h * 0.5f, box.w - 8, box.h * 0.5f - 4},
         Color::Rgb(255, 255, 255, 0.06f), std::max(0.f, style.radius - 4));
  TextStyle text;
  text.size = style.fontSize;
  text.color = style.text;
  text.face = style.font;
  AddText(key, name + "Label", std::move(legend), {0, 0, box.w, box.h}, text);
  return key;
}

// Both faces occupy the same box and get their own copy of `onClick`, so a press acts the same
// whichever one shows. Swapping them is left to the caller, who must hide one when showing the
// other.
KeyFaces AddKeyFaces(Element& parent, const std::string& offName, const std::string& onName,
                     const std::string& legend, Box box, float fontSize,
                     const std::function<void()>& onClick) {
  KeyStyle off = Key();
  off.fontSize = fontSize;
  KeyStyle on = KeyLit();
  on.fontSize = fontSize;
  Button& offKey = AddKey(parent, offName, legend, box, off);
  offKey.onClick = onClick;
  Button& onKey = AddKey(parent, onName, legend, box, on);
  onKey.onClick = onClick;
  onKey.Hide();
  return {offKey, onKey};
}

Button& AddFaultFace(Element& parent, std::string name, std::string legend, Box box, float fontSize,
                     const std::function<void()>& onClick) {
  KeyStyle style = DangerKey();
  style.fontSize = fontSize;
  // DangerKey carries the dialog keys' radius of 14; this restores the panel keys' 18 so that the
  // face matches the key it covers.
  style.radius = Key().radius;
  Button& face = AddKey(parent, std::move(name), std::move(legend), box, style);
  face.onClick = onClick;
  face.Hide();
  return face;
}

// The socket and the lamp are siblings, so hiding the lamp uncovers the unlit glass. The socket is
// 9 larger than the lamp all round, which puts its local centre at radius + 9: with radius 20, at
// (29, 29).
Image& AddLamp(Element& parent, std::string name, Vec2 centre, float radius, Color lit) {
  // Socket: a dark bezel ring around unlit glass of the lamp's own tint.
  auto& socket = AddCircle(parent, name + "Socket", centre, radius + 9, Color::Rgb(14, 15, 17));
  socket.SetOutline(Color::Rgb(70, 74, 82), 2);
  AddCircle(socket, name + "Glass", {radius + 9, radius + 9}, radius, Scaled(lit, 0.22f));
  AddCircle(socket, name + "GlassGlint", {radius + 9 - radius * 0.35f, radius + 9 + radius * 0.38f},
            radius * 0.3f, Color::Rgb(255, 255, 255, 0.10f));

  // The lamp: halo, lens, inner hot spot and a glint; drawn over the socket.
  float halo = radius * 1.75f;
  // The returned element is the outermost halo, and the brighter layers are its children, centred
  // at (halo, halo). With radius 20 the halo is 35 and its square 70 wide. `name` is moved from
  // here, so the layers take theirs from lamp.Name().
  auto& lamp = AddCircle(parent, std::move(name), centre, halo, WithAlpha(lit, 0.16f));
  Vec2 c{halo, halo};
  AddCircle(lamp, lamp.Name() + "Halo", c, radius * 1.3f, WithAlpha(lit, 0.22f));
  AddCircle(lamp, lamp.Name() + "Lens", c, radius, lit);
  // Mixes 40% of the lamp's colour with 60% white: a channel at 0 rises to 0.6 and one at 1 stays
  // at 1.
  AddCircle(lamp, lamp.Name() + "Core", c, radius * 0.55f,
            {lit.r * 0.4f + 0.6f, lit.g * 0.4f + 0.6f, lit.b * 0.4f + 0.6f, 0.55f});
  AddCircle(lamp, lamp.Name() + "Glint", {c.x - radius * 0.35f, c.y + radius * 0.38f},
            radius * 0.28f, Color::Rgb(255, 255, 255, 0.65f));
  return lamp;
}

// Both images share a centre, and `on` is added second so that it covers `off`. Neither is hidden
// here; the caller chooses what shows.
LedPair AddLedPair(Element& parent, std::string onName, std::string offName, Vec2 centre,
                   float radius, Color lit) {
  LedPair pair;
  auto& off = AddCircle(parent, std::move(offName), centre, radius, Scaled(lit, 0.18f));
  off.SetOutline(Color::Rgb(8, 8, 10), 2);
  AddCircle(off, off.Name() + "Glint", {radius * 0.7f, radius * 1.3f}, radius * 0.3f,
            Color::Rgb(255, 255, 255, 0.08f));
  pair.off = &off;

  float halo = radius * 2.2f;
  auto& on = AddCircle(parent, std::move(onName), centre, halo, WithAlpha(lit, 0.18f));
  Vec2 c{halo, halo};
  AddCircle(on, on.Name() + "Lens", c, radius, lit);
  AddCircle(on, on.Name() + "Glint", {c.x - radius * 0.3f, c.y + radius * 0.3f}, radius * 0.32f,
            Color::Rgb(255, 255, 255, 0.7f));
  pair.on = &on;
  return pair;
}

void AddScrew(Element& parent, std::string name, Vec2 centre, float radius, float angle) {
  auto& head = AddCircle(parent, name, centre, radius, kScrew);
  head.SetOutline(Color::Rgb(40, 42, 46), 2);
  // The slot is centred on the head: radius 10 gives x from 2 to 18 and y from 7.5 to 12.5, both
  // around 10. The pivot in its middle keeps it centred as it turns.
  auto& slot =
      AddBox(head, name + "Slot", {radius * 0.2f, radius - 2.5f, radius * 1.6f, 5}, kScrewSlot);
  slot.SetPivot({0.5f, 0.5f});
  slot.SetLocalRotation(angle);
}

// Shadow, body and heading go in first, so content the caller adds later lies over them. The
// shadow shows 10 to the right and 14 below. An empty heading leaves out the rule as well.
Element& AddPanel(Element& parent, std::string name, Box box, std::string heading) {
  auto& panel = parent.AddChild<Element>(name);
  panel.SetRect(box.x, box.y, box.w, box.h);
  AddBox(panel, name + "Shadow", {10, -14, box.w, box.h}, Color::Rgb(0, 0, 0, 0.45f), 28);
  auto& body = AddBox(panel, name + "Body", {0, 0, box.w, box.h}, kPanel, 26);
  body.SetOutline(kPanelEdge, 3);
  body.raycastTarget = true;  // a press on the panel must not reach the device below
  if (!heading.empty()) {
    TextStyle h;
    h.size = 40;
    h.color = kAccent;
    h.face = FontFace::SansBold;
    h.h = HAlign::Left;
    // The width stops 144 short of the right edge, while the close key begins 100 from it, so the
    // two do not overlap.
    AddText(panel, name + "Heading", std::move(heading), {36, box.h - 86, box.w - 180, 64}, h);
    AddBox(panel, name + "Rule", {30, box.h - 100, box.w - 60, 2}, Color::Rgb(96, 102, 112, 0.6f));
  }
  return panel;
}

// On a 1000 x 1400 panel the key spans 900 to 972 across and 1308 to 1380 up, just above the
// heading's rule at 1300.
Button& AddCloseKey(Element& panel, std::string name, float panelW, float panelH) {
  KeyStyle x = DialogKey();
  x.fontSize = 36;
  return AddKey(panel, std::move(name), "X", {panelW - 100, panelH - 92, 72, 72}, x);
}

}  // namespace keldrim::skin
