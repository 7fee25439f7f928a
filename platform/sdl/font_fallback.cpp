/*
 * Asks fontconfig for an installed font that has a given character and remembers the answer, hit
 * or miss, in found_. Faces are kept once in faces_ and found again by file and face number
 * through byFile_, so characters served by one face share an index. The returned pointer goes into
 * that vector, so callers must not hold it past a later Find that adds a face.
 */
#include "platform/sdl/font_fallback.h"

#include <fontconfig/fontconfig.h>

#include "platform/services/log.h"

namespace keldrim {

FontFallback::~FontFallback() {
  if (config_) FcConfigDestroy(config_);
}

const FallbackFace* FontFallback::Find(char32_t c) {
  if (auto it = found_.find(c); it != found_.end())
    return it->second < 0 ? nullptr : &faces_[static_cast<std::size_t>(it->second)];
  int& slot = found_[c];
  // The miss is stored before the search, so the early returns below leave -1 behind and the
  // character is not looked up again.
  slot = -1;
  if (failed_) return nullptr;
  if (!config_) {
    config_ = FcInitLoadConfigAndFonts();
    if (!config_) {
      failed_ = true;
      Log::Warning("fontconfig did not start: characters the app's fonts lack show as boxes");
      return nullptr;
    }
  }
  FcPattern* pattern = FcPatternCreate();
  FcCharSet* wanted = FcCharSetCreate();
  FcCharSetAddChar(wanted, static_cast<FcChar32>(c));
  FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
  FcConfigSubstitute(config_, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config_, pattern, &result);
  FcCharSet* has = nullptr;
  FcChar8* file = nullptr;
  int index = 0;
  // The best match is only a preference: it must really have the glyph.
  if (match && FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch &&
      FcCharSetHasChar(has, static_cast<FcChar32>(c)) &&
      FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    std::string key =
        reinterpret_cast<const char*>(file) + std::string("#") + std::to_string(index);
    // The next index is handed out only for a new key: with two faces kept, a third gets 2 and a
    // known one keeps its own.
    auto [it, added] = byFile_.try_emplace(key, static_cast<int>(faces_.size()));
    if (added) faces_.push_back({reinterpret_cast<const char*>(file), index});
    slot = it->second;
  }
  if (match) FcPatternDestroy(match);
  FcCharSetDestroy(wanted);
  FcPatternDestroy(pattern);
  return slot < 0 ? nullptr : &faces_[static_cast<std::size_t>(slot)];
}

}  // namespace keldrim
