/*
 * Remembers measured text widths in two hash maps, so that repeated words need no new measuring.
 * Find and Put build the same key in key_ and look in recent_ first, then in older_. A key found
 * in older_ is taken out of it before Insert adds it to recent_, so a key lives in one map at a
 * time and the two byte counts stay true.
 */
#include "platform/draw/width_cache.h"

#include <algorithm>
#include <utility>

namespace keldrim {

WidthCache::WidthCache(std::size_t perGeneration, std::size_t bytesPerGeneration)
    : perGeneration_(std::max<std::size_t>(perGeneration, 1)),
      bytesPerGeneration_(bytesPerGeneration) {}

void WidthCache::MakeKey(int face, int pixelSize, std::string_view text) {
  key_.assign(std::to_string(pixelSize));
  // The letter ends the digits of the size: size 14, face 1 and "7am" give "14b7am".
  key_.push_back(static_cast<char>('a' + face));
  key_.append(text);
}

void WidthCache::Insert(std::string key, int width) {
  // A text larger than a whole generation is measured again each time.
  if (key.size() > bytesPerGeneration_) return;
  // With perGeneration_ 2, the third new key finds recent_ full: both keys move to older_ and
  // whatever that held is dropped.
  if (recent_.size() >= perGeneration_ || recentBytes_ + key.size() > bytesPerGeneration_) {
    older_ = std::exchange(recent_, {});
    olderBytes_ = std::exchange(recentBytes_, 0);
    recent_.reserve(perGeneration_);
  }
  recentBytes_ += key.size();
  recent_.emplace(std::move(key), width);
}

std::optional<int> WidthCache::Find(int face, int pixelSize, std::string_view text) {
  MakeKey(face, pixelSize, text);
  if (auto it = recent_.find(key_); it != recent_.end()) return it->second;
  auto old = older_.find(key_);
  if (old == older_.end()) return std::nullopt;
  const int width = old->second;
  // The extracted node owns its key, so it outlives older_ being replaced inside Insert.
  auto node = older_.extract(old);
  olderBytes_ -= node.key().size();
  Insert(std::move(node.key()), width);
  return width;
}

void WidthCache::Put(int face, int pixelSize, std::string_view text, int width) {
  MakeKey(face, pixelSize, text);
  if (auto it = recent_.find(key_); it != recent_.end()) {
    it->second = width;
    return;
  }
  if (auto old = older_.find(key_); old != older_.end()) {
    olderBytes_ -= old->first.size();
    older_.erase(old);
  }
  Insert(key_, width);
}

}  // namespace keldrim
