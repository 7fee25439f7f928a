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

#include "platform/elements/label.h"
#include "platform/sdl/font_fallback.h"
#include "platform/sdl/width_cache.h"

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

class FontLibrary {
 public:
  // Locates and test-opens every face; null with `error` naming the missing file and the
  // package that provides it. TTF_Init must have succeeded.
  static std::unique_ptr<FontLibrary> Load(std::string* error);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // The face at a pixel size (at least 1); null only if the file became unreadable. The
  // font is valid until the next call (it is resized for another size).
  TTF_Font* Get(FontFace face, int pixelSize);
  // Width in pixels of `text` as drawn (Segment text mapped like DrawableText).
  int Measure(FontFace face, int pixelSize, std::string_view text);
  int Ascent(FontFace face, int pixelSize);
  int Height(FontFace face, int pixelSize);
  // `text` drawn in `color` as a surface the caller frees; null when empty or unrenderable.
  // Characters the face lacks come from fallback fonts; each run of one font, direction
  // and script is shaped on its own (right-to-left runs too) and set on the face's baseline.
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
  };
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
  std::vector<Run> runs_;
  WidthCache widths_;
};

// The text handed to the renderer: DSEG's space is narrow and its '!' is the blank cell
// as wide as a digit, so Segment text draws spaces as '!' to keep columns aligned.
// Control bytes (NUL included) become U+FFFD, tabs a space.
std::string DrawableText(FontFace face, std::string_view text);

}  // namespace keldrim
