// The status lamps and the indicator LEDs, each row in its own recess under a cover plate.
#include <array>
#include <string>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"

namespace keldrim {

using namespace skin;
using namespace layout;

namespace {

// The lip is a dark strip just inside the upper edge: it ends at box.h - 3, where the outline of
// width 3 begins, and it is inset by the same 3 at the sides.
Image& AddRecess(Element& parent, const std::string& name, Box box) {
  auto& recess = AddBox(parent, name, box, kRecess, 20);
  recess.SetOutline(kRecessEdge, 3);
  AddBox(recess, name + "Lip", {3, box.h - 10, box.w - 6, 7}, Color::Rgb(0, 0, 0, 0.35f), 4);
  return recess;
}

}  // namespace

// Elements added later are drawn over earlier ones, so the recesses come first, the lamps and LEDs
// next and the cover plates last. Along the way each element's pointer is stored in the receiver,
// which needs them to switch the lights.
void BuildLamps(MainSceneParts& p) {
  Element& d = p.device;
  ITCmod& itc = p.itc;

  // ---- lamps: ready, word, scan, receive, wait ----
  AddRecess(d, "LampRecess", {kScreenX, kLampsY, kScreenW, kLampsH});
  struct LampSpec {
    const char* name;
    const char* legend;
    Color lit;
    // A pointer to member lets each table row name the receiver field it fills, so that a lamp and
    // its wiring cannot drift apart.
    Element* ITCmod::*field;
  };
  const std::array<LampSpec, 5> lamps{{
      {"blackL", "READY", kLampBlack, &ITCmod::blackL},
      {"blueL", "WORD", kLampBlue, &ITCmod::blueL},
      {"redL", "SCAN", kLampRed, &ITCmod::redL},
      {"greenL", "RECV", kLampGreen, &ITCmod::greenL},
      {"yellowL", "WAIT", kLampYellow, &ITCmod::yellowL},
  }};
  TextStyle legend;
  legend.size = 19;
  legend.color = kLegend;
  legend.face = FontFace::SansBold;
  for (std::size_t i = 0; i < lamps.size(); ++i) {
    // The row is five cells of 180 across the 900 wide screen, with centres at x 180, 360, 540,
    // 720 and 900. Another lamp would need a new spacing.
    const float cx = kScreenX + 90 + 180 * static_cast<float>(i);
    Image& lamp = AddLamp(d, lamps[i].name, {cx, kLampsY + 72}, 28, lamps[i].lit);
    AddText(d, std::string(lamps[i].name) + "Legend", lamps[i].legend,
            {cx - 80, kLampsY + 6, 160, 26}, legend);
    // Off, ready: only the ready lamp is lit.
    if (i != 0) lamp.Hide();
    itc.*lamps[i].field = &lamp;
  }

  // ---- indicator pairs: signal, receive, decode, output ----
  AddRecess(d, "LedRecess", {kScreenX, kLedsY, kScreenW, kLedsH});
  struct PairSpec {
    const char* on;
    const char* off;
    const char* legend;
    Element* ITCmod::*onField;
    Element* ITCmod::*offField;
  };
  const std::array<PairSpec, 4> pairs{{
      {"on", "off", "SIG", &ITCmod::on, &ITCmod::off},
      {"on2", "off2", "RX", &ITCmod::on2, &ITCmod::off2},
      {"on3", "off3", "DEC", &ITCmod::on3, &ITCmod::off3},
      {"on4", "off4", "OUT", &ITCmod::on4, &ITCmod::off4},
  }};
  // The lamps' legend style is reused with a larger size and left alignment; the lamp legends are
  // already made, so they keep theirs.
  legend.size = 24;
  legend.h = HAlign::Left;
  for (std::size_t i = 0; i < pairs.size(); ++i) {
    // Four cells of 225: the first centre is 90 + 112.5 = 202.5. The LED sits 40 left of it and
    // the legend starts 14 left of it, so the pair looks centred.
    const float cx = kScreenX + kScreenW / 8 + kScreenW / 4 * static_cast<float>(i);
    const Vec2 led{cx - 40, kLedsY + kLedsH / 2};
    // The on and off LEDs share one spot and one of them is hidden at a time, so both pointers go
    // to the receiver.
    LedPair pair = AddLedPair(d, pairs[i].on, pairs[i].off, led, 13, kLampGreen);
    pair.on->Hide();  // dark: the off LED shows
    AddText(d, std::string(pairs[i].on) + "Legend", pairs[i].legend,
            {cx - 14, kLedsY + 26, 100, 40}, legend);
    itc.*pairs[i].onField = pair.on;
    itc.*pairs[i].offField = pair.off;
  }

  // Each plate reaches 6 beyond its recess on every side, hence the 12 in width and height, so
  // that the recess outline is covered too.
  itc.Hplate = &AddCoverPlate(d, "Hplate", {kScreenX - 6, kLampsY - 6, kScreenW + 12, kLampsH + 12},
                              "STATUS LAMPS");
  itc.Splate = &AddCoverPlate(d, "Splate", {kScreenX - 6, kLedsY - 6, kScreenW + 12, kLedsH + 12},
                              "SIGNAL CHAIN");
}

}  // namespace keldrim
