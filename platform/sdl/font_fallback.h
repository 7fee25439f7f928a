#pragma once
// Finds, through fontconfig, an installed font file that has a glyph for a character the
// app's own faces lack (CJK, scripts DejaVu does not cover). Looked up once per character.
#include <string>
#include <unordered_map>
#include <vector>

typedef struct _FcConfig FcConfig;

namespace keldrim {

struct FallbackFace {
  std::string path;
  int index = 0;  // the face within a collection file
  bool operator==(const FallbackFace&) const = default;
};

class FontFallback {
 public:
  FontFallback() = default;
  ~FontFallback();
  FontFallback(const FontFallback&) = delete;
  FontFallback& operator=(const FontFallback&) = delete;

  // The face for `c`, or null when no installed font has it. fontconfig starts at the
  // first call, so text the app's faces cover never pays for it.
  const FallbackFace* Find(char32_t c);

 private:
  FcConfig* config_ = nullptr;
  bool failed_ = false;
  std::unordered_map<char32_t, int> found_;  // index into faces_, -1 for none
  std::unordered_map<std::string, int> byFile_;
  std::vector<FallbackFace> faces_;
};

}  // namespace keldrim
