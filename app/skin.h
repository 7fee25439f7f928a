#pragma once
// The device look: palette, sizes and builders for the recurring parts of the panel
// (keys with a legend, lamps in sockets, LEDs, overlay panels). Everything is drawn
// from flat shapes; depth comes from stacked translucent layers.
#include <functional>
#include <string>

#include "platform/elements/button.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"

namespace keldrim::skin {

// ---- palette ----
inline constexpr Color kBackdrop = Color::Rgb(9, 10, 12);
inline constexpr Color kBody = Color::Rgb(40, 43, 49);
inline constexpr Color kBodyEdge = Color::Rgb(84, 89, 99);
inline constexpr Color kBodyShade = Color::Rgb(0, 0, 0, 0.28f);
inline constexpr Color kBodySheen = Color::Rgb(255, 255, 255, 0.035f);
inline constexpr Color kRecess = Color::Rgb(21, 23, 27);
inline constexpr Color kRecessEdge = Color::Rgb(12, 13, 15);
inline constexpr Color kBezel = Color::Rgb(13, 14, 16);
inline constexpr Color kBezelEdge = Color::Rgb(66, 70, 78);
inline constexpr Color kLcd = Color::Rgb(8, 22, 13);
inline constexpr Color kLcdEdge = Color::Rgb(24, 52, 32);
inline constexpr Color kLcdGlare = Color::Rgb(190, 255, 210, 0.035f);
inline constexpr Color kLcdGhost = Color::Rgb(22, 46, 29);
inline constexpr Color kLcdBright = Color::Rgb(130, 255, 160);
inline constexpr Color kLcdMid = Color::Rgb(84, 190, 110);
inline constexpr Color kLcdDim = Color::Rgb(60, 140, 84);
inline constexpr Color kLegend = Color::Rgb(156, 162, 172);
inline constexpr Color kLegendDim = Color::Rgb(138, 144, 154);
inline constexpr Color kKey = Color::Rgb(58, 62, 70);
inline constexpr Color kKeyEdge = Color::Rgb(92, 98, 108);
inline constexpr Color kKeyText = Color::Rgb(214, 218, 224);
inline constexpr Color kKeyLit = Color::Rgb(70, 60, 30);
inline constexpr Color kKeyLitEdge = Color::Rgb(214, 168, 52);
inline constexpr Color kKeyLitText = Color::Rgb(255, 206, 84);
inline constexpr Color kPanel = Color::Rgb(20, 22, 26);
inline constexpr Color kPanelEdge = Color::Rgb(96, 102, 112);
inline constexpr Color kPanelText = Color::Rgb(206, 212, 220);
inline constexpr Color kAccent = Color::Rgb(255, 196, 64);
inline constexpr Color kPlate = Color::Rgb(78, 83, 92);
inline constexpr Color kPlateEdge = Color::Rgb(126, 132, 142);
inline constexpr Color kScrew = Color::Rgb(112, 118, 128);
inline constexpr Color kScrewSlot = Color::Rgb(34, 36, 40);
// Dark enough to stay a surface on the night panel, where its legend must read.
inline constexpr Color kDanger = Color::Rgb(84, 24, 22);
inline constexpr Color kDangerEdge = Color::Rgb(230, 90, 76);
// Text entry fields: light text in a dark well, as the screens read, so that neither the
// day nor the night panel shows a glaring block.
inline constexpr Color kField = Color::Rgb(24, 26, 31);
inline constexpr Color kFieldText = Color::Rgb(236, 238, 242);
inline constexpr Color kFieldPlaceholder = Color::Rgb(134, 140, 150);

// Lamp colours when lit.
inline constexpr Color kLampBlack = Color::Rgb(92, 98, 112);
inline constexpr Color kLampBlue = Color::Rgb(40, 110, 255);
inline constexpr Color kLampRed = Color::Rgb(255, 44, 36);
inline constexpr Color kLampGreen = Color::Rgb(40, 240, 90);
inline constexpr Color kLampYellow = Color::Rgb(255, 214, 30);

// Multiplies the colour channels (not alpha) by `k`, and sets alpha.
Color Scaled(Color c, float k, float alpha = 1);
Color WithAlpha(Color c, float alpha);

struct Box {
  float x = 0, y = 0, w = 0, h = 0;
};

// A filled shape. Rounded when `radius` > 0.
Image& AddBox(Element& parent, std::string name, Box box, Color color, float radius = 0);
Image& AddCircle(Element& parent, std::string name, Vec2 centre, float radius, Color color);
Image& AddRing(Element& parent, std::string name, Vec2 centre, float radius, float thickness,
               Color color);

struct TextStyle {
  float size = 32;
  Color color = kLegend;
  FontFace face = FontFace::Sans;
  HAlign h = HAlign::Center;
  VAlign v = VAlign::Middle;
};
// A label with rich text off and wrapping off unless set afterwards.
Label& AddText(Element& parent, std::string name, std::string text, Box box, TextStyle style);
// Running text inside an overlay panel: starts at the top-left corner of its box.
TextStyle PanelText(float size, Color color);

struct KeyStyle {
  Color face = kKey;
  Color edge = kKeyEdge;
  Color text = kKeyText;
  float radius = 18;
  float fontSize = 30;
  FontFace font = FontFace::SansBold;
};
KeyStyle Key();        // a panel key
KeyStyle KeyLit();     // the face of a key whose panel is open
KeyStyle DialogKey();  // keys inside overlay panels
KeyStyle DangerKey();  // destructive confirmation

// A key: a rounded button with a sheen and a centred legend (child "<name>Label").
Button& AddKey(Element& parent, std::string name, std::string legend, Box box,
               const KeyStyle& style);
// A key of two faces in one place, the lit one hidden: what a switch shows off and on.
// Both faces call `onClick`.
struct KeyFaces {
  Button& off;
  Button& on;
};
KeyFaces AddKeyFaces(Element& parent, const std::string& offName, const std::string& onName,
                     const std::string& legend, Box box, float fontSize,
                     const std::function<void()>& onClick);

// A round lamp in its socket. The socket (sibling "<name>Socket", drawn first) stays when
// the lamp is hidden, so a dark lamp still looks fitted. Returns the lamp: shown = lit.
Image& AddLamp(Element& parent, std::string name, Vec2 centre, float radius, Color lit);

// A small LED: `on` (bright, with halo) over `off` (dark), at the same place.
struct LedPair {
  Image* on = nullptr;
  Image* off = nullptr;
};
LedPair AddLedPair(Element& parent, std::string onName, std::string offName, Vec2 centre,
                   float radius, Color lit);

// A key face that says what is wrong in the key's own place ("NO MIC"), in the key's own
// legend size on the danger face, so it reads like a key; hidden until shown. A press on it
// calls `onClick` (a retry).
Button& AddFaultFace(Element& parent, std::string name, std::string legend, Box box, float fontSize,
                     const std::function<void()>& onClick);

// A screw head with a slot.
void AddScrew(Element& parent, std::string name, Vec2 centre, float radius, float angle);

// An overlay panel: a container (shown/hidden as one) holding a drop shadow and a body that
// keeps the pointer from reaching what lies under it, with a heading in its top-left
// corner. Content added to the container lies over the body, in the box's own space.
Element& AddPanel(Element& parent, std::string name, Box box, std::string heading);
// The "X" key that closes an overlay panel of size `panelW` x `panelH`, in its top-right
// corner beside the heading.
Button& AddCloseKey(Element& panel, std::string name, float panelW, float panelH);

}  // namespace keldrim::skin
