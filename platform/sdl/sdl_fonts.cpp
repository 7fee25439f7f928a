/*
 * Finds the font files, keeps each one open and turns text into pixel widths, caret positions and
 * surfaces. Measure, CaretX and Render pass the text through DrawableText and then Runs, which
 * splits it into pieces of one font each: the face's own, the emoji font or a fallback. RunWidth
 * and RenderRun then handle one piece at a time. The three share runs_, which each refills, and
 * one TTF_Font per opened file, which stays at the size last asked for, so a font must be used
 * before the next request at another size.
 */
#include "platform/sdl/sdl_fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "platform/draw/text_runs.h"
#include "platform/elements/label.h"
#include "platform/services/log.h"

namespace keldrim {
namespace {

// The order is that of FontFace's values: FontFileFor, Load and Get cast between a face and its
// index with no range check.
constexpr FontFile kFonts[3] = {
    {"DejaVuSans.ttf", "dejavu", "fonts-dejavu-core"},
    {"DejaVuSans-Bold.ttf", "dejavu", "fonts-dejavu-core"},
    {"DSEG14Classic-Regular.ttf", "dseg", "fonts-dseg"},
};

constexpr FontFile kEmojiFont{"NotoColorEmoji.ttf", "noto", "fonts-noto-color-emoji"};

// Earlier directories win in FindFontFile, so the app's own variable overrides the user's fonts,
// and those override the system's. An empty variable counts as unset, and nothing here checks that
// a directory exists.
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
  // With "/usr/local/share:/usr/share" the first entry ends at the colon at 16 and the next runs
  // from 17 to 27, the string's size; start then becomes 28 and the loop ends. Empty entries, as
  // in "a::b", are skipped.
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

const FontFile& EmojiFontFile() { return kEmojiFont; }

// A skin tone (U+1F3FB to U+1F3FF) is left out of the first test though it lies in that range:
// alone it is no emoji, but after U+1F44D it is, and the two stay in one run.
bool IsEmojiCodePoint(char32_t c, bool afterEmoji) {
  // The pictograph planes (emoticons, symbols and pictographs, transport, flags' regional
  // indicators, supplemental symbols). The older symbols below them (U+2600...) have a
  // text form in the face.
  if (c >= 0x1F000 && c <= 0x1FAFF && !(c >= 0x1F3FB && c <= 0x1F3FF)) return true;
  // What joins or modifies an emoji stays in its run, so the font can form the sequence.
  if (!afterEmoji) return false;
  // The zero width joiner, the emoji variation selector, the skin tones, the enclosing keycap and
  // the tag characters used in flag sequences.
  return c == 0x200D || c == 0xFE0F || (c >= 0x1F3FB && c <= 0x1F3FF) || c == 0x20E3 ||
         (c >= 0xE0020 && c <= 0xE007F);
}

// Averages, for each output pixel, the box of source pixels it covers. The result is a new ARGB
// surface the caller must free; the source stays the caller's. Null for a null source, a size
// below 1 or a failed allocation.
SDL_Surface* ScaleSurface(SDL_Surface* source, int w, int h) {
  if (!source || w <= 0 || h <= 0) return nullptr;
  SDL_Surface* src = source->format->format == SDL_PIXELFORMAT_ARGB8888
                         ? source
                         : SDL_ConvertSurfaceFormat(source, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!src) return nullptr;
  SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  if (out) {
    const double sx = static_cast<double>(src->w) / w, sy = static_cast<double>(src->h) / h;
    for (int y = 0; y < h; ++y) {
      // The box spans rows y0 to y1 - 1 and always has at least one. From 10 rows to 4, sy is 2.5
      // and output row 1 averages source rows 2 to 4; from 2 rows to 4, sy is 0.5 and output row 1
      // repeats source row 0.
      const int y0 = static_cast<int>(y * sy),
                y1 = std::max(y0 + 1, static_cast<int>((y + 1) * sy));
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(out->pixels) + y * out->pitch);
      for (int x = 0; x < w; ++x) {
        const int x0 = static_cast<int>(x * sx),
                  x1 = std::max(x0 + 1, static_cast<int>((x + 1) * sx));
        double a = 0, r = 0, g = 0, b = 0;
        int n = 0;
        for (int yy = y0; yy < y1 && yy < src->h; ++yy) {
          const auto* in = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) +
                                                           yy * src->pitch);
          for (int xx = x0; xx < x1 && xx < src->w; ++xx, ++n) {
            const Uint32 p = in[xx];
            // Colours are weighted by opacity so that transparent pixels don't darken the edges.
            // One opaque red and one clear pixel give a = 1, r = 255 and n = 2: alpha 128, and red
            // still 255.
            const double pa = (p >> 24) / 255.0;
            a += pa;
            r += ((p >> 16) & 0xFF) * pa;
            g += ((p >> 8) & 0xFF) * pa;
            b += (p & 0xFF) * pa;
          }
        }
        // A box with no opacity at all stays clear, which also avoids dividing by a zero sum.
        Uint32 px = 0;
        if (n > 0 && a > 0) {
          const auto channel = [](double v) {
            return static_cast<Uint32>(std::clamp(v + 0.5, 0.0, 255.0));
          };
          px = channel(a / n * 255) << 24 | channel(r / a) << 16 | channel(g / a) << 8 |
               channel(b / a);
        }
        row[x] = px;
      }
    }
  }
  // Only the converted copy is ours to free.
  if (src != source) SDL_FreeSurface(src);
  return out;
}

// Tries three layouts in each directory, the second being the one Debian uses, such as
// /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf. Empty when none of them has the file.
std::string FindFontFile(const FontFile& font) {
  std::error_code ec;
  for (const auto& dir : FontDirs()) {
    for (const auto& candidate :
         {dir / font.fileName, dir / "truetype" / font.packageDir / font.fileName,
          dir / font.packageDir / font.fileName}) {
      // With the error code, a directory that can't be read counts as a miss instead of throwing.
      if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
    }
  }
  return {};
}

// The result can be longer than the text: a control byte other than a tab becomes three bytes, so
// offsets into the two differ. Bytes of multi-byte UTF-8 characters match none of the tests and
// pass through unchanged.
std::string DrawableText(FontFace face, std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c == ' ' && face == FontFace::Segment) {
      // DSEG fonts draw '!' as a cell with every segment off, so a blank keeps a character's full
      // width.
      s.push_back('!');
    } else if (c == '0' && face == FontFace::Segment) {
      s.push_back('O');  // DSEG14's zero is slashed and reads as an 8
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

// On failure the result has no data, and Sized then opens the file by its path instead. The limit
// of 1 GiB keeps the size within the int that SDL_RWFromConstMem takes.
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
  // The mapping stays valid without the descriptor.
  close(fd);
  return m;
}

// All three faces must open or there is no library. The emoji font and the fallbacks are not
// needed here; they are looked up when a text first calls for them.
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
    lib->faces_[i].path = path;
    // A trial opening, so that a damaged file is reported now and not at the first draw. The 16
    // doesn't last: Sized changes it on demand.
    if (!lib->Get(static_cast<FontFace>(i), 16)) {
      if (error)
        *error = "cannot open font " + path + ": " + TTF_GetError() +
                 " (reinstall the Debian package " + f.package + ")";
      return nullptr;
    }
  }
  return lib;
}

// Must run before TTF_Quit, which is why the backend resets its fonts first.
FontLibrary::~FontLibrary() {
  auto close = [](OpenFont& f) {
    // The font goes before its mapping, since FreeType reads from that memory while the font is
    // open.
    if (f.font) TTF_CloseFont(f.font);
    if (f.file.data) munmap(f.file.data, f.file.size);
  };
  for (OpenFont& f : faces_) close(f);
  for (auto& f : fallbacks_) close(*f);
  if (emoji_) close(*emoji_);
}

// The returned font stays owned by the library, and a later call for the same file may resize it.
// Null, with a warning logged, when the file can't be opened or sized.
TTF_Font* FontLibrary::Sized(OpenFont& f, int pixelSize) {
  pixelSize = std::clamp(pixelSize, 1, 2000);
  // One font per file, set to the size asked for: a font's first text shaping costs far
  // more than a change of size, and a scene uses a score of sizes.
  if (!f.font) {
    // Mapped once: FreeType then reads glyphs from memory instead of seeking and reading
    // the file for each one, and only the pages it reads take memory.
    if (!f.file.data) f.file = MapFile(f.path);
    if (f.file.data) {
      SDL_RWops* rw = SDL_RWFromConstMem(f.file.data, static_cast<int>(f.file.size));
      // The 1 hands the stream to SDL_ttf to close; the mapped memory behind it remains ours and
      // must outlive the font.
      f.font = rw ? TTF_OpenFontIndexRW(rw, 1, pixelSize, f.index) : nullptr;
    } else {
      f.font = TTF_OpenFontIndex(f.path.c_str(), pixelSize, f.index);
    }
    if (!f.font) {
      Log::Warning(std::string("cannot open font ") + f.path + ": " + TTF_GetError());
      return nullptr;
    }
    TTF_SetFontHinting(f.font, TTF_HINTING_LIGHT);
    f.size = pixelSize;
  }
  if (f.size != pixelSize) {
    if (TTF_SetFontSize(f.font, pixelSize) != 0) {
      Log::Warning(std::string("cannot size font ") + f.path + ": " + TTF_GetError());
      return nullptr;
    }
    f.size = pixelSize;
  }
  return f.font;
}

TTF_Font* FontLibrary::Get(FontFace face, int pixelSize) {
  return Sized(faces_[static_cast<int>(face)], pixelSize);
}

// Expects text that went through DrawableText. The runs come in text order, with begin and end as
// byte offsets into it. False only when the face itself is unavailable; trouble with another font
// falls back to the face.
bool FontLibrary::Runs(FontFace face, int pixelSize, std::string_view drawable,
                       std::vector<Run>& out) {
  out.clear();
  TTF_Font* own = Get(face, pixelSize);
  if (!own) return false;
  bool plain = std::all_of(drawable.begin(), drawable.end(),
                           [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (plain) {  // the common case: the face has every ASCII glyph the app draws
    // One run covers the whole text; "Zzzz" is the ISO 15924 code for an unknown script.
    out.push_back({std::string(drawable), own, false, "Zzzz", 1, 0, drawable.size()});
    return true;
  }
  OpenFont* emoji = nullptr;
  bool afterEmoji = false;  // the runs' split reads the characters in order
  // Font numbers for the split: -1 is the emoji font, 0 the face itself, and n above 0 is
  // fallbacks_[n - 1].
  constexpr int kEmojiRun = -1;
  auto fontFor = [&](char32_t c) {
    const bool isEmoji = IsEmojiCodePoint(c, afterEmoji);
    afterEmoji = isEmoji;
    // The emoji font is looked up only when an emoji turns up. Without it the character goes on to
    // the face and the fallbacks like any other.
    if (isEmoji && (emoji || (emoji = Emoji()))) return kEmojiRun;
    if (TTF_GlyphIsProvided32(own, static_cast<Uint32>(c))) return 0;
    const FallbackFace* found = fallback_.Find(c);
    if (!found) return 0;  // drawn as the face's missing-glyph box
    // A fallback is known by path and index together, as one file can hold several faces. Entries
    // are only ever appended, so the numbers already given out stay right.
    for (std::size_t i = 0; i < fallbacks_.size(); ++i)
      if (fallbacks_[i]->path == found->path && fallbacks_[i]->index == found->index)
        return static_cast<int>(i) + 1;
    auto f = std::make_unique<OpenFont>();
    f->path = found->path;
    f->index = found->index;
    fallbacks_.push_back(std::move(f));
    return static_cast<int>(fallbacks_.size());
  };
  for (const TextRunPiece& piece : SplitTextRuns(drawable, fontFor)) {
    float scale = 1;
    TTF_Font* font = nullptr;
    if (piece.font == kEmojiRun) {
      // One bitmap size whatever was asked: its glyphs are scaled to the face's line.
      font = Sized(*emoji, pixelSize);
      // With a face line of 20 pixels and an emoji line of 100 the scale is 0.2, so a run 120
      // pixels wide takes 24.
      if (font && TTF_FontHeight(font) > 0)
        scale = static_cast<float>(TTF_FontHeight(own)) / static_cast<float>(TTF_FontHeight(font));
    } else if (piece.font == 0) {
      font = own;
    } else {
      font = Sized(*fallbacks_[static_cast<std::size_t>(piece.font - 1)], pixelSize);
    }
    if (!font) {  // an unreadable fallback: boxes rather than nothing
      font = own;
      scale = 1;
    }
    out.push_back({std::string(drawable.substr(piece.begin, piece.end - piece.begin)), font,
                   piece.rtl, piece.script, scale, piece.begin, piece.end});
  }
  return true;
}

FontLibrary::OpenFont* FontLibrary::Emoji() {
  if (!emojiLooked_) {
    // Set before the search, so a missing font is searched for and logged once, not with every
    // emoji.
    emojiLooked_ = true;
    std::string path = FindFontFile(kEmojiFont);
    if (path.empty()) {
      Log::Warning(std::string("font ") + kEmojiFont.fileName +
                   " not found: emoji show as boxes (install the Debian package " +
                   kEmojiFont.package + ")");
    } else {
      emoji_ = std::make_unique<OpenFont>();
      emoji_->path = std::move(path);
    }
  }
  return emoji_.get();
}

int FontLibrary::RunWidth(const Run& run) {
  int w = 0, h = 0;
  Prepare(run);
  if (TTF_SizeUTF8(run.font, run.text.c_str(), &w, &h) != 0) return 0;
  return run.scale == 1 ? w : static_cast<int>(std::lround(w * run.scale));
}

// The caller frees the surface. Null when SDL_ttf or the scaling fails.
SDL_Surface* FontLibrary::RenderRun(const Run& run, SDL_Color color) {
  Prepare(run);
  SDL_Surface* part = TTF_RenderUTF8_Blended(run.font, run.text.c_str(), color);
  if (!part || run.scale == 1) return part;
  // At least one pixel each way, because ScaleSurface refuses a size of 0.
  SDL_Surface* scaled =
      ScaleSurface(part, std::max(1, static_cast<int>(std::lround(part->w * run.scale))),
                   std::max(1, static_cast<int>(std::lround(part->h * run.scale))));
  SDL_FreeSurface(part);
  return scaled;
}

void FontLibrary::Prepare(const Run& run) {
  // Fonts are shared between runs and both are read when a run is shaped.
  TTF_SetFontDirection(run.font, run.rtl ? TTF_DIRECTION_RTL : TTF_DIRECTION_LTR);
  TTF_SetFontScriptName(run.font, run.script);
}

// Widths are cached under the text as given, not its drawable form, so a hit skips the conversion
// and the split. When Runs fails, the 0 is not cached and the next call tries again.
int FontLibrary::Measure(FontFace face, int pixelSize, std::string_view text) {
  if (text.empty()) return 0;
  if (auto known = widths_.Find(static_cast<int>(face), pixelSize, text)) return *known;
  if (!Runs(face, pixelSize, DrawableText(face, text), runs_)) return 0;
  int total = 0;
  for (const Run& run : runs_) total += RunWidth(run);
  widths_.Put(static_cast<int>(face), pixelSize, text, total);
  return total;
}

// The caret is a byte offset into the text, cut to its length; the result is in pixels from the
// text's left edge.
int FontLibrary::CaretX(FontFace face, int pixelSize, std::string_view text, std::size_t caret) {
  caret = std::min(caret, text.size());
  // Where the caret falls in the drawn text: control bytes are drawn wider.
  const std::size_t at = DrawableText(face, text.substr(0, caret)).size();
  if (!Runs(face, pixelSize, DrawableText(face, text), runs_)) return 0;
  int x = 0;
  for (const Run& run : runs_) {
    const int w = RunWidth(run);
    // A caret between two runs belongs to the first of them, as both ends count.
    if (at >= run.begin && at <= run.end) {
      // A right-to-left run starts at its right end.
      Run part = run;
      part.text = run.text.substr(0, at - run.begin);
      // The part before the caret is measured on its own. For a run at x = 30, 50 wide, with 12
      // before the caret, the caret is at 42 left to right and at 30 + 50 - 12 = 68 right to left.
      const int before = part.text.empty() ? 0 : RunWidth(part);
      return run.rtl ? x + w - before : x + before;
    }
    x += w;
  }
  return x;
}

int FontLibrary::Ascent(FontFace face, int pixelSize) {
  TTF_Font* font = Get(face, pixelSize);
  // Without a font the size itself stands in, so a line still has a plausible extent; Height does
  // the same.
  return font ? TTF_FontAscent(font) : pixelSize;
}

int FontLibrary::Height(FontFace face, int pixelSize) {
  TTF_Font* font = Get(face, pixelSize);
  return font ? TTF_FontHeight(font) : pixelSize;
}

// The caller frees the surface. Null for empty text, an unavailable face or runs that give no
// width.
SDL_Surface* FontLibrary::Render(FontFace face, int pixelSize, std::string_view text,
                                 SDL_Color color) {
  if (text.empty() || !Runs(face, pixelSize, DrawableText(face, text), runs_)) return nullptr;
  // A single unscaled run needs no assembling and keeps the height its own font gives it.
  if (runs_.size() == 1 && runs_[0].scale == 1) return RenderRun(runs_[0], color);
  TTF_Font* own = Get(face, pixelSize);
  if (!own) return nullptr;
  const int baseline = TTF_FontAscent(own);
  std::vector<SDL_Surface*> parts;
  std::vector<int> ascents;
  int width = 0;
  for (const Run& run : runs_) {
    ascents.push_back(static_cast<int>(std::lround(TTF_FontAscent(run.font) * run.scale)));
    SDL_Surface* part = RenderRun(run, color);
    // Failed parts are kept as null so that parts and ascents share their indexes.
    parts.push_back(part);
    if (part) width += part->w;
  }
  SDL_Surface* out = width > 0 ? SDL_CreateRGBSurfaceWithFormat(0, width, TTF_FontHeight(own), 32,
                                                                SDL_PIXELFORMAT_ARGB8888)
                               : nullptr;
  int x = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    SDL_Surface* part = parts[i];
    if (!part) continue;
    if (out) {
      // Runs sit side by side on the face's baseline; copied, not blended, as they never
      // overlap. What a taller fallback reaches above or below the face is cut.
      SDL_SetSurfaceBlendMode(part, SDL_BLENDMODE_NONE);
      // With a baseline of 15, a run of ascent 18 starts at y = -3 and loses its top 3 rows.
      SDL_Rect at{x, baseline - ascents[i], part->w, part->h};
      SDL_BlitSurface(part, nullptr, out, &at);
    }
    // Advances by the part's own width, since the blit overwrites the rectangle with its clipped
    // form. This and the freeing also happen when there is no output surface.
    x += part->w;
    SDL_FreeSurface(part);
  }
  return out;
}

}  // namespace keldrim
