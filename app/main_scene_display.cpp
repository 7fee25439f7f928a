// The two screens: the title screen with its status line, and the three-line word display
// under its cover plate, with the scan meter that the Scanning player drives.
#include <algorithm>
#include <string>

#include "app/animations.h"
#include "app/main_scene_parts.h"
#include "app/skin.h"

namespace keldrim {

using namespace skin;
using namespace layout;

namespace {

// A recessed LCD: dark bezel, green-black glass and a faint glare across its upper part.
Image& AddLcd(Element& parent, const std::string& name, Box box) {
  auto& bezel =
      AddBox(parent, name + "Bezel", {box.x - 14, box.y - 14, box.w + 28, box.h + 28}, kBezel, 26);
  bezel.SetOutline(kBezelEdge, 3);
  auto& glass = AddBox(parent, name, box, kLcd, 14);
  glass.SetOutline(kLcdEdge, 2);
  AddBox(glass, name + "Glare", {6, box.h * 0.58f, box.w - 12, box.h * 0.42f - 6}, kLcdGlare, 10);
  return glass;
}

// A display line over its unlit segments, so an empty line still reads as a display.
Label& AddSegmentLine(Element& parent, const std::string& name, Box box, float size, Color color) {
  TextStyle ghost;
  ghost.size = size;
  ghost.color = kLcdGhost;
  ghost.face = FontFace::Segment;
  ghost.h = HAlign::Left;
  AddText(parent, name + "Ghost", "~~~~~~~~~~~~", box, ghost);
  TextStyle lit = ghost;
  lit.color = color;
  return AddText(parent, name, "", box, lit);
}

void AddCoverHalf(Element& plate, CoverPlate& cover, bool left, const std::string& legend, float w,
                  float h) {
  const std::string side = left ? "L" : "R";
  const float x = left ? 0 : w / 2;
  // The edge is a box of its own under the face: an outline would not fade with the plate.
  auto& edge = AddBox(plate, plate.Name() + "Half" + side, {x, 0, w / 2, h}, kPlateEdge, 12);
  auto& face =
      AddBox(plate, plate.Name() + "Face" + side, {x + 3, 3, w / 2 - 6, h - 6}, kPlate, 10);
  auto& sheen =
      AddBox(plate, plate.Name() + "Sheen" + side, {x + 8, h * 0.55f, w / 2 - 16, h * 0.45f - 8},
             Color::Rgb(255, 255, 255, 0.07f), 8);
  TextStyle engraved;
  engraved.size = h > 200 ? 44 : 28;
  engraved.color = Color::Rgb(40, 43, 48);
  engraved.face = FontFace::SansBold;
  engraved.h = left ? HAlign::Right : HAlign::Left;
  auto& text = AddText(plate, plate.Name() + "Legend" + side, legend,
                       {left ? x + 20 : x + 24, 0, w / 2 - 44, h}, engraved);
  const float sx = left ? x + 26 : x + w / 2 - 26;
  auto& screwTop = AddCircle(plate, plate.Name() + "ScrewT" + side, {sx, h - 24}, 9, kScrew);
  auto& screwBottom = AddCircle(plate, plate.Name() + "ScrewB" + side, {sx, 24}, 9, kScrew);
  auto& parts = left ? cover.left : cover.right;
  parts.insert(parts.end(), {&edge, &face, &sheen, &text, &screwTop, &screwBottom});
}

}  // namespace

// A cover plate over `box`: two halves meeting in the middle that part on "Open".
AnimationPlayer& AddCoverPlate(Element& parent, const std::string& name, Box box,
                               const std::string& leftLegend, const std::string& rightLegend) {
  auto& plate = parent.AddChild<AnimationPlayer>(name);
  plate.SetRect(box.x, box.y, box.w, box.h);
  CoverPlate cover;
  // Far enough that each half ends wholly off the canvas, where it costs nothing to draw.
  cover.travel = std::max(box.x + box.w / 2, Scene::kCanvasWidth - box.x - box.w / 2) + 20;
  AddCoverHalf(plate, cover, true, leftLegend, box.w, box.h);
  AddCoverHalf(plate, cover, false, rightLegend, box.w, box.h);
  AddPlateOpen(plate, cover);
  return plate;
}

void BuildDisplay(MainSceneParts& p) {
  Element& d = p.device;
  ITCmod& itc = p.itc;

  // ---- title screen ----
  AddLcd(d, "TitleLcd", {kScreenX, kTitleY, kScreenW, kTitleH});
  TextStyle title;
  title.size = 72;
  title.color = Color::Yellow();
  title.face = FontFace::Segment;
  auto& screen =
      AddText(d, "sessionTextscreen", "NEW SESSION\n\n<size=43>Choose a session name below:</size>",
              {kScreenX + 10, kTitleY + 60, kScreenW - 20, 262}, title);
  screen.SetRichText(true);
  screen.SetWrap(true);  // the prompt's last line is wider than the screen
  screen.SetLineSpacing(1.05f);
  itc.sessionTextscreen = &screen;

  TextStyle banner = title;
  banner.size = 60;
  banner.color = kLcdBright;
  auto& onText =
      AddText(d, "onText", "TURNING ON...", {kScreenX, kTitleY + 90, kScreenW, 180}, banner);
  onText.Hide();
  itc.onText = &onText;
  banner.color = Color::Rgb(255, 120, 96);
  auto& offText = AddText(d, "turningOffText", "TURNING OFF...",
                          {kScreenX, kTitleY + 90, kScreenW, 180}, banner);
  offText.Hide();
  itc.turningOffText = &offText;

  TextStyle corner;
  corner.size = 28;
  corner.face = FontFace::SansBold;
  corner.h = HAlign::Right;
  itc.ttsText =
      &AddText(d, "ttsText", "", {kScreenX + 500, kTitleY + kTitleH - 50, 380, 40}, corner);
  corner.face = FontFace::Segment;
  corner.size = 26;
  corner.color = kLcdDim;
  corner.h = HAlign::Left;
  itc.timerText =
      &AddText(d, "timerText", "", {kScreenX + 20, kTitleY + kTitleH - 50, 400, 40}, corner);

  // Status line along the bottom of the title screen.
  AddBox(d, "TitleRule", {kScreenX + 16, kTitleY + 54, kScreenW - 32, 2}, kLcdGhost);
  TextStyle caption;
  caption.size = 20;
  caption.color = kLcdDim;
  caption.face = FontFace::SansBold;
  caption.h = HAlign::Left;
  AddText(d, "SessionCaption", "SES", {kScreenX + 20, kTitleY + 10, 60, 38}, caption);
  AddText(d, "LocationCaption", "LOC", {kScreenX + 410, kTitleY + 10, 60, 38}, caption);
  TextStyle status;
  status.size = 26;
  status.color = kLcdMid;
  status.h = HAlign::Left;
  itc.sText = &AddText(d, "sText", "", {kScreenX + 72, kTitleY + 10, 320, 38}, status);
  itc.locationText =
      &AddText(d, "locationText", "Unknown", {kScreenX + 462, kTitleY + 10, 300, 38}, status);
  status.h = HAlign::Right;
  status.size = 22;
  status.color = kLcdDim;
  auto& version = AddText(d, "versionText", std::string("v") + AppVersion(),
                          {kScreenX + 760, kTitleY + 10, 120, 38}, status);
  version.Hide();  // shown with the title, once a session is set
  itc.versionText = &version;

  // ---- word display ----
  AddLcd(d, "WordsLcd", {kScreenX, kWordsY, kScreenW, kWordsH});
  const float lineX = kScreenX + 30;
  itc.ITC1 = &AddSegmentLine(d, "ITC1", {lineX, kWordsY + 262, 780, 100}, 76, kLcdBright);
  itc.ITC2 = &AddSegmentLine(d, "ITC2", {lineX, kWordsY + 172, 780, 80}, 62, kLcdMid);
  itc.ITC3 = &AddSegmentLine(d, "ITC3", {lineX, kWordsY + 96, 780, 66}, 50, kLcdDim);
  TextStyle scanning;
  scanning.size = 30;
  scanning.color = kLcdBright;
  scanning.face = FontFace::Segment;
  scanning.h = HAlign::Left;
  itc.scanningText = &AddText(d, "scanningText", "", {lineX, kWordsY + 22, 520, 50}, scanning);

  // The scan meter and the scan line, driven by the Scanning player.
  auto& scan = d.AddChild<AnimationPlayer>("Scanning");
  scan.SetRect(kScreenX, kWordsY, kScreenW, kWordsH);
  AddBox(scan, "ScanMeterTrack", {kScreenW - 62, 22, 34, kWordsH - 44}, kLcdGhost, 6);
  auto& meter = scan.AddChild<FillImage>("ScanMeter");
  meter.SetRect(kScreenW - 62, 22, 34, kWordsH - 44);
  meter.SetColor(kLcdMid);
  meter.SetShape(Shape::RoundedRect, 6);
  meter.SetFillMethod(FillMethod::Vertical);
  meter.SetFill(0);
  // Notches across the meter make it read as a bar graph.
  for (int i = 1; i < 12; ++i)
    AddBox(scan, "ScanMeterNotch" + std::to_string(i),
           {kScreenW - 64, 22 + (kWordsH - 44) * static_cast<float>(i) / 12 - 2, 38, 4}, kLcd);
  auto& line = AddBox(scan, "ScanLine", {8, 12, kScreenW - 90, 4}, WithAlpha(kLcdBright, 0), 2);
  ScanParts parts;
  parts.meter = &meter;
  parts.line = &line;
  parts.lineFrom = 12;
  parts.lineTo = kWordsH - 20;
  AddScanning(scan, parts);
  itc.Scanning = &scan;

  itc.Iplate = &AddCoverPlate(
      d, "Iplate", {kScreenX - 14, kWordsY - 14, kScreenW + 28, kWordsH + 28}, "WORD", "DISPLAY");
}

}  // namespace keldrim
