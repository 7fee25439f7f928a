#pragma once
// Rendered text textures, kept by (text, face, pixel size, colour) in a bounded
// least-recently-used cache, so an unchanged label costs a texture copy per frame. The
// bound is half of what a screen can show: the texts in view cover far less than the
// screen, so they all fit, and a long session cannot grow it. A colour's alpha
// is applied when drawn, so a fading label keeps one texture. Text of fewer than 16 pixels
// has its faint coverage raised, so strokes thinner than a pixel still show.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/draw/text_backend.h"
#include "platform/elements/label.h"
#include "platform/sdl/sdl_fonts.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace keldrim {

struct TextTexture {
  SDL_Texture* texture = nullptr;  // null for empty or unrenderable text
  int w = 0, h = 0;
};

class TextCache final : public TextTextures {
 public:
  TextCache(SDL_Renderer* renderer, FontLibrary& fonts, std::size_t maxEntries = 256,
            std::size_t maxBytes = 4u << 20);
  ~TextCache() override;
  TextCache(const TextCache&) = delete;
  TextCache& operator=(const TextCache&) = delete;

  // Bounds the texture bytes to half a screen of `width` x `height` pixels (the output's
  // size); evicts at once what no longer fits.
  void FitScreen(int width, int height);
  // The texture stays valid (and carries the colour's alpha) until the next Get.
  TextTexture Get(std::string_view text, FontFace face, int pixelSize, Color color);
  TextImage Image(std::string_view text, FontFace face, int pixelSize, Color color) override {
    const TextTexture t = Get(text, face, pixelSize, color);
    return {t.texture != nullptr, t.w, t.h};
  }
  void Clear();
  std::size_t Entries() const { return lru_.size(); }
  std::size_t MaxBytes() const { return maxBytes_; }
  std::size_t Bytes() const { return bytes_; }
  std::size_t Renders() const { return renders_; }  // textures made so far

 private:
  struct Key {
    std::string text;
    int face;
    int size;
    std::uint32_t rgba;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const;
  };
  struct Entry {
    Key key;
    TextTexture tex;
  };
  void EvictOver(std::size_t entries, std::size_t bytes);

  SDL_Renderer* renderer_;
  FontLibrary& fonts_;
  std::size_t maxEntries_, maxBytes_;
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
  std::size_t bytes_ = 0;
  std::size_t renders_ = 0;
};

}  // namespace keldrim
