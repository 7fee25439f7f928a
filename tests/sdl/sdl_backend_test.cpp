// The real SDL backend on the dummy video driver: what it draws, read back from the
// renderer, and the SDL events it turns into runtime input.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/elements/button.h"
#include "platform/elements/fill_image.h"
#include "platform/elements/image.h"
#include "platform/elements/label.h"
#include "platform/elements/scroll_bar.h"
#include "platform/elements/text_input.h"
#include "platform/runtime/scene.h"
#include "sdl_test_support.h"
#include "tests/common/temp_dir.h"

namespace keldrim::test {
namespace {

constexpr double kDt = 1.0 / 60;

// Filled in by Build. The pointers lead to elements the scene owns and are good only as long as
// that scene lives.
struct TestScene {
  FillImage* fill = nullptr;
  Element* panel = nullptr;
  Image* dot = nullptr;
  Label* rich = nullptr;
  Label* plain = nullptr;
  Button* button = nullptr;
  Label* log = nullptr;
  ScrollBar* bar = nullptr;
  TextInput* input = nullptr;
  Image* rotated = nullptr;
  int clicks = 0;
};

// Lays everything out on the 1080 by 1920 canvas with y pointing up. In the 450 by 800 window one
// pixel is 2.4 canvas units. The tests look at fixed points of this layout, so moving an element
// means going through their numbers too.
std::unique_ptr<Scene> Build(Runtime& rt, TestScene& t) {
  auto scene = std::make_unique<Scene>(rt, "Test");
  scene->background = Color::Black();
  Element& root = scene->Root();

  t.fill = &root.AddChild<FillImage>("fill");
  t.fill->SetRect(100, 1600, 400, 200);
  t.fill->SetColor(Color::Red());
  // Half of a width of 400 that starts at 100, so the red ends at x = 300.
  t.fill->SetFill(0.5f);

  t.panel = &root.AddChild<Element>("panel");
  t.panel->SetRect(600, 1600, 400, 200);
  t.dot = &t.panel->AddChild<Image>("dot");
  // Given relative to the panel: the circle's centre is at 600 + 100 + 100 = 800 across and 1600 +
  // 50 + 50 = 1700 up, the point the tests look at.
  t.dot->SetRect(100, 50, 200, 100);
  t.dot->SetShape(Shape::Circle);
  t.dot->SetColor(Color::Green());

  for (Label** l : {&t.rich, &t.plain}) {
    *l = &root.AddChild<Label>(l == &t.rich ? "rich" : "plain");
    (*l)->SetAlignment(HAlign::Left, VAlign::Middle);
    (*l)->SetColor(Color::White());
    (*l)->SetFontSize(40);
  }
  t.rich->SetRect(100, 1300, 400, 250);
  t.rich->SetRichText(true);
  // Keeps the text on one line when SizeMarkupDrawsTheSpanAtItsSize turns rich text off. Folded
  // onto a second line, the literal tags would be taller than that test allows.
  t.rich->SetWrap(false);
  t.rich->SetText("<size=160>H</size>");
  t.plain->SetRect(600, 1300, 400, 250);
  t.plain->SetText("H");

  t.button = &root.AddChild<Button>("button");
  t.button->SetRect(100, 1000, 400, 200);
  t.button->SetColor(Color::Green());
  t.button->raycastTarget = true;
  t.button->onClick = [&t] { ++t.clicks; };

  t.input = &root.AddChild<TextInput>("input");
  t.input->SetRect(600, 1000, 400, 120);
  t.input->raycastTarget = true;

  t.rotated = &root.AddChild<Image>("rotated");
  t.rotated->SetRect(700, 700, 200, 200);
  t.rotated->SetColor(Color::Red());
  t.rotated->SetLocalRotation(45);

  t.log = &root.AddChild<Label>("log");
  t.log->SetRect(100, 100, 700, 500);
  t.log->SetAlignment(HAlign::Left, VAlign::Bottom);
  t.log->SetFontSize(30);
  std::string text;
  // Every seventh line gets dashes, so the lines differ in length as well as in their numbers.
  for (int i = 0; i < 100000; ++i)
    text += "line " + std::to_string(i) + (i % 7 ? "" : " --------") + "\n";
  text += "END";
  t.log->SetText(std::move(text));
  t.bar = &root.AddChild<ScrollBar>("bar");
  t.bar->SetRect(850, 100, 60, 500);
  t.log->BindScrollBar(t.bar);
  t.bar->SetValue(0);
  return scene;
}

// SetUp takes one whole step, so each test starts with the scene already drawn and the next Step
// draws only if the test changed something.
class SdlBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = OpenBackend();
    ASSERT_TRUE(backend);
    runtime.RegisterScene("Test", [this](Runtime& rt) { return Build(rt, t); });
    runtime.LoadScene("Test");
    Step();
  }
  // One turn in the app's order: input, then the frame that acts on it, then drawing. Returns
  // whether anything was drawn.
  bool Step() {
    backend->PollInput(runtime);
    runtime.Frame(kDt);
    return backend->DrawIfNeeded(runtime);
  }
  // Takes a copy because SDL_PushEvent wants a pointer it may write through. It returns 1 only
  // when the event was really queued; 0 means it was filtered out.
  void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
  // SDL reports the mouse in window pixels, so the canvas point is converted first. Press and
  // release are both queued, and the next Step handles them together.
  void PushClick(Vec2 canvas) {
    int x = 0, y = 0;
    backend->CanvasToWindow(canvas, x, y);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
      SDL_Event e{};
      e.type = type;
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
      e.button.which = 0;
      Push(e);
    }
  }
  // The lit pixels' bounding box height inside a canvas rectangle.
  int LitHeight(const Frame& f, const RectTransform& r) {
    // The canvas has y up and the window y down, so the rectangle's upper edge, y + h, gives the
    // first row. For the label at y 1300 with height 250 the rows run from about 154 to 258.
    int x0, y0, x1, y1;
    backend->CanvasToWindow({r.x, r.y + r.h}, x0, y0);
    backend->CanvasToWindow({r.x + r.w, r.y}, x1, y1);
    int top = -1, bottom = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if (f.AtPixel(x, y).r > 128) {
          if (top < 0) top = y;
          bottom = y;
        }
    // The first and last lit rows both count, hence the 1. A rectangle with nothing lit gives 0.
    return top < 0 ? 0 : bottom - top + 1;
  }

  Runtime runtime;
  TestScene t;
  std::unique_ptr<SdlBackend> backend;
};

TEST_F(SdlBackendTest, FillImageDrawsUpToItsFillAndRedrawsOnlyOnChange) {
  {
    Frame f(*backend);
    // With the edge at x = 300, the points at 280 and 320 lie 20 units, about 8 pixels, to either
    // side of it.
    EXPECT_TRUE(IsRed(f.At({150, 1700})));
    EXPECT_TRUE(IsRed(f.At({280, 1700})));
    EXPECT_TRUE(IsBlack(f.At({320, 1700})));
    EXPECT_TRUE(IsBlack(f.At({480, 1700})));
  }
  EXPECT_FALSE(Step()) << "nothing changed, nothing drawn";
  EXPECT_FALSE(Step());
  t.fill->SetFill(1);
  EXPECT_TRUE(Step());
  Frame f(*backend);
  EXPECT_TRUE(IsRed(f.At({480, 1700})));
  // The full image ends at x = 500, so this point must stay black even now.
  EXPECT_TRUE(IsBlack(f.At({520, 1700})));
  EXPECT_FALSE(Step());
}

TEST_F(SdlBackendTest, HiddenElementsAndTheirSubtreesAreNotDrawn) {
  EXPECT_TRUE(IsGreen(Frame(*backend).At({800, 1700})));
  // Only the panel is hidden. The point looked at belongs to the dot inside it, which has to
  // disappear with its parent and return with it.
  t.panel->Hide();
  EXPECT_TRUE(Step());
  EXPECT_TRUE(IsBlack(Frame(*backend).At({800, 1700})));
  t.fill->Hide();
  EXPECT_TRUE(Step());
  EXPECT_TRUE(IsBlack(Frame(*backend).At({150, 1700})));
  t.panel->Show();
  EXPECT_TRUE(Step());
  EXPECT_TRUE(IsGreen(Frame(*backend).At({800, 1700})));
}

TEST_F(SdlBackendTest, SizeMarkupDrawsTheSpanAtItsSize) {
  Frame f(*backend);
  int big = LitHeight(f, t.rich->Rect());
  int small = LitHeight(f, t.plain->Rect());
  // Makes the ratios below mean something: with no plain letter drawn, small would be 0 and any
  // big letter would pass the first one.
  EXPECT_GT(small, 5);
  // 160 against 40: four times as tall, give or take the glyph's rounding.
  EXPECT_GT(big, small * 3);
  EXPECT_LT(big, small * 5);
  // Rich text off: the same text draws its tags literally, as wide small letters.
  t.rich->SetRichText(false);
  Step();
  EXPECT_LT(LitHeight(Frame(*backend), t.rich->Rect()), small * 2);
}

TEST_F(SdlBackendTest, RotatedElementsTurnAboutTheirPivot) {
  Frame f(*backend);
  EXPECT_TRUE(IsRed(f.At({800, 800})));    // the centre
  // The square's half diagonal is 100 * 1.414, about 141, so the upper tip reaches y = 941 and 930
  // is still inside. The corner points below are 95 off the centre both ways; 95 + 95 is more than
  // 141, so they lie outside the diamond.
  EXPECT_TRUE(IsRed(f.At({800, 930})));    // a tip of the diamond, beyond the square
  EXPECT_TRUE(IsBlack(f.At({705, 705})));  // a corner of the unturned square
  EXPECT_TRUE(IsBlack(f.At({895, 895})));
}

TEST_F(SdlBackendTest, ScrollBoundLabelShowsTheLinesTheBarSelects) {
  Frame atEnd(*backend);
  int lit = 0;
  for (float y = 110; y < 600; y += 4)
    for (float x = 110; x < 790; x += 4) lit += atEnd.At({x, y}).r > 128;
  EXPECT_GT(lit, 50) << "the last lines are drawn";
  t.bar->SetValue(1);
  EXPECT_TRUE(Step());
  Frame atTop(*backend);
  EXPECT_FALSE(atTop == atEnd);
  // Going back must give exactly the first picture again, so scrolling may leave nothing behind.
  t.bar->SetValue(0);
  EXPECT_TRUE(Step());
  EXPECT_TRUE(Frame(*backend) == atEnd);
}

TEST_F(SdlBackendTest, CanvasAndWindowPointsRoundTripWithYUp) {
  int x = 0, y = 0;
  backend->CanvasToWindow({0, 0}, x, y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 800);
  backend->CanvasToWindow({1080, 1920}, x, y);
  EXPECT_EQ(x, 450);
  EXPECT_EQ(y, 0);
  // A window point is a whole pixel, so a round trip may be off by up to this much, 2.4 units. y =
  // 1700 falls on row 91.67, and rows 91 and 92 lead back to 1701.6 and 1699.2.
  const float pixel = 1080.0f / 450;
  for (Vec2 p : {Vec2{300, 1700}, Vec2{12, 1900}, Vec2{1079, 1}, Vec2{540, 960}}) {
    backend->CanvasToWindow(p, x, y);
    Vec2 back = backend->WindowToCanvas(x, y);
    EXPECT_NEAR(back.x, p.x, pixel);
    EXPECT_NEAR(back.y, p.y, pixel);
  }
  Vec2 c = backend->WindowToCanvas(225, 200);  // a quarter down the window: high on the canvas
  EXPECT_NEAR(c.y, 1440, pixel);
}

TEST_F(SdlBackendTest, PushedMouseClickClicksTheButton) {
  // The middle of the button, which covers 100 to 500 across and 1000 to 1200 up.
  PushClick({300, 1100});
  Step();
  EXPECT_EQ(t.clicks, 1);
  PushClick({300, 1300});  // beside the button
  Step();
  EXPECT_EQ(t.clicks, 1);
  // The same point that counted a click before must now leave the count at 1.
  t.button->SetInteractable(false);
  Step();
  PushClick({300, 1100});
  Step();
  EXPECT_EQ(t.clicks, 1);
}

TEST_F(SdlBackendTest, TypedTextReachesTheFocusedInput) {
  // The click gives the field the focus; without it the typed text would have nowhere to go.
  PushClick({800, 1060});
  Step();
  ASSERT_TRUE(t.input->Focused());
  SDL_Event e{};
  e.type = SDL_TEXTINPUT;
  // The two escaped bytes are a single letter in UTF-8. Text and Backspace wait in one queue and
  // are handled in order by one Step, so only the final "o" goes and the two-byte letter stays
  // whole.
  SDL_strlcpy(e.text.text, "h\xC3\xA9llo", sizeof e.text.text);
  Push(e);
  SDL_Event key{};
  key.type = SDL_KEYDOWN;
  key.key.state = SDL_PRESSED;
  key.key.keysym.sym = SDLK_BACKSPACE;
  key.key.keysym.scancode = SDL_SCANCODE_BACKSPACE;
  Push(key);
  EXPECT_TRUE(Step());
  EXPECT_EQ(t.input->Text(), "h\xC3\xA9ll");
}

// A text wider than its field scrolls with the caret: the end while typing there, the
// start after Home; never past the field's edge.
TEST_F(SdlBackendTest, ALongFieldKeepsItsCaretInView) {
  // Red is used by nothing else in the places sampled below, so counting red points counts the
  // field's text.
  t.input->SetTextColor(Color::Red());
  PushClick({800, 1060});
  Step();
  ASSERT_TRUE(t.input->Focused());
  // An SDL text event holds 32 bytes with the closing zero, so the 50 characters are sent in three
  // parts.
  for (const char* part : {"..........", "WWWWWWWWWWWWWWWWWWWW", "WWWWWWWWWWWWWWWWWWWW"}) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, part, sizeof e.text.text);
    Push(e);
  }
  Step();
  // Counts red sample points in a strip across the field. x moves by one unit, less than half a
  // pixel, so pixels are counted more than once: the numbers serve for comparing strips, not as
  // pixel counts.
  auto redIn = [&](float x0, float x1) {
    Frame f(*backend);
    int n = 0;
    for (float x = x0; x < x1; x += 1)
      for (float y = 1010; y < 1110; y += 2) n += IsRed(f.At({x, y}));
    return n;
  };
  auto key = [&](SDL_Keycode sym) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = sym;
    Push(e);
    Step();
  };
  // The strip lies near the field's left edge at 600. Unscrolled it would show the dots, so a high
  // count means the text has moved along with the caret.
  const int tail = redIn(620, 720);
  EXPECT_GT(tail, 200) << "the end of the text, all W, shows while typing at the end";
  EXPECT_EQ(redIn(1002, 1080), 0) << "nothing past the field";
  key(SDLK_HOME);
  EXPECT_EQ(t.input->Caret(), 0u);
  const int head = redIn(620, 720);
  // Ten dots cover far less than the same strip full of W, so a third is a wide margin.
  EXPECT_LT(head * 3, tail) << "Home shows the dots the text starts with";
  EXPECT_EQ(redIn(1002, 1080), 0);
  key(SDLK_END);
  // End must bring back exactly the view there was while typing, not just a similar one.
  EXPECT_EQ(redIn(620, 720), tail);
}

// A field that shows its text through a label shows its placeholder while empty.
TEST_F(SdlBackendTest, AFieldWithALabelShowsItsPlaceholderWhileEmpty) {
  Element& root = runtime.CurrentScene()->Root();
  auto& field = root.AddChild<TextInput>("labelled");
  field.SetRect(100, 300, 500, 120);
  field.raycastTarget = true;
  field.SetPlaceholder("Where are you?", Color::Red());
  auto& shown = field.AddChild<Label>("labelledText");
  shown.SetRect(20, 0, 460, 120);
  shown.SetAlignment(HAlign::Left, VAlign::Middle);
  // Black on the black background, so the label itself adds no red and the count below sees only
  // the placeholder.
  shown.SetColor(Color::Black());
  shown.SetFontSize(40);
  field.SetTextLabel(&shown);
  Step();
  auto red = [&] {
    Frame f(*backend);
    int n = 0;
    for (float x = 100; x < 600; x += 2)
      for (float y = 300; y < 420; y += 2) n += IsRed(f.At({x, y}));
    return n;
  };
  EXPECT_GT(red(), 100);
  field.SetText("Attic");
  Step();
  EXPECT_EQ(red(), 0) << "the placeholder goes once there is text";
}

TEST_F(SdlBackendTest, SavesThePngOfTheLastFrame) {
  TempDir dir;
  std::string path = (dir.Path() / "shot.png").string();
  std::string error;
  ASSERT_TRUE(backend->SavePng(path, &error)) << error;
  // Loading the file again shows that it is a real PNG, with the size of the window rather than of
  // the canvas.
  SDL_Surface* png = IMG_Load(path.c_str());
  ASSERT_TRUE(png) << IMG_GetError();
  EXPECT_EQ(png->w, 450);
  EXPECT_EQ(png->h, 800);
  SDL_FreeSurface(png);
}

TEST(SdlBackendWindow, LetterboxesAWindowOfAnotherShape) {
  // The canvas fills the height of 800 and is then 1080 * 800 / 1920 = 450 wide, which leaves a
  // black bar of 175 pixels on each side. Pixel 100 is in the left bar and pixel 400 in the white
  // canvas.
  auto backend = OpenBackend(800, 800);
  ASSERT_TRUE(backend);
  Runtime runtime;
  runtime.RegisterScene("White", [](Runtime& rt) {
    auto scene = std::make_unique<Scene>(rt, "White");
    scene->background = Color::White();
    return scene;
  });
  runtime.LoadScene("White");
  runtime.Frame(kDt);
  ASSERT_TRUE(backend->DrawIfNeeded(runtime));
  Frame f(*backend);
  int x = 0, y = 0;
  backend->CanvasToWindow({0, 1920}, x, y);
  EXPECT_NEAR(x, (800 - 1080 * 800 / 1920) / 2, 1);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(IsBlack(f.AtPixel(100, 400)));  // the bar beside the canvas
  EXPECT_EQ(f.AtPixel(400, 400).r, 255);
}

// Where no display can be reached SDL would fall back to drawing into memory: the app
// says so and does not start, unless a headless driver was asked for by name.
TEST(SdlBackendWindow, NoDisplayIsAClearFailure) {
  // Copied into strings before the variables are removed, since the pointer from getenv need not
  // stay good after unsetenv. An empty copy stands for a variable that was not set.
  const std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
  const std::string wayland = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  // The second driver could start without a display, so Create has to refuse it even though SDL
  // itself would take it.
  setenv("SDL_VIDEODRIVER", "x11,offscreen", 1);  // the display driver first, as SDL's own order
  std::string error;
  std::unique_ptr<SdlBackend> backend = SdlBackend::Create(SdlOptions{}, &error);
  EXPECT_FALSE(backend);
  EXPECT_NE(error.find("no display was found"), std::string::npos) << error;
  EXPECT_NE(error.find("SDL_VIDEODRIVER=dummy"), std::string::npos) << error;
  backend.reset();
  if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
  if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
  // Also shows that the failed start leaves SDL in a state from which it can be started again in
  // the same process.
  EXPECT_TRUE(OpenBackend());  // asked for by name, the headless driver runs
}

}  // namespace
}  // namespace keldrim::test
