#include "platform/sdl/sdl_fonts.h"

#include <SDL_ttf.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/log.h"

namespace keldrim {
namespace {

constexpr FontFile kFonts[3] = {
    {"DejaVuSans.ttf", "dejavu", "fonts-dejavu-core"},
    {"DejaVuSans-Bold.ttf", "dejavu", "fonts-dejavu-core"},
    {"DSEG14Classic-Regular.ttf", "dseg", "fonts-dseg"},
};

// Bound on open (face, size) pairs; sizes in use are few, so past it all are closed.
constexpr std::size_t kMaxOpenFonts = 48;

std::vector<std::filesystem::path> FontDirs() {
  std::vector<std::filesystem::path> dirs;
  if (const char* d = std::getenv("KELDRIM_FONT_DIR"); d && *d) dirs.emplace_back(d);
  if (const char* d = std::getenv("XDG_DATA_HOME"); d && *d)
    dirs.emplace_back(std::filesystem::path(d) / "fonts");
  if (const char* h = std::getenv("HOME"); h && *h) {
    dirs.emplace_back(std::filesystem::path(h) / ".local/share/fonts");
    dirs.emplace_back(std::filesystem::path(h) / ".fonts");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::string list = dataDirs && *dataDirs ? dataDirs : "/usr/local/share:/usr/share";
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    if (end > start)
      dirs.emplace_back(std::filesystem::path(list.substr(start, end - start)) / "fonts");
    start = end + 1;
  }
  dirs.emplace_back("/usr/share/fonts");
  return dirs;
}

}  // namespace

const FontFile& FontFileFor(FontFace face) { return kFonts[static_cast<int>(face)]; }

std::string FindFontFile(const FontFile& font) {
  std::error_code ec;
  for (const auto& dir : FontDirs()) {
    for (const auto& candidate :
         {dir / font.fileName, dir / "truetype" / font.packageDir / font.fileName,
          dir / font.packageDir / font.fileName}) {
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    }
  }
  return {};
}

std::string DrawableText(FontFace face, std::string_view text) {
  std::string s(text);
  if (face == FontFace::Segment) std::replace(s.begin(), s.end(), ' ', '!');
  return s;
}

std::unique_ptr<FontLibrary> FontLibrary::Load(std::string* error) {
  std::unique_ptr<FontLibrary> lib(new FontLibrary());
  for (int i = 0; i < 3; ++i) {
    const FontFile& f = kFonts[i];
    std::string path = FindFontFile(f);
    if (path.empty()) {
      if (error)
        *error = std::string("font ") + f.fileName + " not found (install the Debian package " +
                 f.package + ")";
      return nullptr;
    }
    lib->paths_[i] = path;
    if (!lib->Get(static_cast<FontFace>(i), 16)) {
      if (error)
        *error = "cannot open font " + path + ": " + TTF_GetError() +
                 " (reinstall the Debian package " + f.package + ")";
      return nullptr;
    }
  }
  return lib;
}

FontLibrary::~FontLibrary() {
  for (auto& [key, font] : open_) TTF_CloseFont(font);
}

TTF_Font* FontLibrary::Get(FontFace face, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 2000);
  auto key = std::make_pair(static_cast<int>(face), pixelSize);
  if (auto it = open_.find(key); it != open_.end()) return it->second;
  if (open_.size() >= kMaxOpenFonts) {
    for (auto& [k, font] : open_) TTF_CloseFont(font);
    open_.clear();
  }
  TTF_Font* font = TTF_OpenFont(paths_[static_cast<int>(face)].c_str(), pixelSize);
  if (!font) {
    Log::Warning(std::string("cannot open font ") + paths_[static_cast<int>(face)] + ": " +
                 TTF_GetError());
    return nullptr;
  }
  TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
  open_[key] = font;
  return font;
}

int FontLibrary::Measure(FontFace face, int pixelSize, std::string_view text) {
  if (text.empty()) return 0;
  TTF_Font* font = Get(face, pixelSize);
  if (!font) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, DrawableText(face, text).c_str(), &w, &h) != 0) return 0;
  return w;
}

int FontLibrary::Ascent(FontFace face, int pixelSize) {
  TTF_Font* font = Get(face, pixelSize);
  return font ? TTF_FontAscent(font) : pixelSize;
}

int FontLibrary::Height(FontFace face, int pixelSize) {
  TTF_Font* font = Get(face, pixelSize);
  return font ? TTF_FontHeight(font) : pixelSize;
}

}  // namespace keldrim
