// The web build has no fontconfig and ships only the app's own faces: a character they
// lack has no fallback there and shows as the face's box.
#include "platform/sdl/font_fallback.h"

namespace keldrim {

FontFallback::~FontFallback() { config_ = nullptr; }

const FallbackFace* FontFallback::Find(char32_t) {
  failed_ = true;  // as a desktop whose fontconfig did not start
  return nullptr;
}

}  // namespace keldrim
