// The status strip beside the maker's mark: a small LCD with the time over the date and the
// battery (level bands in a cell outline, status mark, percent), the MIC key that plays the
// microphone live; and the REC key (beside the power light) that records it.
#include <string>

#include "app/main_scene_parts.h"
#include "app/skin.h"
#include "platform/elements/audio_source.h"
#include "platform/elements/button.h"
#include "platform/elements/label.h"
#include "widgets/battery.h"
#include "widgets/clock.h"
#include "widgets/mic.h"

namespace keldrim {

using namespace skin;
using namespace layout;

namespace {

constexpr float kStripY = 1794, kStripH = 76;
constexpr float kMicX = 596, kMicW = 96;
// The strip has no room left beside MIC: REC sits beside the power light, above HISTORY.
constexpr Box kRecKey{kPowerX + 48, kPowerY + kPowerR + 32, 96, 46};
constexpr float kLcdX = 708, kLcdW = 292;

void BuildClock(Element& lcd, Clock& clock) {
  TextStyle time;
  time.size = 27;
  time.color = kLcdBright;
  time.face = FontFace::Segment;
  time.h = HAlign::Left;
  clock.timeText = &AddText(lcd, "timeText", "", {10, 38, 176, 32}, time);
  TextStyle date = time;
  date.size = 20;
  date.color = kLcdMid;
  clock.dateText = &AddText(lcd, "dateText", "", {12, 8, 170, 26}, date);
}

void BuildBattery(Element& lcd, Battery& battery) {
  // The cell: an outline with a nub; the level bands fill it from the left, narrower and
  // warmer as the charge falls (the wider of two neighbouring bands lies under).
  const Box cell{190, 40, 66, 28};
  auto& outline = AddBox(lcd, "bCell", cell, kLcd, 5);
  outline.SetOutline(kLcdMid, 3);
  AddBox(lcd, "bNub", {cell.x + cell.w, cell.y + 8, 5, 12}, kLcdMid, 2);
  struct Band {
    const char* name;
    Element* Battery::*field;
    float share;
    Color color;
  };
  const Band bands[] = {
      {"bFULL", &Battery::bFULL, 1.0f, kLcdBright},
      {"bYellow", &Battery::bYellow, 0.72f, Color::Rgb(236, 220, 60)},
      {"bOrange", &Battery::bOrange, 0.48f, Color::Rgb(255, 150, 40)},
      {"bRed", &Battery::bRed, 0.26f, Color::Rgb(255, 60, 44)},
      {"bRedLOW", &Battery::bRedLOW, 0.1f, Color::Rgb(255, 40, 30)},
  };
  const float inner = cell.w - 12;
  for (const Band& b : bands) {
    Element& band =
        AddBox(lcd, b.name, {cell.x + 6, cell.y + 6, inner * b.share, cell.h - 12}, b.color, 2);
    band.Hide();
    battery.*b.field = &band;
  }

  TextStyle mark;
  mark.size = 18;
  mark.face = FontFace::SansBold;
  mark.h = HAlign::Left;
  struct Status {
    const char* name;
    const char* text;
    Element* Battery::*field;
    Color color;
  };
  const Status marks[] = {
      {"bCharging", "CHG", &Battery::bCharging, kAccent},
      {"bNotCharging", "AC", &Battery::bNotCharging, kLcdMid},
      {"bUnknown", "?", &Battery::bUnknown, kLcdDim},
  };
  for (const Status& s : marks) {
    mark.color = s.color;
    Label& m = AddText(lcd, s.name, s.text, {190, 8, 44, 26}, mark);
    m.Hide();
    battery.*s.field = &m;
  }
  TextStyle percent;
  percent.size = 20;
  percent.color = kLcdBright;
  percent.face = FontFace::Segment;
  percent.h = HAlign::Right;
  battery.bText = &AddText(lcd, "bText", "", {206, 8, 76, 26}, percent);
}

void BuildMic(Element& strip, Mic& mic) {
  const Box key{kMicX, kStripY + 8, kMicW, kStripH - 16};
  Mic* m = &mic;
  KeyFaces faces =
      AddKeyFaces(strip, "micOff", "micStart", "MIC", key, 24, [m] { m->ClickedMic(); });
  // The on face carries a live light.
  AddCircle(faces.on, "micLive", {kMicW - 14, kStripH - 30}, 6, kLampRed);
  mic.micOff = &faces.off;
  mic.micStart = &faces.on;
  // Without a capture device the key says so, in its own place and size; a press tries
  // again.
  mic.micNoDevice = &AddFaultFace(strip, "micNoDevice", "NO MIC", key, 22, faces.off.onClick);
  mic.mic = &strip.AddChild<AudioSource>("mic");
  mic.mic->loop = true;
  mic.mic->SetVolume(1);
}

}  // namespace

void BuildGauges(MainSceneParts& p) {
  auto& strip = p.device.AddChild<Element>("Gauges");
  strip.SetRect(0, 0, Scene::kCanvasWidth, Scene::kCanvasHeight);
  auto& bezel =
      AddBox(strip, "GaugeBezel", {kLcdX - 6, kStripY - 6, kLcdW + 12, kStripH + 12}, kBezel, 14);
  bezel.SetOutline(kBezelEdge, 3);
  auto& lcd = AddBox(strip, "GaugeLcd", {kLcdX, kStripY, kLcdW, kStripH}, kLcd, 10);
  lcd.SetOutline(kLcdEdge, 2);
  BuildClock(lcd, strip.AddComponent<Clock>());
  BuildBattery(lcd, strip.AddComponent<Battery>());
  Mic& mic = strip.AddComponent<Mic>();
  BuildMic(strip, mic);
  BuildRecKey(p, strip, kRecKey, *mic.mic);
  // Mirrored on the other side of the power light: the recording's time and input level.
  AddRecordingMeter(p, strip,
                    {2 * kPowerX - kRecKey.x - kRecKey.w, kRecKey.y, kRecKey.w, kRecKey.h});
}

}  // namespace keldrim
