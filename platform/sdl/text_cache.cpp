#include "platform/sdl/text_cache.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "platform/elements/label.h"
#include "platform/services/log.h"

namespace keldrim {
namespace {

std::uint8_t Channel(float v) {
  return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

// Below this pixel size a stroke thinner than a pixel (a segment '1', a slash, a colon's
// dots) keeps its ink but spreads it so thin that it no longer shows against the panel.
constexpr int kThinStrokePixels = 16;

// Raises the faint coverage of small text (the square root of the alpha, a gamma of 1/2):
// solid pixels stay as they were, a stroke at a tenth of a pixel shows at a third. Widths
// are untouched, so what is drawn stays as wide as what was measured.
void BoostThinStrokes(SDL_Surface* s) {
  static const auto table = [] {
    std::array<std::uint8_t, 256> t{};
    for (int a = 0; a < 256; ++a)
      t[static_cast<std::size_t>(a)] = static_cast<std::uint8_t>(std::lround(std::sqrt(a * 255.0)));
    return t;
  }();
  if (s->format->BytesPerPixel != 4 || !s->format->Amask || SDL_LockSurface(s) != 0) return;
  const int shift = s->format->Ashift;
  const std::uint32_t mask = s->format->Amask;
  for (int y = 0; y < s->h; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) +
                                                 static_cast<std::ptrdiff_t>(y) * s->pitch);
    for (int x = 0; x < s->w; ++x) {
      const std::uint32_t a = (row[x] & mask) >> shift;
      row[x] = (row[x] & ~mask) | (std::uint32_t{table[a]} << shift);
    }
  }
  SDL_UnlockSurface(s);
}

}  // namespace

std::size_t TextCache::KeyHash::operator()(const Key& k) const {
  std::size_t h = std::hash<std::string>()(k.text);
  h ^= (static_cast<std::size_t>(k.rgba) << 1) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  h ^= static_cast<std::size_t>(k.size * 31 + k.face) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

TextCache::TextCache(SDL_Renderer* renderer, FontLibrary& fonts, std::size_t maxEntries,
                     std::size_t maxBytes)
    : renderer_(renderer), fonts_(fonts), maxEntries_(maxEntries), maxBytes_(maxBytes) {}

TextCache::~TextCache() { Clear(); }

void TextCache::Clear() {
  for (Entry& e : lru_)
    if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
  lru_.clear();
  index_.clear();
  bytes_ = 0;
}

void TextCache::EvictOver(std::size_t entries, std::size_t bytes) {
  while (!lru_.empty() && (lru_.size() > entries || bytes_ > bytes)) {
    Entry& e = lru_.back();
    if (e.tex.texture) SDL_DestroyTexture(e.tex.texture);
    bytes_ -= static_cast<std::size_t>(e.tex.w) * e.tex.h * 4;
    index_.erase(e.key);
    lru_.pop_back();
  }
}

void TextCache::FitScreen(int width, int height) {
  // Half a screen of pixels: the texts a screen shows take much less of it, and a session
  // renders hardly more than with room for a whole screen.
  maxBytes_ = static_cast<std::size_t>(std::max(width, 1)) * std::max(height, 1) * 4 / 2;
  EvictOver(maxEntries_, maxBytes_);
}

TextTexture TextCache::Get(std::string_view text, FontFace face, int pixelSize, Color color) {
  SDL_Color c{Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
  Key key{std::string(text), static_cast<int>(face), pixelSize,
          (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b};
  if (auto it = index_.find(key); it != index_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    if (SDL_Texture* t = it->second->tex.texture) SDL_SetTextureAlphaMod(t, c.a);
    return it->second->tex;
  }
  TextTexture tex;
  if (!text.empty()) {
    SDL_Color opaque{c.r, c.g, c.b, 255};
    if (SDL_Surface* s = fonts_.Render(face, pixelSize, text, opaque)) {
      if (pixelSize < kThinStrokePixels) BoostThinStrokes(s);
      tex.texture = SDL_CreateTextureFromSurface(renderer_, s);
      tex.w = s->w;
      tex.h = s->h;
      SDL_FreeSurface(s);
      if (tex.texture) {
        SDL_SetTextureBlendMode(tex.texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureAlphaMod(tex.texture, c.a);
        ++renders_;
      } else {
        Log::Warning(std::string("text texture failed: ") + SDL_GetError());
        tex = {};
      }
    }
  }
  std::size_t bytes = static_cast<std::size_t>(tex.w) * tex.h * 4;
  EvictOver(maxEntries_ - 1, maxBytes_ > bytes ? maxBytes_ - bytes : 0);
  lru_.push_front({key, tex});
  index_.emplace(std::move(key), lru_.begin());
  bytes_ += bytes;
  return tex;
}

}  // namespace keldrim
