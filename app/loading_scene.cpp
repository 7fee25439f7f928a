// The loading scene: the receiver's body with its title in segment digits on the display,
// the progress bar, the status line and the start key in the middle of the canvas.
#include <memory>
#include <string>

#include "app/scenes.h"
#include "app/skin.h"
#include "navigation/loading.h"
#include "navigation/waitfor_button.h"
#include "platform/elements/button.h"
#include "platform/elements/label.h"
#include "platform/elements/slider.h"
#include "platform/runtime/scene.h"
#include "widgets/legend_follows_key.h"

namespace keldrim {

namespace {

constexpr float kW = Scene::kCanvasWidth;
constexpr float kH = Scene::kCanvasHeight;
const Color kStatusGrey = Color::Rgb(196, 200, 206);

void AddBody(Element& root) {
  using namespace skin;
  const Box body{60, 430, kW - 120, 1330};
  AddBox(root, "BodyShadow", {body.x + 14, body.y - 18, body.w, body.h}, kBodyShade, 60);
  auto& plate = AddBox(root, "Body", body, kBody, 56);
  plate.SetOutline(kBodyEdge, 4);
  const float inset = 44;
  AddScrew(root, "ScrewTL", {body.x + inset, body.y + body.h - inset}, 16, 35);
  AddScrew(root, "ScrewTR", {body.x + body.w - inset, body.y + body.h - inset}, 16, -20);
  AddScrew(root, "ScrewBL", {body.x + inset, body.y + inset}, 16, 80);
  AddScrew(root, "ScrewBR", {body.x + body.w - inset, body.y + inset}, 16, 10);
}

void AddTitleDisplay(Element& root) {
  using namespace skin;
  auto& bezel = AddBox(root, "TitleBezel", {140, 1290, 800, 400}, kBezel, 30);
  bezel.SetOutline(kBezelEdge, 3);
  const Box lcd{164, 1314, 752, 352};
  auto& screen = AddBox(root, "TitleLcd", lcd, kLcd, 18);
  screen.SetOutline(kLcdEdge, 3);
  TextStyle title;
  title.size = 112;
  title.color = kLcdBright;
  title.face = FontFace::Segment;
  AddText(root, "Title", "KELDRIM\nITC", lcd, title).SetLineSpacing(1.25f);
  AddBox(root, "TitleGlare", {lcd.x + 6, lcd.y + lcd.h * 0.52f, lcd.w - 12, lcd.h * 0.48f - 6},
         kLcdGlare, 14);
}

// Five dark lamps in their sockets, as on the receiver before it is switched on.
void AddDarkLamps(Element& root) {
  using namespace skin;
  const Color lit[] = {kLampBlack, kLampBlue, kLampRed, kLampGreen, kLampYellow};
  for (int i = 0; i < 5; ++i) {
    const float x = kW / 2 + (static_cast<float>(i) - 2) * 140;
    AddLamp(root, "Lamp" + std::to_string(i), {x, 700}, 24, lit[i]).Hide();
  }
}

}  // namespace

std::unique_ptr<Scene> BuildLoadingScene(Runtime& runtime, const AppSettings& settings) {
  using namespace skin;
  auto scene = std::make_unique<Scene>(runtime, "Loading");
  scene->background = kBackdrop;
  Element& root = scene->Root();

  AddBody(root);
  AddTitleDisplay(root);

  // Progress bar in its recess, the status line under it.
  auto& recess = AddBox(root, "BarRecess", {168, 1163, 744, 60}, kRecess, 14);
  recess.SetOutline(kRecessEdge, 3);
  auto& bar = root.AddChild<Slider>("ProgressBar");
  bar.SetRect(180, 1175, 720, 36);
  bar.SetRange(0, 5);
  bar.SetValue(0);
  bar.SetInteractable(false);
  bar.SetColors(kRecess, kLcdMid, Color::Clear());
  TextStyle statusStyle;
  statusStyle.size = 42;
  statusStyle.color = kStatusGrey;
  auto& status = AddText(root, "Status", "Starting...", {180, 1080, 720, 64}, statusStyle);

  // The start key, centred on the canvas.
  KeyStyle keyStyle = KeyLit();
  keyStyle.radius = 30;
  keyStyle.fontSize = 62;
  const float keyW = 420, keyH = 150;
  auto& button =
      AddKey(root, "LoadButton", "Start", {(kW - keyW) / 2, (kH - keyH) / 2, keyW, keyH}, keyStyle);

  AddDarkLamps(root);
  TextStyle footer;
  footer.size = 30;
  footer.color = kLegendDim;
  AddText(root, "Footer", "INSTRUMENTAL TRANS-COMMUNICATION", {120, 540, 840, 60}, footer);

  auto& loading = root.AddComponent<Loading>(settings.adAppId, settings.adInterstitialId);
  loading.showAds = settings.showAds;
  loading.hasLoadingBar = settings.hasLoadingBar;
  // What the start key loads while no run of Load has set it (the loading bar off).
  loading.lvlToLoad = settings.showAds ? "AdsMain" : "Main";
  loading.bar = &bar;
  loading.loadingText = &status;
  Loading* component = &loading;
  button.onClick = [component] { component->ClickedLoadButton(); };
  // Pressable after three seconds, so the key and the automatic load do not compete.
  button.AddComponent<WaitforButton>().button = &button;
  auto& legend = button.AddComponent<LegendFollowsKey>();
  legend.key = &button;
  legend.legend = &scene->FindAs<Label>("LoadButtonLabel");
  legend.lit = keyStyle.text;
  legend.dim = WithAlpha(keyStyle.text, 0.4f);
  return scene;
}

}  // namespace keldrim
