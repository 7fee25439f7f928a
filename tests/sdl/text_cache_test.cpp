// The text-texture cache on a real software renderer.
#include "platform/sdl/text_cache.h"
#include "platform/draw/width_cache.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace keldrim::test {
namespace {

class TextCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(TTF_Init(), 0);
    surface_ = SDL_CreateRGBSurfaceWithFormat(0, 200, 100, 32, SDL_PIXELFORMAT_RGBA32);
    renderer_ = SDL_CreateSoftwareRenderer(surface_);
    ASSERT_TRUE(renderer_) << SDL_GetError();
    std::string error;
    fonts_ = FontLibrary::Load(&error);
    ASSERT_TRUE(fonts_) << error;
  }
  void TearDown() override {
    fonts_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    SDL_FreeSurface(surface_);
    TTF_Quit();
  }
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  std::unique_ptr<FontLibrary> fonts_;
};

TEST_F(TextCacheTest, HoldsNoMoreThanAScreenWhateverASessionShows) {
  TextCache cache(renderer_, *fonts_);
  cache.FitScreen(400, 100);  // as wide as the longest text: half the screen holds it
  EXPECT_EQ(cache.MaxBytes(), 400u * 100 * 4 / 2);
  // A long session: every word record a text of its own.
  for (int i = 0; i < 3000; ++i) {
    TextTexture t = cache.Get("3/4/2024 1:02:07 PM: word " + std::to_string(i), FontFace::Sans, 24,
                              Color::Green());
    ASSERT_TRUE(t.texture);
    ASSERT_LE(cache.Bytes(), cache.MaxBytes());
  }
  EXPECT_LE(cache.Entries(), 256u);
  // A smaller window evicts at once.
  cache.FitScreen(50, 20);
  EXPECT_LE(cache.Bytes(), 50u * 20 * 4 / 2);
  // The newest text is still at hand after the shrink when it fits.
  const std::size_t renders = cache.Renders();
  cache.Get("x", FontFace::Sans, 12, Color::Green());
  cache.Get("x", FontFace::Sans, 12, Color::Green());
  EXPECT_EQ(cache.Renders(), renders + 1);
}

// A stroke thinner than a pixel in small text (a segment slash or '1' at the size of the
// clock's date in a small window) still shows: its brightest pixel is not lost in the
// panel, and widths are what the fonts measure.
TEST_F(TextCacheTest, SmallTextKeepsItsThinStrokesVisible) {
  TextCache cache(renderer_, *fonts_);
  auto brightest = [&](const char* text, int px) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    TextTexture t = cache.Get(text, FontFace::Segment, px, Color::Green());
    EXPECT_EQ(t.w, fonts_->Measure(FontFace::Segment, px, text));
    if (!t.texture) return 0;
    SDL_Rect to{0, 0, t.w, t.h};
    SDL_RenderCopy(renderer_, t.texture, nullptr, &to);
    int most = 0;
    for (int y = 0; y < surface_->h; ++y)
      for (int x = 0; x < surface_->w; ++x)
        most = std::max<int>(most, static_cast<const std::uint8_t*>(
                                       surface_->pixels)[y * surface_->pitch + x * 4 + 1]);
    return most;
  };
  for (const char* text : {"/", "1"}) {
    SCOPED_TRACE(text);
    const int full = brightest(text, 40);
    ASSERT_GT(full, 200);
    for (int px : {6, 8, 11}) EXPECT_GT(brightest(text, px), full / 3) << px << " px";
  }
}

// A long session measures strings that never come back; the widths kept stay bounded,
// and the words the panel keeps measuring stay at hand through every turn.
TEST(WidthCacheTest, KeepsWhatIsInUseAndForgetsWhatASessionShowedOnce) {
  WidthCache cache(64);
  for (int i = 0; i < 10000; ++i) {
    cache.Put(0, 24, "1:02:" + std::to_string(i) + " PM word", i);
    for (const char* legend : {"POWER", "SESSION", "HISTORY"})
      if (!cache.Find(0, 24, legend)) cache.Put(0, 24, legend, 7);
    ASSERT_LE(cache.Size(), cache.Capacity());
  }
  EXPECT_EQ(cache.Find(0, 24, "POWER"), 7);
  EXPECT_EQ(cache.Find(0, 24, "1:02:9999 PM word"), 9999);
  EXPECT_FALSE(cache.Find(0, 24, "1:02:5 PM word"));
  // Long texts (a label's whole line) are bounded by their bytes too.
  WidthCache bytes(64, 4096);
  for (int i = 0; i < 1000; ++i) {
    bytes.Put(0, 24, std::string(static_cast<std::size_t>(100 + i), 'w'), i);
    ASSERT_LE(bytes.Bytes(), bytes.ByteCapacity() + 64);
  }
  EXPECT_EQ(bytes.Find(0, 24, std::string(1099, 'w')), 999);
  bytes.Put(0, 24, std::string(10000, 'x'), 1);  // larger than a generation: not kept
  EXPECT_FALSE(bytes.Find(0, 24, std::string(10000, 'x')));
  // Face and size are part of the key.
  EXPECT_FALSE(cache.Find(1, 24, "POWER"));
  EXPECT_FALSE(cache.Find(0, 25, "POWER"));
}

// Measuring through the font library hits the same bound, and a width is the same
// whether it was measured or remembered.
TEST_F(TextCacheTest, MeasuredWidthsAreRememberedAlike) {
  const int first = fonts_->Measure(FontFace::Sans, 24, "KELDRIM");
  for (int i = 0; i < 20000; ++i) fonts_->Measure(FontFace::Sans, 24, std::to_string(i));
  EXPECT_GT(first, 0);
  EXPECT_EQ(fonts_->Measure(FontFace::Sans, 24, "KELDRIM"), first);
}

TEST_F(TextCacheTest, AFadingLabelKeepsOneTextureWithItsAlphaAtEachDraw) {
  TextCache cache(renderer_, *fonts_);
  Color c = Color::Green();
  SDL_Texture* first = nullptr;
  for (int step = 0; step <= 10; ++step) {
    c.a = step / 10.0f;
    TextTexture t = cache.Get("ON", FontFace::Segment, 30, c);
    ASSERT_TRUE(t.texture);
    if (!first) first = t.texture;
    EXPECT_EQ(t.texture, first);
    Uint8 alpha = 0;
    SDL_GetTextureAlphaMod(t.texture, &alpha);
    EXPECT_EQ(alpha, static_cast<Uint8>(step * 25.5f + 0.5f)) << step;
  }
  EXPECT_EQ(cache.Entries(), 1u);
  EXPECT_EQ(cache.Renders(), 1u);
  cache.Get("ON", FontFace::Segment, 30, Color::Red());  // another colour is another text
  EXPECT_EQ(cache.Renders(), 2u);
}

}  // namespace
}  // namespace keldrim::test
