// The device body: a graphite case with a bevelled edge, corner screws, the maker's
// mark (the status strip beside it is the gauges').
#include <string>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "platform/elements/label.h"

namespace keldrim {

using namespace skin;
using namespace layout;

void BuildDeviceFace(MainSceneParts& p) {
  Element& d = p.device;
  AddBox(d, "BodyShadow", {kBodyX + 8, kBodyY - 14, kBodyW, kBodyH}, Color::Rgb(0, 0, 0, 0.6f), 84);
  // One fill for the case: the lighter rim is its outline (no second full-size layer).
  auto& body = AddBox(d, "Body", {kBodyX, kBodyY, kBodyW, kBodyH}, kBody, 80);
  body.SetOutline(kBodyEdge, 6);
  AddBox(body, "BodySheen", {6, kBodyH * 0.55f, kBodyW - 12, kBodyH * 0.45f - 6}, kBodySheen, 74);
  // Side grips: fine vertical ribs along both edges.
  for (int i = 0; i < 18; ++i) {
    float y = 520 + static_cast<float>(i) * 44;
    AddBox(d, "GripL" + std::to_string(i), {kBodyX + 10, y, 8, 26}, Color::Rgb(24, 26, 30), 4);
    AddBox(d, "GripR" + std::to_string(i), {kBodyX + kBodyW - 18, y, 8, 26}, Color::Rgb(24, 26, 30),
           4);
  }

  const float screwR = 13;
  AddScrew(d, "ScrewBL", {kBodyX + 44, kBodyY + 44}, screwR, 30);
  AddScrew(d, "ScrewBR", {kBodyX + kBodyW - 44, kBodyY + 44}, screwR, -20);
  AddScrew(d, "ScrewTL", {kBodyX + 44, kBodyY + kBodyH - 44}, screwR, 70);
  AddScrew(d, "ScrewTR", {kBodyX + kBodyW - 44, kBodyY + kBodyH - 44}, screwR, 10);

  // Maker's mark, top left.
  TextStyle brand;
  brand.size = 50;
  brand.color = kLegend;
  brand.face = FontFace::SansBold;
  brand.h = HAlign::Left;
  AddText(d, "Brand", "KELDRIM", {kScreenX + 10, 1800, 300, 64}, brand);
  TextStyle model = brand;
  model.size = 24;
  model.color = kAccent;
  AddText(d, "Model", "ITC-1  RECEIVER", {kScreenX + 272, 1806, 260, 40}, model);

  TextStyle foot;
  foot.size = 20;
  foot.color = kLegendDim;
  AddText(d, "Footer", "INSTRUMENTAL TRANS-COMMUNICATION", {240, 48, 600, 30}, foot);
}

}  // namespace keldrim
