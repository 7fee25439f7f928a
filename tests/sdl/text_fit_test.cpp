// Text as users meet it, drawn by the real painter on the dummy video driver: labels that
// keep to their boxes, bytes that would end a C string, and characters the app's faces
// lack (fallback fonts, right-to-left runs).
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/elements/image.h"
#include "platform/elements/label.h"
#include "platform/runtime/scene.h"
#include "platform/sdl/sdl_fonts.h"
#include "sdl_test_support.h"

namespace keldrim::test {
namespace {

constexpr double kDt = 1.0 / 60;

// Window pixels of a canvas rectangle: [x0, x1) by [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class TextFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    backend = OpenBackend();
    ASSERT_TRUE(backend);
    runtime.RegisterScene("Text", [](Runtime& rt) {
      auto scene = std::make_unique<Scene>(rt, "Text");
      scene->background = Color::Black();
      return scene;
    });
    runtime.LoadScene("Text");
    runtime.Frame(kDt);
  }
  Element& Root() { return runtime.CurrentScene()->Root(); }
  Label& AddLabel(const std::string& text, float x, float y, float w, float h, bool wrap) {
    auto& l = Root().AddChild<Label>("label" + std::to_string(++labels_));
    l.SetRect(x, y, w, h);
    l.SetAlignment(HAlign::Left, VAlign::Middle);
    l.SetFontSize(40);
    l.SetWrap(wrap);
    l.SetText(text);
    return l;
  }
  void Draw() {
    runtime.Frame(kDt);
    backend->DrawIfNeeded(runtime, true);
  }
  PixelBox Pixels(const RectTransform& r) {
    PixelBox b;
    backend->CanvasToWindow({r.x, r.y + r.h}, b.x0, b.y0);
    backend->CanvasToWindow({r.x + r.w, r.y}, b.x1, b.y1);
    return b;
  }
  // Lit pixels inside and outside a window rectangle grown by `slack` pixels.
  std::pair<int, int> LitInOut(const Frame& f, PixelBox b, int slack) {
    int in = 0, out = 0;
    for (int y = 0; y < f.Height(); ++y)
      for (int x = 0; x < f.Width(); ++x) {
        if (f.AtPixel(x, y).r + f.AtPixel(x, y).g + f.AtPixel(x, y).b < 120) continue;
        bool inside =
            x >= b.x0 - slack && x < b.x1 + slack && y >= b.y0 - slack && y < b.y1 + slack;
        (inside ? in : out) += 1;
      }
    return {in, out};
  }
  // Rightmost lit column within rows [y0, y1), -1 for none.
  static int RightmostLit(const Frame& f, int y0, int y1) {
    int right = -1;
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < f.Width(); ++x)
        if (f.AtPixel(x, y).r > 100) right = std::max(right, x);
    return right;
  }

  Runtime runtime;
  std::unique_ptr<SdlBackend> backend;
  int labels_ = 0;
};

TEST_F(TextFitTest, LabelsKeepToTheirBoxes) {
  std::string name;
  for (int i = 0; i < 300; ++i) name += "Attic" + std::to_string(i % 10) + "-";  // 2,100 bytes
  struct Case {
    const char* what;
    std::string text;
    bool wrap;
    float h;
  };
  const std::vector<Case> cases = {
      {"a one-line field", std::string(200, 'W'), false, 60},
      {"a one-line field with words", "The long gallery above the old east stair", false, 60},
      {"a wrapped box with too many rows", name, true, 300},
      {"an unbroken word wider than a wrapped box", std::string(900, 'M'), true, 120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runtime.LoadScene("Text");  // a fresh scene for each case
    runtime.Frame(kDt);
    Label& l = AddLabel(c.text, 200, 900, 500, c.h, c.wrap);
    Draw();
    Frame f(*backend);
    auto [in, out] = LitInOut(f, Pixels(l.Rect()), 1);
    EXPECT_GT(in, 50);
    EXPECT_EQ(out, 0);
  }
}

TEST_F(TextFitTest, OneLineFieldsEndInAnEllipsisAtTheBoxEdge) {
  Label& fits = AddLabel("WWW", 200, 1200, 500, 60, false);
  Label& cut = AddLabel(std::string(200, 'W'), 200, 900, 500, 60, false);
  Draw();
  Frame f(*backend);
  PixelBox box = Pixels(cut.Rect());
  int right = RightmostLit(f, box.y0, box.y1);
  // The cut text reaches to about the edge and stops there.
  EXPECT_GE(right, box.x1 - 20);  // less than a W and the ellipsis's bearing short
  EXPECT_LE(right, box.x1 + 1);
  PixelBox shortBox = Pixels(fits.Rect());
  EXPECT_LT(RightmostLit(f, shortBox.y0, shortBox.y1),
            shortBox.x0 + (shortBox.x1 - shortBox.x0) / 2);
}

TEST_F(TextFitTest, ClippingParentsHoldTheirChildren) {
  auto& window = Root().AddChild<Element>("window");
  window.SetRect(300, 800, 400, 300);
  window.SetClipsChildren(true);
  auto& shutter = window.AddChild<Image>("shutter");
  shutter.SetRect(-250, -50, 900, 400);  // reaches out on every side
  shutter.SetColor(Color::White());
  Draw();
  Frame f(*backend);
  auto [in, out] = LitInOut(f, Pixels(window.Rect()), 1);
  EXPECT_GT(in, 1000);
  EXPECT_EQ(out, 0);
}

TEST_F(TextFitTest, ANulByteDoesNotHideTheRestOfTheLine) {
  Label& before = AddLabel("Location: cellar", 100, 1200, 900, 60, false);
  Label& withNul =
      AddLabel(std::string("Location: cellar") + '\0' + " and the rest", 100, 900, 900, 60, false);
  Draw();
  Frame f(*backend);
  PixelBox a = Pixels(before.Rect()), b = Pixels(withNul.Rect());
  int plainRight = RightmostLit(f, a.y0, a.y1) - a.x0;
  int nulRight = RightmostLit(f, b.y0, b.y1) - b.x0;
  EXPECT_GT(nulRight, plainRight * 3 / 2);
}

// Fonts straight from the library: what a label's run is drawn from.
class FontFallbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    std::string error;
    fonts = FontLibrary::Load(&error);
    ASSERT_TRUE(fonts) << error;
  }
  void TearDown() override {
    fonts.reset();
    TTF_Quit();
  }
  // Coverage of each pixel (alpha), row by row.
  struct Image {
    int w = 0, h = 0;
    std::vector<int> alpha;
    int At(int x, int y) const { return x < 0 || x >= w || y < 0 || y >= h ? 0 : alpha[y * w + x]; }
  };
  Image Render(std::string_view text, FontFace face = FontFace::Sans) {
    Image img;
    SDL_Surface* s = fonts->Render(face, 48, text, SDL_Color{255, 255, 255, 255});
    EXPECT_TRUE(s) << "no surface for " << text;
    if (!s) return img;
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(s);
    img.w = argb->w;
    img.h = argb->h;
    for (int y = 0; y < img.h; ++y)
      for (int x = 0; x < img.w; ++x) {
        const auto* row = static_cast<const Uint8*>(argb->pixels) + y * argb->pitch;
        img.alpha.push_back(reinterpret_cast<const Uint32*>(row)[x] >> 24);
      }
    SDL_FreeSurface(argb);
    return img;
  }
  // Mean difference of `part` laid over `whole` from column `x`.
  static double Difference(const Image& whole, const Image& part, int x) {
    double sum = 0;
    for (int y = 0; y < part.h; ++y)
      for (int i = 0; i < part.w; ++i) sum += std::abs(whole.At(x + i, y) - part.At(i, y));
    return sum / std::max(1, part.w * part.h);
  }
  static int Ink(const Image& img) {
    int sum = 0;
    for (int a : img.alpha) sum += a > 128;
    return sum;
  }
  std::unique_ptr<FontLibrary> fonts;
};

TEST_F(FontFallbackTest, CharactersTheFaceLacksComeFromAFallbackFace) {
  // Missing glyphs would all be the same box; found ones differ from it and each other.
  const Image box = Render("\xF4\x8F\xBF\xBD");  // a private-use character no font has
  const std::vector<std::string> cjk = {"\xE6\x97\xA5", "\xE6\x9C\xAC", "\xE8\xAA\x9E"};  // 日本語
  std::vector<Image> glyphs;
  for (const std::string& c : cjk) {
    glyphs.push_back(Render(c));
    EXPECT_GT(Ink(glyphs.back()), 40) << c;
    EXPECT_FALSE(glyphs.back().alpha == box.alpha) << c << " drawn as the missing-glyph box";
  }
  EXPECT_FALSE(glyphs[0].alpha == glyphs[1].alpha);
  EXPECT_FALSE(glyphs[1].alpha == glyphs[2].alpha);
  // Mixed with the face's own text, each run keeps its width.
  int latin = fonts->Measure(FontFace::Sans, 48, "Attic ");
  int mixed = fonts->Measure(FontFace::Sans, 48, "Attic \xE6\x97\xA5");
  EXPECT_NEAR(mixed - latin, glyphs[0].w, 2);
  EXPECT_EQ(Render("Attic \xE6\x97\xA5").w, mixed);
}

TEST_F(FontFallbackTest, RightToLeftRunsAreShapedAndOrderedRightToLeft) {
  // Hebrew alef then bet: read from the right, so bet is drawn at the left.
  const Image alef = Render("\xD7\x90"), bet = Render("\xD7\x91");
  const Image word = Render("\xD7\x90\xD7\x91");
  double rightOrder = Difference(word, bet, 0) + Difference(word, alef, word.w - alef.w);
  double wrongOrder = Difference(word, alef, 0) + Difference(word, bet, word.w - bet.w);
  EXPECT_LT(rightOrder * 2, wrongOrder);
  // Arabic letters join: three behs together are narrower than three apart.
  int one = fonts->Measure(FontFace::Sans, 48, "\xD8\xA8");
  int joined = fonts->Measure(FontFace::Sans, 48, "\xD8\xA8\xD8\xA8\xD8\xA8");
  EXPECT_LT(joined, one * 3 * 4 / 5);
}

// Emoji come from the colour emoji font in their own colours, at the label's size: its one
// bitmap size is scaled to the face's line, whatever size the label asks for.
TEST_F(FontFallbackTest, EmojiAreDrawnInColourAtTheLabelsSize) {
  const std::string pumpkin = "\xF0\x9F\x8E\x83", grin = "\xF0\x9F\x98\x80";
  for (int px : {16, 48, 120}) {
    SCOPED_TRACE(px);
    for (const std::string& text : {pumpkin, "Attic " + pumpkin + " " + grin}) {
      SDL_Surface* s = fonts->Render(FontFace::Sans, px, text, SDL_Color{255, 255, 255, 255});
      ASSERT_TRUE(s);
      SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
      SDL_FreeSurface(s);
      int ink = 0, coloured = 0;
      for (int y = 0; y < rgba->h; ++y)
        for (int x = 0; x < rgba->w; ++x) {
          const Uint8* p = static_cast<const Uint8*>(rgba->pixels) + y * rgba->pitch + x * 4;
          if (p[3] < 128) continue;
          ++ink;
          coloured += std::abs(p[0] - p[1]) > 40 || std::abs(p[1] - p[2]) > 40;
        }
      EXPECT_EQ(rgba->h, fonts->Height(FontFace::Sans, px)) << "one line, the face's height";
      EXPECT_EQ(rgba->w, fonts->Measure(FontFace::Sans, px, text)) << "drawn as measured";
      EXPECT_GT(coloured, ink / 4) << "in colour, not the white asked for";
      SDL_FreeSurface(rgba);
    }
    // A pictograph is about as wide as the line is high, not the bitmap's 136 pixels.
    const int w = fonts->Measure(FontFace::Sans, px, pumpkin);
    EXPECT_NEAR(w, fonts->Height(FontFace::Sans, px), px / 4 + 2);
  }
  // Joined sequences stay one glyph: a family is no wider than one person.
  const std::string family =
      "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
  EXPECT_LE(fonts->Measure(FontFace::Sans, 48, family),
            fonts->Measure(FontFace::Sans, 48, "\xF0\x9F\x91\xA8") + 2);
}

// The caret in right-to-left text moves leftwards as the text goes on.
TEST_F(FontFallbackTest, TheCaretFollowsTheTextsDirection) {
  const std::string shalom = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";  // four letters
  const int w = fonts->Measure(FontFace::Sans, 48, shalom);
  EXPECT_EQ(fonts->CaretX(FontFace::Sans, 48, shalom, 0), w) << "starts at the right";
  EXPECT_EQ(fonts->CaretX(FontFace::Sans, 48, shalom, shalom.size()), 0) << "ends at the left";
  const int half = fonts->CaretX(FontFace::Sans, 48, shalom, 4);
  EXPECT_GT(half, 0);
  EXPECT_LT(half, w);
  EXPECT_EQ(fonts->CaretX(FontFace::Sans, 48, "Attic", 2),
            fonts->Measure(FontFace::Sans, 48, "At"));
  // Latin text before a Hebrew word: the caret at the end of the Latin part, then along
  // the Hebrew word from its right end.
  const std::string mixed = "in " + shalom;
  const int latin = fonts->Measure(FontFace::Sans, 48, "in ");
  EXPECT_EQ(fonts->CaretX(FontFace::Sans, 48, mixed, 3), latin);
  EXPECT_NEAR(fonts->CaretX(FontFace::Sans, 48, mixed, mixed.size()), latin, 1);
}

TEST_F(FontFallbackTest, SegmentZerosHaveNothingThroughTheirMiddle) {
  // A slashed zero crosses the cell's middle, where an 8 has its bar: "100" read "108".
  const Image zero = Render("0", FontFace::Segment), eight = Render("8", FontFace::Segment);
  ASSERT_EQ(zero.w, eight.w);
  auto middleInk = [](const Image& img) {
    int sum = 0;
    for (int y = img.h * 2 / 5; y < img.h * 3 / 5; ++y)
      for (int x = img.w / 3; x < img.w * 2 / 3; ++x) sum += img.At(x, y) > 128;
    return sum;
  };
  EXPECT_GT(middleInk(eight), 20);
  EXPECT_EQ(middleInk(zero), 0);
  EXPECT_GT(Ink(zero), Ink(eight) / 2);  // still the digit's outline
  // Readouts keep their widths: "100" is as wide as "188".
  EXPECT_EQ(fonts->Measure(FontFace::Segment, 48, "100"),
            fonts->Measure(FontFace::Segment, 48, "188"));
}

}  // namespace
}  // namespace keldrim::test
