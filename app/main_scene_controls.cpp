// The controls: two radial knobs and a dial, the power button with its faces and lights, the panel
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
#include "platform/elements/audio_mixer.h"
#include "platform/elements/audio_source.h"
#include "platform/elements/button.h"
#include "platform/elements/echo_filter.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"
#include "platform/elements/text_input.h"
#include "platform/runtime/pointer_input.h"
#include "widgets/circle_slider.h"
#include "widgets/knobs.h"
#include "widgets/radial_slider.h"

namespace keldrim {

using namespace skin;
using namespace layout;

namespace {

// The parts every knob face shares: a well, a ring of ticks, a dark track ring and the
// legend under it.
void AddKnobWell(Element& d, const std::string& name, const std::string& legend, Vec2 c) {
  auto& well = AddCircle(d, name + "Well", c, kKnobR + 22, Color::Rgb(22, 24, 28));
  well.SetOutline(Color::Rgb(12, 13, 15), 3);
  for (int i = 0; i < 24; ++i) {
    float a = static_cast<float>(i) * 15 * std::numbers::pi_v<float> / 180;
    float r = kKnobR + 12;
    AddCircle(d, name + "Tick" + std::to_string(i), {c.x + r * std::cos(a), c.y + r * std::sin(a)},
              i % 6 == 0 ? 3.5f : 2, kLegendDim);
  }
  AddRing(d, name + "Track", c, kKnobR, 18, Color::Rgb(34, 37, 42));
  TextStyle label;
  label.size = 26;
  label.face = FontFace::SansBold;
  AddText(d, name + "Legend", legend, {c.x - 100, kKnobY - kKnobR - 58, 200, 34}, label);
}

// The fill ring a knob sets, over the knob's whole square (the pointer is read in it).
FillImage& AddKnobRing(Element& d, const std::string& name, Vec2 c, float start) {
  auto& fill = d.AddChild<FillImage>(name);
  fill.SetRect(c.x - kKnobR, c.y - kKnobR, 2 * kKnobR, 2 * kKnobR);
  fill.SetShape(Shape::Ring, 0, 18);
  fill.SetFill(start);
  return fill;
}

// The cap in the middle of a knob and its readout, centred on `c` in `parent`'s space.
Label& AddKnobCap(Element& parent, const std::string& name, Vec2 c, std::string value) {
  auto& cap = AddCircle(parent, name + "Cap", c, kKnobR - 30, kKey);
  cap.SetOutline(kKeyEdge, 3);
  AddCircle(cap, name + "CapSheen", {kKnobR - 30, kKnobR - 18}, kKnobR - 44,
            Color::Rgb(255, 255, 255, 0.05f));
  TextStyle style;
  style.size = 34;
  style.color = kKeyText;
  style.face = FontFace::Segment;
  return AddText(parent, name + "Value", std::move(value), {c.x - 60, c.y - 30, 120, 60}, style);
}

// A radial knob: pressing on it and moving round its centre sets the ring's fill,
// clockwise from 9 o'clock, coloured from green to red, with the angle in the cap.
FillImage& AddRadialKnob(Element& d, const std::string& name, const std::string& legend, float cx,
                         float start) {
  const Vec2 c{cx, kKnobY};
  AddKnobWell(d, name, legend, c);
  FillImage& fill = AddKnobRing(d, name, c, start);
  fill.SetFillMethod(FillMethod::Radial360, 180, true);
  fill.SetColor({start, 1 - start, 0, 1});
  fill.raycastTarget = true;
  // The cap and readout ride on the ring, so the knob finds its label among its children.
  AddKnobCap(fill, name, {kKnobR, kKnobR}, std::to_string(static_cast<int>(start * 360)));
  RadialSlider* slider = &fill.AddComponent<RadialSlider>();
  fill.onWheel = [slider](float notches) { return slider->Turn(notches); };
  return fill;
}

// A dial: the handle (the whole face, pointing right at rest, with a grip on the ring) is
// dragged round the centre; its fill grows clockwise from 3 o'clock.
FillImage& AddDial(Element& d, const std::string& name, const std::string& legend, float cx,
                   float start, Color color) {
  const Vec2 c{cx, kKnobY};
  AddKnobWell(d, name, legend, c);
  FillImage& fill = AddKnobRing(d, name, c, start);
  fill.SetFillMethod(FillMethod::Radial360, 0, true);
  fill.SetColor(color);
  auto& handle = d.AddChild<Element>(name + "Handle");
  handle.SetRect(c.x - kKnobR, c.y - kKnobR, 2 * kKnobR, 2 * kKnobR);
  handle.raycastTarget = true;
  auto& grip = AddCircle(handle, name + "Grip", {2 * kKnobR - 9, kKnobR}, 17, kKeyText);
  grip.SetOutline(kKeyEdge, 3);
  Label& value = AddKnobCap(d, name, c, "");
  auto& dial = handle.AddComponent<CircleSlider>(&handle, &fill, &value);
  BindDrag(handle, dial, &CircleSlider::OnHandleDrag);
  handle.onWheel = [slider = &dial](float notches) { return slider->Turn(notches); };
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

  // ---- knobs: the panel is a screen-overlay canvas that takes pointer input ----
  d.AddComponent<PointerRaycaster>();
  d.AddChild<Element>("EventSystem").AddComponent<StandaloneInputModule>();
  itc.sensitivityFill = &AddRadialKnob(d, "sensitivityFill", "SENS", 250, 0.3f);
  itc.volumeFill = &AddRadialKnob(d, "volumeFill", "VOL", 540, 0.8f);
  itc.echoFill = &AddDial(d, "echoFill", "ECHO", 830, 0.2f, Color::Rgb(80, 150, 255));
  // Where the user left them last time, kept for the next; and the hint that shows them.
  auto& knobs = d.AddChild<Element>("Knobs");
  KnobMemory& memory = knobs.AddComponent<KnobMemory>();
  KnobHint& hint = knobs.AddComponent<KnobHint>();
  hint.litColor = kLampYellow;
  for (auto [key, fill] : {std::pair{"sensitivity", itc.sensitivityFill},
                           std::pair{"volume", itc.volumeFill}, std::pair{"echo", itc.echoFill}}) {
    memory.knobs.push_back({key, fill, fill->GetComponent<RadialSlider>()});
    hint.legends.push_back(&p.scene.FindAs<Label>(fill->Name() + "Legend"));
    hint.wells.push_back(&p.scene.FindAs<Image>(fill->Name() + "Well"));
  }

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
