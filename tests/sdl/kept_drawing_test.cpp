// The painter keeps each element's drawing until the element marks a change, and walks
// only the subtrees that changed. After every kind of change, what it draws must equal
// what a painter that keeps nothing draws, and the change must show.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/canvas_view.h"
#include "platform/draw/scene_painter.h"
#include "platform/elements/button.h"
#include "platform/elements/dropdown.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"
#include "platform/elements/scroll_bar.h"
#include "platform/elements/slider.h"
#include "platform/elements/text_input.h"
#include "platform/runtime/runtime.h"
#include "platform/runtime/scene.h"
#include "platform/sdl/sdl_fonts.h"
#include "platform/sdl/sdl_paint_device.h"
#include "platform/sdl/text_cache.h"
#include "sdl_test_support.h"

namespace keldrim::test {
namespace {

// A quarter of the 1080 by 1920 canvas the rectangles below are given in, so one pixel covers 4
// canvas units each way.
constexpr int kW = 270, kH = 480;

// A software renderer drawing into a surface of its own.
struct Target {
  // Members are initialised in the order they are declared, not in the order written here. Each
  // one uses those before it, so the declarations below must keep the order surface, renderer,
  // texts, device, painter.
  explicit Target(FontLibrary& fonts)
      : surface(SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_RGBA32)),
        renderer(SDL_CreateSoftwareRenderer(surface)),
        texts(std::make_unique<TextCache>(renderer, fonts)),
        device(std::make_unique<SdlPaintDevice>(renderer, *texts)),
        painter(std::make_unique<ScenePainter>(*device, fonts, *texts)) {}
  // The three objects built on the renderer go first, the last made before the others, then the
  // renderer, then the surface it draws into. Left to their own destructors they would be released
  // after this body, when the renderer is already gone.
  ~Target() {
    painter.reset();
    device.reset();
    texts.reset();
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  // Four bytes a pixel and no padding between rows, so two pictures can be compared as plain
  // vectors.
  std::vector<std::uint8_t> Pixels() const {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kW) * kH * 4);
    SDL_RenderReadPixels(renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), kW * 4);
    return rgba;
  }
  SDL_Surface* surface;
  SDL_Renderer* renderer;
  std::unique_ptr<TextCache> texts;
  std::unique_ptr<SdlPaintDevice> device;
  std::unique_ptr<ScenePainter> painter;
};

class KeptDrawingTest : public ::testing::Test {
 protected:
  // The drivers are chosen before SDL starts its video, and SDL_ttf is started before the fonts
  // are loaded. A failed ASSERT here skips the test body, but TearDown still runs.
  void SetUp() override {
    UseHeadlessDrivers();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    std::string error;
    fonts = FontLibrary::Load(&error);
    ASSERT_TRUE(fonts) << error;
    view.Update(kW, kH, kW, kH);
    runtime.RegisterScene("Kept", [](Runtime& rt) { return std::make_unique<Scene>(rt, "Kept"); });
    runtime.LoadScene("Kept");
    runtime.Frame(1.0 / 60);
  }
  void TearDown() override {
    // Fonts must be closed while SDL_ttf is still running. The fixture's members are destroyed
    // only after TearDown, which would be too late.
    fonts.reset();
    TTF_Quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  Element& Root() { return runtime.CurrentScene()->Root(); }
  // Builds a whole new Target for each call, with its own painter and text cache, so nothing kept
  // from an earlier paint can get into the result. Only the fonts, the scene and the view are
  // shared with the kept painter.
  std::vector<std::uint8_t> FreshDraw() {
    Target fresh(*fonts);
    fresh.painter->Paint(*runtime.CurrentScene(), view);
    return fresh.Pixels();
  }

  std::unique_ptr<FontLibrary> fonts;
  CanvasView view{Scene::kCanvasWidth, Scene::kCanvasHeight};
  Runtime runtime;
};

TEST_F(KeptDrawingTest, EveryChangeIsDrawnAsAFreshPainterDrawsIt) {
  Element& controls = Root().AddChild<Element>("controls");
  controls.SetRect(0, 0, 1080, 1920);
  auto& button = controls.AddChild<Button>("button");
  button.SetRect(60, 1650, 300, 160);
  button.SetColor(Color::White());
  auto& slider = controls.AddChild<Slider>("slider");
  slider.SetRect(60, 1500, 600, 40);
  slider.SetValue(0.5f);
  auto& bar = controls.AddChild<ScrollBar>("bar");
  bar.SetRect(980, 900, 40, 500);
  auto& field = controls.AddChild<TextInput>("field");
  field.SetRect(60, 1300, 700, 100);
  auto& dropdown = controls.AddChild<Dropdown>("dropdown");
  dropdown.SetRect(60, 1150, 500, 100);
  dropdown.SetColor(Color::Rgb(40, 40, 40));

  // The label a bar scrolls, and the label a field shows its text through, sit in other
  // subtrees than the bar and the field: their drawings read elements a paint need not walk.
  Element& texts = Root().AddChild<Element>("texts");
  texts.SetRect(0, 0, 1080, 1920);
  auto& history = texts.AddChild<Label>("history");
  history.SetRect(60, 900, 880, 200);
  history.SetFontSize(40);
  std::string lines;
  // Thirty lines at size 40 need far more than the label's height of 200, so the bar has something
  // to scroll.
  for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\n";
  history.SetText(lines);
  history.BindScrollBar(&bar);
  Element& holder = texts.AddChild<Element>("holder");
  holder.SetRect(0, 0, 1080, 1920);
  auto& typed = holder.AddChild<Label>("typed");
  typed.SetRect(60, 700, 700, 100);
  typed.SetAlignment(HAlign::Left, VAlign::Middle);
  typed.SetFontSize(44);
  auto& other = controls.AddChild<TextInput>("other");
  other.SetRect(60, 550, 10, 10);
  other.SetTextLabel(&typed);
  other.SetText("typed");

  Element& window = Root().AddChild<Element>("window");
  window.SetRect(300, 200, 300, 200);
  auto& shutter = window.AddChild<Image>("shutter");
  // Sticks out of its 300 by 200 parent by 100 on the left and right and by 50 above and below, so
  // that turning clipping on changes the picture.
  shutter.SetRect(-100, -50, 500, 300);
  shutter.SetColor(Color::Rgb(200, 120, 40));

  // One change to the scene. shows is false only where the picture must stay exactly as it was.
  struct Case {
    const char* name;
    std::function<void()> change;
    bool shows = true;  // the frame differs from the one before
  };
  // The cases run in this order on one scene and nothing is undone between them, so later ones
  // build on earlier ones: the label is hidden before it is shown again, and clipping is on before
  // its parent moves. Mind this when adding or moving a case.
  const std::vector<Case> cases = {
      {"nothing changed", [] {}, false},
      {"pressed tint",
       [&] {
         button.PointerDown({});
         button.SetPressedTint(Color::Rgb(255, 0, 0));
       }},
      {"disabled tint",
       [&] {
         button.SetInteractable(false);
         button.SetDisabledTint(Color::Rgb(0, 0, 255));
       }},
      {"slider colours",
       [&] { slider.SetColors(Color::Rgb(90, 0, 0), Color::Rgb(0, 90, 200), Color::White()); }},
      {"slider handle", [&] { slider.SetInteractable(true); }},
      {"bar colours", [&] { bar.SetColors(Color::Rgb(0, 60, 0), Color::Rgb(220, 220, 0)); }},
      {"bar scrolls its label", [&] { bar.SetValue(0.4f); }},
      {"placeholder", [&] { field.SetPlaceholder("Name", Color::Rgb(0, 200, 0)); }},
      {"field text, colour and size",
       [&] {
         field.SetText("Attic");
         field.SetTextColor(Color::Rgb(250, 250, 250));
         field.SetFontSize(60);
       }},
      {"caret after its label", [&] { other.SetFocused(true); }},
      {"label moved from elsewhere", [&] { holder.SetPosition(40, -60); }},
      {"label hidden from elsewhere", [&] { holder.Hide(); }},
      {"label shown again", [&] { holder.Show(); }},
      {"dropdown options",
       [&] {
         dropdown.SetOptions({"north", "south"});
         dropdown.SetValue(1);
       }},
      {"clipping on", [&] { window.SetClipsChildren(true); }},
      {"clipping parent moved", [&] { window.SetPosition(350, 260); }},
      {"subtree hidden", [&] { controls.Hide(); }},
      {"subtree shown", [&] { controls.Show(); }},
      {"child added",
       [&] {
         // Adds to a subtree the painter has already drawn, so the parent's list of children
         // changes and not just the look of one element.
         auto& lamp = window.AddChild<Image>("lamp");
         lamp.SetRect(20, 20, 80, 80);
         lamp.SetShape(Shape::Circle);
         lamp.SetColor(Color::Rgb(0, 255, 0));
       }},
  };

  // This one target lives through all the cases, so its painter carries its kept drawings from one
  // change to the next.
  Target kept(*fonts);
  kept.painter->Paint(*runtime.CurrentScene(), view);
  std::vector<std::uint8_t> before = kept.Pixels();
  ASSERT_EQ(before, FreshDraw());
  for (const Case& c : cases) {
    c.change();
    // The kept painter goes first after a change, so its result cannot depend on the fresh
    // painter's pass over the same elements.
    kept.painter->Paint(*runtime.CurrentScene(), view, false);
    std::vector<std::uint8_t> now = kept.Pixels();
    // Comparing to a bool first makes a failure report the case's name rather than the contents of
    // two vectors of 518400 bytes.
    EXPECT_EQ(now == FreshDraw(), true) << c.name << ": differs from a fresh draw";
    // Guards the check above: a change with no visible effect would make both pictures equal and
    // prove nothing.
    EXPECT_EQ(now != before, c.shows) << c.name;
    before = std::move(now);
  }
}

}  // namespace
}  // namespace keldrim::test
