/*
 * Looks up and stores text widths in two hash maps under one combined string key, which Find and
 * Put both build in key_ before touching either map.
 */
#include "platform/sdl/width_cache.h"

#include <algorithm>
#include <utility>

namespace keldrim {

WidthCache::WidthCache(std::size_t perGeneration)
    : perGeneration_(std::max<std::size_t>(perGeneration, 1)) {}

void WidthCache::MakeKey(int face, int pixelSize, std::string_view text) {
  // The letter after the digits ends the size, so size 1 with text "6" and size 16 with no text
  // get different keys.
  key_.assign(std::to_string(pixelSize));
  key_.push_back(static_cast<char>('a' + face));
  key_.append(text);
}

void WidthCache::Insert(std::string key, int width) {
  if (recent_.size() >= perGeneration_) {
    older_ = std::exchange(recent_, {});
    recent_.reserve(perGeneration_);
  }
  recent_.emplace(std::move(key), width);
}

std::optional<int> WidthCache::Find(int face, int pixelSize, std::string_view text) {
  MakeKey(face, pixelSize, text);
  if (auto it = recent_.find(key_); it != recent_.end()) return it->second;
  auto old = older_.find(key_);
  if (old == older_.end()) return std::nullopt;
  const int width = old->second;
  // Taken out before Insert, which may replace older_ and would invalidate the iterator.
  auto node = older_.extract(old);
  Insert(std::move(node.key()), width);
  return width;
}

void WidthCache::Put(int face, int pixelSize, std::string_view text, int width) {
  MakeKey(face, pixelSize, text);
  if (auto it = recent_.find(key_); it != recent_.end()) {
    it->second = width;
    return;
  }
  // Keeps a key in one generation only, so Size counts it once.
  older_.erase(key_);
  Insert(key_, width);
}

}  // namespace keldrim
