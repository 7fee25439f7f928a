// The loading scene: a dark receiver plate with the title in segment digits, the
// progress bar, the status line and the start button in the middle of the canvas.
#include <memory>
#include <string>

#include "app/scenes.h"
#include "platform/elements.h"
#include "platform/scene.h"
#include "screens/loading.h"

namespace keldrim {

namespace {

constexpr float kW = Scene::kCanvasWidth;
constexpr float kH = Scene::kCanvasHeight;

const Color kBackground = Color::Rgb(10, 12, 16);
const Color kPlate = Color::Rgb(24, 28, 34);
const Color kPlateEdge = Color::Rgb(62, 70, 82);
const Color kScreen = Color::Rgb(6, 14, 10);
const Color kSegment = Color::Rgb(120, 255, 170);
const Color kStatus = Color::Rgb(190, 190, 190);
const Color kDimLamp = Color::Rgb(48, 54, 60);

Label& AddLabel(Element& parent, std::string name, std::string text, float x, float y, float w,
                float h, float size, FontFace face, Color color) {
  auto& label = parent.AddChild<Label>(std::move(name));
  label.SetRect(x, y, w, h);
  label.SetText(std::move(text));
  label.SetFontSize(size);
  label.SetFace(face);
  label.SetColor(color);
  label.SetAlignment(HAlign::Center, VAlign::Middle);
  label.SetWrap(false);
  return label;
}

// A centred rectangle of the given size around (cx, cy) in the parent's space.
void PlaceCentred(Element& e, float cx, float cy, float w, float h) {
  e.SetRect(cx - w / 2, cy - h / 2, w, h);
}

}  // namespace

std::unique_ptr<Scene> BuildLoadingScene(Runtime& runtime, const AppSettings& settings) {
  auto scene = std::make_unique<Scene>(runtime, "Loading");
  scene->background = kBackground;
  Element& root = scene->Root();

  // The device plate.
  auto& plate = root.AddChild<Image>("Plate");
  plate.SetShape(Shape::RoundedRect, 48);
  plate.SetColor(kPlate);
  plate.SetOutline(kPlateEdge, 6);
  PlaceCentred(plate, kW / 2, kH / 2 + 120, 900, 1280);

  // The title window, drawn like the receiver's display.
  auto& window = root.AddChild<Image>("TitleWindow");
  window.SetShape(Shape::RoundedRect, 24);
  window.SetColor(kScreen);
  window.SetOutline(Color::Rgb(40, 60, 48), 4);
  PlaceCentred(window, kW / 2, 1470, 760, 400);
  AddLabel(root, "Title", "KELDRIM\nITC", 170, 1290, 740, 360, 150, FontFace::Segment, kSegment)
      .SetLineSpacing(1.15f);

  // Progress bar and status line.
  auto& bar = root.AddChild<Slider>("ProgressBar");
  PlaceCentred(bar, kW / 2, 1200, 720, 40);
  bar.SetRange(0, 5);
  bar.SetValue(0);
  bar.interactable = false;
  bar.background = Color::Rgb(34, 38, 44);
  bar.fillColor = Color::Rgb(70, 210, 120);
  bar.handleColor = Color::Clear();
  auto& status =
      AddLabel(root, "Status", "Starting...", 180, 1090, 720, 70, 44, FontFace::Sans, kStatus);

  // The start button, in the middle of the canvas.
  auto& button = root.AddChild<Button>("LoadButton");
  PlaceCentred(button, kW / 2, kH / 2, 440, 150);
  button.SetShape(Shape::RoundedRect, 40);
  button.SetColor(Color::Rgb(36, 44, 52));
  button.SetOutline(Color::Rgb(70, 210, 120), 5);
  button.raycastTarget = true;
  AddLabel(button, "Label", "Start", 0, 0, 440, 150, 64, FontFace::SansBold, Color::White());

  // A row of dark lamps under the button, as on the receiver.
  const Color lampEdge = Color::Rgb(80, 88, 98);
  for (int i = 0; i < 5; ++i) {
    auto& lamp = root.AddChild<Image>("Lamp" + std::to_string(i));
    lamp.SetShape(Shape::Circle);
    lamp.SetColor(kDimLamp);
    lamp.SetOutline(lampEdge, 4);
    PlaceCentred(lamp, kW / 2 + (static_cast<float>(i) - 2) * 130, 700, 64, 64);
  }
  AddLabel(root, "Footer", "INSTRUMENTAL TRANS-COMMUNICATION", 120, 560, 840, 60, 30,
           FontFace::Sans, Color::Rgb(110, 116, 124));

  auto& loading = root.AddComponent<Loading>(settings.adAppId, settings.adInterstitialId);
  loading.showAds = settings.showAds;
  loading.hasLoadingBar = settings.hasLoadingBar;
  loading.lvlToLoad = settings.showAds ? "AdsMain" : "Main";
  loading.bar = &bar;
  loading.loadingText = &status;
  Loading* component = &loading;
  button.onClick = [component] { component->ClickedLoadButton(); };
  return scene;
}

}  // namespace keldrim
