// The two screens: the title screen with its status line, and the three-line word display
// under its cover plate, with the scan meter that the Scanning player drives.
#include <algorithm>
#include <string>

#include "app/animations.h"
#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "platform/elements/animation_player.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"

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

// One shutter of a cover plate: a louvred steel leaf with screws at its outer corners and
// a finger pull at the seam. The left leaf carries the nameplate, whole.
void AddCoverHalf(Element& plate, CoverPlate& cover, bool left, const std::string& legend, float w,
                  float h) {
  const std::string side = left ? "L" : "R";
  const std::string base = plate.Name();
  const float x = left ? 0 : w / 2, hw = w / 2;
  auto& parts = left ? cover.left : cover.right;
  auto add = [&](Element& e) { parts.push_back(&e); };
  // The edge is a box of its own under the face: an outline would not fade with the plate.
  add(AddBox(plate, base + "Half" + side, {x, 0, hw, h}, kPlateEdge, 10));
  add(AddBox(plate, base + "Face" + side, {x + 3, 3, hw - 6, h - 6}, kPlate, 8));
  // Louvres: a dark groove over a lit lip, evenly down the leaf.
  const float pitch = h > 200 ? 34 : 24;
  const int slats = std::max(1, static_cast<int>((h - 24) / pitch));
  const float first = (h - pitch * static_cast<float>(slats - 1)) / 2;
  const float sx = x + (left ? 44 : 22), sw = hw - 66;
  for (int i = 0; i < slats; ++i) {
    const float y = first + pitch * static_cast<float>(i);
    const std::string n = std::to_string(i) + side;
    add(AddBox(plate, base + "Groove" + n, {sx, y, sw, 5}, Color::Rgb(44, 47, 53), 2));
    add(AddBox(plate, base + "Lip" + n, {sx, y - 3, sw, 3}, Color::Rgb(108, 114, 124), 1));
  }
  // The finger pull beside the seam.
  const float px = left ? x + hw - 16 : x + 8;
  add(AddBox(plate, base + "Pull" + side, {px, h / 2 - 30, 8, 60}, Color::Rgb(36, 38, 43), 4));
  // Screws at the outer corners.
  const float cx = left ? x + 22 : x + hw - 22;
  for (float cy : {h - 20.0f, 20.0f}) {
    const std::string n = (cy > h / 2 ? "T" : "B") + side;
    add(AddCircle(plate, base + "Screw" + n, {cx, cy}, 8, kScrew));
    add(AddBox(plate, base + "Slot" + n, {cx - 6, cy - 1.5f, 12, 3}, kScrewSlot, 1));
  }
  if (!left || legend.empty()) return;
  // The nameplate: a dark engraved tag over the louvres, the legend in one piece.
  const float tagH = h > 200 ? 64 : 40, tagW = hw - 120;
  const Box tag{x + 60, (h - tagH) / 2, tagW, tagH};
  add(AddBox(plate, base + "TagEdge", tag, Color::Rgb(128, 134, 144), 6));
  add(AddBox(plate, base + "Tag", {tag.x + 2, tag.y + 2, tag.w - 4, tag.h - 4},
             Color::Rgb(30, 32, 36), 5));
  TextStyle engraved;
  engraved.size = h > 200 ? 30 : 20;
  engraved.color = kLegend;
  engraved.face = FontFace::SansBold;
  add(AddText(plate, base + "Legend", legend, tag, engraved));
}

}  // namespace

// A cover plate over `box`: two shutters meeting in the middle that part on "Open". The
// plate is a window: the shutters slide under its edges, never over the casing.
AnimationPlayer& AddCoverPlate(Element& parent, const std::string& name, Box box,
                               const std::string& legend) {
  auto& plate = parent.AddChild<AnimationPlayer>(name);
  plate.SetRect(box.x, box.y, box.w, box.h);
  plate.SetClipsChildren(true);
  CoverPlate cover;
  cover.travel = box.w / 2 + 10;  // each shutter ends wholly outside the window
  AddCoverHalf(plate, cover, true, legend, box.w, box.h);
  AddCoverHalf(plate, cover, false, legend, box.w, box.h);
  AddPlateOpen(plate, cover);
  return plate;
}

void BuildDisplay(MainSceneParts& p) {
  Element& d = p.device;
  ITCmod& itc = p.itc;

  // ---- title screen ----
  AddLcd(d, "TitleLcd", {kScreenX, kTitleY, kScreenW, kTitleH});
  TextStyle title;
  // The prompt's three rows (one of them empty) fit the screen at this size and spacing.
  title.size = 64;
  title.color = Color::Yellow();
  title.face = FontFace::Segment;
  auto& screen =
      AddText(d, "sessionTextscreen", "NEW SESSION\n\n<size=43>Choose a session name below:</size>",
              {kScreenX + 10, kTitleY + 60, kScreenW - 20, 262}, title);
  screen.SetRichText(true);
  // The prompt's last line is a little wider than the screen at its size: it is drawn a
  // little smaller, on one row, rather than wrapped into rows that touch.
  screen.SetShrinkToFit(0.85f);
  // Rows apart, and a pale rim so that the blue title reads on the dark glass.
  screen.SetLineSpacing(1.22f);
  screen.SetHalo(Color::Rgb(170, 200, 255, 0.22f), 3);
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
      d, "Iplate", {kScreenX - 14, kWordsY - 14, kScreenW + 28, kWordsH + 28}, "WORD DISPLAY");
}

}  // namespace keldrim
