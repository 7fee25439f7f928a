#pragma once
// The app's fonts, found where their Debian packages install them, opened per face and
// pixel size on demand.
#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/draw/text_backend.h"
#include "platform/draw/width_cache.h"
#include "platform/elements/label.h"
#include "platform/sdl/font_fallback.h"

typedef struct _TTF_Font TTF_Font;
struct SDL_Surface;
struct SDL_Color;

namespace keldrim {

struct FontFile {
  const char* fileName;
  const char* packageDir;  // below .../fonts/truetype/
  const char* package;     // the Debian package that ships it
};

// Searches $KELDRIM_FONT_DIR, the user's font folders and the system's; empty when absent.
std::string FindFontFile(const FontFile& font);
const FontFile& FontFileFor(FontFace face);
// The colour emoji font the fallback chain takes emoji from.
const FontFile& EmojiFontFile();
// True for the characters drawn from the colour emoji font: pictographs, and the joiners,
// variation selector and skin tones that follow one (`afterEmoji`).
bool IsEmojiCodePoint(char32_t c, bool afterEmoji);
// `source` (ARGB8888) scaled to w x h by averaging the pixels each target pixel covers
// (premultiplied, so transparent edges stay clean); the caller frees it.
SDL_Surface* ScaleSurface(SDL_Surface* source, int w, int h);

class FontLibrary final : public FontMetrics {
 public:
  // Locates and test-opens every face; null with `error` naming the missing file and the
  // package that provides it. TTF_Init must have succeeded.
  static std::unique_ptr<FontLibrary> Load(std::string* error);
  ~FontLibrary() override;
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The face at a pixel size (at least 1); null only if the file became unreadable. The
  // font is valid until the next call (it is resized for another size).
  TTF_Font* Get(FontFace face, int pixelSize);
  // Width in pixels of `text` as drawn (Segment text mapped like DrawableText).
  int Measure(FontFace face, int pixelSize, std::string_view text) override;
  // Pixels from the left of `text` as drawn to the caret before byte `caret`: in a
  // right-to-left run the caret moves leftwards as the text goes on.
  int CaretX(FontFace face, int pixelSize, std::string_view text, std::size_t caret) override;
  int Ascent(FontFace face, int pixelSize) override;
  int Height(FontFace face, int pixelSize) override;
  // `text` drawn in `color` as a surface the caller frees; null when empty or unrenderable.
  // Emoji come from the colour emoji font, in their own colours, scaled from its one
  // bitmap size to the face's line height; other characters the face lacks come from
  // fallback fonts. Each run of one font, direction and script is shaped on its own
  // (right-to-left runs too) and set on the face's baseline.
  SDL_Surface* Render(FontFace face, int pixelSize, std::string_view text, SDL_Color color);

 private:
  FontLibrary() = default;
  struct MappedFile {
    void* data = nullptr;
    std::size_t size = 0;
  };
  struct OpenFont {
    std::string path;
    int index = 0;    // face within a collection file
    MappedFile file;  // the font file, which the open font reads
    TTF_Font* font = nullptr;
    int size = 0;
  };
  struct Run {
    std::string text;
    TTF_Font* font = nullptr;
    bool rtl = false;
    const char* script = "Zzzz";
    float scale = 1;  // a bitmap font's glyphs, drawn at its one size, are scaled by this
    std::size_t begin = 0, end = 0;  // its bytes in the drawable line
  };
  // The colour emoji face, opened at first use; null when it is not installed.
  OpenFont* Emoji();
  // A run's width in pixels as drawn (scaled).
  static int RunWidth(const Run& run);
  // A run drawn, scaled; null when it cannot be.
  static SDL_Surface* RenderRun(const Run& run, SDL_Color color);
  static void Prepare(const Run& run);
  static MappedFile MapFile(const std::string& path);
  // The font at a pixel size, opened at first use.
  static TTF_Font* Sized(OpenFont& f, int pixelSize);
  // The runs of drawable text, each font sized and set to the run's direction and script;
  // false when a font cannot be had.
  bool Runs(FontFace face, int pixelSize, std::string_view drawable, std::vector<Run>& out);
  OpenFont faces_[3];
  FontFallback fallback_;
  std::vector<std::unique_ptr<OpenFont>> fallbacks_;  // in FontFallback's order
  std::unique_ptr<OpenFont> emoji_;
  bool emojiLooked_ = false;
  std::vector<Run> runs_;
  WidthCache widths_;
};

// The text handed to the renderer: DSEG's space is narrow and its '!' is the blank cell
// as wide as a digit, so Segment text draws spaces as '!' to keep columns aligned. Its
// zero has a slash through it that reads as an 8 on a small readout: Segment text draws
// zeros as the letter O, the same cells without the slash.
// Control bytes (NUL included) become U+FFFD, tabs a space.
std::string DrawableText(FontFace face, std::string_view text);

}  // namespace keldrim
