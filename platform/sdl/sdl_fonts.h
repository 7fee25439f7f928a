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

#include "platform/elements.h"

typedef struct _TTF_Font TTF_Font;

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

 private:
  FontLibrary() = default;
  std::string paths_[3];
  struct MappedFile {
    void* data = nullptr;
    std::size_t size = 0;
  };
  static MappedFile MapFile(const std::string& path);
  MappedFile files_[3];  // the font files, which the open fonts read
  TTF_Font* fonts_[3] = {};
  int sizes_[3] = {};
  static constexpr std::size_t kMaxWidths = 1u << 16;
  std::unordered_map<std::string, int> widths_;  // by text, face and size
  std::string measureKey_;
};

// The text handed to the renderer: DSEG's space is narrow and its '!' is the blank cell
// as wide as a digit, so Segment text draws spaces as '!' to keep columns aligned.
// Control bytes (NUL included) become U+FFFD, tabs a space.
std::string DrawableText(FontFace face, std::string_view text);

}  // namespace keldrim
