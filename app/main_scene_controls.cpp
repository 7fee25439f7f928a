// The controls: three knob faces, the power button with its faces and lights, the panel
// keys, and the audio elements.
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>

#include "app/main_scene_parts.h"
#include "app/power_key.h"
#include "app/skin.h"
#include "app/sounds.h"

namespace keldrim {

using namespace skin;
using namespace layout;

namespace {

// Knob travel: dragging 400 canvas pixels up sweeps a fill from empty to full.
constexpr float kFillPerPixel = 1.0f / 400;

std::string Percent(float fill) {
  return std::to_string(static_cast<int>(std::lround(fill * 100)));
}

// A knob face: a well, a dark track ring, the coloured fill ring that the receiver reads,
// and a cap with the value. Until the knob widgets take over, a vertical drag on the fill
// adjusts it.
FillImage& AddKnob(Element& d, const std::string& name, const std::string& legend, float cx,
                   float start, Color color) {
  const Vec2 c{cx, kKnobY};
  auto& well = AddCircle(d, name + "Well", c, kKnobR + 22, Color::Rgb(22, 24, 28));
  well.SetOutline(Color::Rgb(12, 13, 15), 3);
  for (int i = 0; i < 24; ++i) {
    float a = static_cast<float>(i) * 15 * std::numbers::pi_v<float> / 180;
    float r = kKnobR + 12;
    AddCircle(d, name + "Tick" + std::to_string(i), {c.x + r * std::cos(a), c.y + r * std::sin(a)},
              i % 6 == 0 ? 3.5f : 2, kLegendDim);
  }
  AddRing(d, name + "Track", c, kKnobR, 18, Color::Rgb(34, 37, 42));

  auto& fill = d.AddChild<FillImage>(name);
  fill.SetRect(c.x - kKnobR, c.y - kKnobR, 2 * kKnobR, 2 * kKnobR);
  fill.SetShape(Shape::Ring, 0, 18);
  fill.SetColor(color);
  fill.SetFillMethod(FillMethod::Radial360, 90, true);
  fill.SetFill(start);
  fill.raycastTarget = true;

  auto& cap = AddCircle(d, name + "Cap", c, kKnobR - 30, kKey);
  cap.SetOutline(kKeyEdge, 3);
  AddCircle(cap, name + "CapSheen", {kKnobR - 30, kKnobR - 18}, kKnobR - 44,
            Color::Rgb(255, 255, 255, 0.05f));
  TextStyle value;
  value.size = 34;
  value.color = kKeyText;
  value.face = FontFace::Segment;
  auto& readout = AddText(d, name + "Value", Percent(start), {c.x - 60, c.y - 30, 120, 60}, value);

  TextStyle label;
  label.size = 26;
  label.face = FontFace::SansBold;
  AddText(d, name + "Legend", legend, {c.x - 100, kKnobY - kKnobR - 58, 200, 34}, label);

  FillImage* f = &fill;
  Label* r = &readout;
  fill.onDrag = [f, r](const PointerEvent& e) {
    f->SetFill(f->Fill() + e.delta.y * kFillPerPixel);
    r->SetText(Percent(f->Fill()));
  };
  return fill;
}

// The power symbol: a ring open at the top with a bar through the gap.
Element& AddPowerFace(Element& button, const std::string& name, Color color) {
  auto& face = button.AddChild<Element>(name);
  face.SetRect(0, 0, 2 * kPowerR, 2 * kPowerR);
  const Vec2 c{kPowerR, kPowerR};
  AddCircle(face, name + "Glow", c, 66, WithAlpha(color, 0.10f));
  auto& ring = face.AddChild<FillImage>(name + "Ring");
  ring.SetRect(c.x - 44, c.y - 44, 88, 88);
  ring.SetShape(Shape::Ring, 0, 11);
  ring.SetColor(color);
  // Clockwise from 62 degrees round to 118 degrees leaves the gap at the top.
  ring.SetFillMethod(FillMethod::Radial360, 62, true);
  ring.SetFill(304.0f / 360);
  AddBox(face, name + "Bar", {c.x - 6, c.y - 2, 12, 56}, color, 6);
  return face;
}

Button& AddFacedKey(Element& parent, const std::string& name, const std::string& legend, Box box,
                    const KeyStyle& style, std::function<void()> onClick) {
  Button& key = AddKey(parent, name, legend, box, style);
  key.onClick = std::move(onClick);
  return key;
}

}  // namespace

void BuildControls(MainSceneParts& p) {
  Element& d = p.device;
  ITCmod& itc = p.itc;
  MenuController1& menu = p.menu;
  ITCmod* c = &itc;
  MenuController1* m = &menu;

  // ---- knobs ----
  itc.sensitivityFill = &AddKnob(d, "sensitivityFill", "SENS", 250, 0.3f, kAccent);
  itc.volumeFill = &AddKnob(d, "volumeFill", "VOL", 540, 0.8f, kLampGreen);
  itc.echoFill = &AddKnob(d, "echoFill", "ECHO", 830, 0.2f, Color::Rgb(80, 150, 255));

  // ---- power ----
  const Vec2 pc{kPowerX, kPowerY};
  auto& bezel = AddCircle(d, "PowerBezel", pc, kPowerR + 20, kBezel);
  bezel.SetOutline(kBezelEdge, 4);
  auto& start = d.AddChild<Button>("start");
  start.SetRect(pc.x - kPowerR, pc.y - kPowerR, 2 * kPowerR, 2 * kPowerR);
  start.SetShape(Shape::Circle);
  start.SetColor(kKey);
  start.SetOutline(kKeyEdge, 3);
  start.raycastTarget = true;
  start.onClick = [c] { PressPowerKey(*c); };
  AddCircle(start, "startSheen", {kPowerR, kPowerR + 14}, kPowerR - 16,
            Color::Rgb(255, 255, 255, 0.05f));
  itc.start = &start;
  itc.startBtn = &AddPowerFace(start, "startBtn", Color::Rgb(150, 236, 170));
  itc.turningBtn = &AddPowerFace(start, "turningBtn", kLampYellow);
  itc.turningBtn->Hide();
  itc.offBtn = &AddPowerFace(start, "offBtn", kLampRed);
  itc.offBtn->Hide();

  const Vec2 light{pc.x, pc.y + kPowerR + 54};
  AddCircle(d, "PowerLightSocket", light, 15, Color::Rgb(14, 15, 17));
  LedPair offPair = AddLedPair(d, "offLight", "PowerLightDark", light, 10, kLampRed);
  itc.offLight = offPair.on;  // off: the red power light
  LedPair onPair = AddLedPair(d, "onLight", "PowerLightDark2", light, 10, kLampGreen);
  onPair.off->Hide();  // one dark LED under all three is enough
  onPair.on->Hide();
  itc.onLight = onPair.on;
  LedPair turnPair = AddLedPair(d, "turningLight", "PowerLightDark3", light, 10, kLampYellow);
  turnPair.off->Hide();
  turnPair.on->Hide();
  itc.turningLight = turnPair.on;

  TextStyle legend;
  legend.size = 26;
  legend.face = FontFace::SansBold;
  AddText(d, "PowerLegend", "POWER", {pc.x - 100, 96, 200, 32}, legend);

  auto& stop = d.AddChild<Button>("stop");  // kept for the receiver's wiring; not pressable
  stop.SetRect(0, 0, 1, 1);
  stop.Hide();
  itc.stop = &stop;

  // ---- session keys: hidden as a group while the receiver is on ----
  auto& sessionBtns = d.AddChild<Element>("sessionBtns");
  sessionBtns.SetRect(0, 0, Scene::kCanvasWidth, Scene::kCanvasHeight);
  itc.sessionBtns = &sessionBtns;
  const Box row1{kLeftX, kKeyRow1, kColumnW, kKeyH};
  // The panel opens at scene start, so the open face shows first.
  itc.sessionBtn = &AddFacedKey(sessionBtns, "sessionBtn", "SESSION", row1, Key(), [c] {
    c->NewSession();
    c->sessionText->SetFocused(true);
  });
  itc.sessionBtn->Hide();
  itc.sessionBtnOff = &AddFacedKey(sessionBtns, "sessionBtnOff", "SESSION", row1, KeyLit(),
                                   [c] { c->HideSession(); });
  AddFacedKey(sessionBtns, "locationBtn", "LOCATION", {kLeftX, kKeyRow2, kColumnW, kKeyH}, Key(),
              [c, scene = &p.scene] {
                c->NewLocation();
                scene->FindAs<TextInput>("locationField").SetFocused(true);
              });

  // ---- speech toggle ----
  const Box row3{kLeftX, kKeyRow3, kColumnW, kKeyH};
  itc.ttsBtn = &AddFacedKey(d, "ttsBtn", "VOICE ON", row3, KeyLit(), [c] { c->ClickedTTS(); });
  itc.ttsBtnOff = &AddFacedKey(d, "ttsBtnOff", "VOICE OFF", row3, Key(), [c] { c->ClickedTTS(); });
  itc.ttsBtnOff->Hide();

  // ---- panel toggles ----
  struct Toggle {
    const char* closed;
    const char* open;
    const char* legend;
    float y;
    Element* MenuController1::*closedField;
    Element* MenuController1::*openField;
    void (MenuController1::*click)();
  };
  const std::array<Toggle, 3> toggles{{
      {"historyBtn", "historyBtnOn", "HISTORY", kKeyRow1, &MenuController1::historyBtn,
       &MenuController1::historyBtnOn, &MenuController1::ClickedHistory},
      {"infoBtn", "infoBtnOn", "INFO", kKeyRow2, &MenuController1::infoBtn,
       &MenuController1::infoBtnOn, &MenuController1::ClickedInfo},
      {"moreBtn", "moreBtnON", "MORE", kKeyRow3, &MenuController1::moreBtn,
       &MenuController1::moreBtnON, &MenuController1::ClickedMore},
  }};
  for (const Toggle& t : toggles) {
    const Box box{kRightX, t.y, kColumnW, kKeyH};
    auto click = t.click;
    menu.*t.closedField =
        &AddFacedKey(d, t.closed, t.legend, box, Key(), [m, click] { (m->*click)(); });
    Button& open = AddFacedKey(d, t.open, t.legend, box, KeyLit(), [m, click] { (m->*click)(); });
    open.Hide();
    menu.*t.openField = &open;
  }

  // ---- audio ----
  auto& audio = d.AddChild<Element>("Audio");
  itc._as = &audio.AddChild<AudioSource>("_as");
  itc._as->SetVolume(itc.volumeFill->Fill());
  itc._as2 = &audio.AddChild<AudioSource>("_as2");
  itc._as2->clip = SynthPlatesOpening();
  itc._as3 = &audio.AddChild<AudioSource>("_as3");
  itc._as3->clip = SynthPowerOn();
  itc._as4 = &audio.AddChild<AudioSource>("_as4");
  itc._as4->clip = SynthPowerOff();
  auto& echo = audio.AddChild<EchoFilter>("echoFilter");
  itc.echoFilter = &echo;
  auto& mixer = audio.AddChild<AudioMixer>("_am");
  mixer.SetFloat("EchoDelay", echo.delaySeconds);
  mixer.SetFloat("EchoDecay", echo.decay);
  mixer.SetFloat("WetMix", itc.echoFill->Fill());
  itc._am = &mixer;
}

}  // namespace keldrim
