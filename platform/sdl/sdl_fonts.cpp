#include "platform/sdl/sdl_fonts.h"

#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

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
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == ' ' && face == FontFace::Segment) {
      s.push_back('!');
    } else if (c == '\t') {
      s.push_back(face == FontFace::Segment ? '!' : ' ');
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      // The renderer reads C strings: a NUL would end the text there. Control bytes show
      // as the replacement character instead.
      s.append("\xEF\xBF\xBD");
    } else {
      s.push_back(c);
    }
  }
  return s;
}

FontLibrary::MappedFile FontLibrary::MapFile(const std::string& path) {
  MappedFile m;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return m;
  struct stat st {};
  if (fstat(fd, &st) == 0 && st.st_size > 0 && st.st_size < (1 << 30)) {
    void* p = mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      m.data = p;
      m.size = static_cast<std::size_t>(st.st_size);
    }
  }
  close(fd);
  return m;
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
  for (TTF_Font* font : fonts_)
    if (font) TTF_CloseFont(font);
  for (const MappedFile& m : files_)
    if (m.data) munmap(m.data, m.size);
}

TTF_Font* FontLibrary::Get(FontFace face, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 2000);
  // One font per face, set to the size asked for: a font's first text shaping costs far
  // more than a change of size, and a scene uses a score of sizes.
  int i = static_cast<int>(face);
  TTF_Font*& font = fonts_[i];
  if (!font) {
    // Mapped once: FreeType then reads glyphs from memory instead of seeking and reading
    // the file for each one, and only the pages it reads take memory.
    if (!files_[i].data) files_[i] = MapFile(paths_[i]);
    if (files_[i].data) {
      SDL_RWops* rw = SDL_RWFromConstMem(files_[i].data, static_cast<int>(files_[i].size));
      font = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    } else {
      font = TTF_OpenFont(paths_[i].c_str(), pixelSize);
    }
    if (!font) {
      Log::Warning(std::string("cannot open font ") + paths_[i] + ": " + TTF_GetError());
      return nullptr;
    }
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    sizes_[i] = pixelSize;
  }
  if (sizes_[i] != pixelSize) {
    if (TTF_SetFontSize(font, pixelSize) != 0) {
      Log::Warning(std::string("cannot size font ") + paths_[i] + ": " + TTF_GetError());
      return nullptr;
    }
    sizes_[i] = pixelSize;
  }
  return font;
}

int FontLibrary::Measure(FontFace face, int pixelSize, std::string_view text) {
  if (text.empty()) return 0;
  // Wrapping measures every word of every label drawn, and the same words come back
  // (dates, times, legends), so widths are remembered.
  measureKey_.assign(std::to_string(pixelSize));
  measureKey_.push_back(static_cast<char>('a' + static_cast<int>(face)));
  measureKey_.append(text);
  if (auto it = widths_.find(measureKey_); it != widths_.end()) return it->second;
  TTF_Font* font = Get(face, pixelSize);
  if (!font) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(font, DrawableText(face, text).c_str(), &w, &h) != 0) return 0;
  if (widths_.size() >= kMaxWidths) widths_.clear();
  widths_.emplace(measureKey_, w);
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
