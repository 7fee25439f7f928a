#pragma once
// Text widths by face, pixel size and text, bounded. Wrapping measures every word of every
// label drawn and the same words come back (dates, times, legends), but a long session also
// shows strings that never come back (each word's time stamp, each history row): those must
// not be kept for ever. Two generations: a hit in the older one moves to the newer; when the
// newer is full (in widths or in bytes of text: a long label's whole line may be
// measured), the older is dropped and the newer takes its place. What the panel keeps
// measuring survives every turn; at most twice each bound is held.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace keldrim {

class WidthCache {
 public:
  // At most `perGeneration` widths and `bytesPerGeneration` bytes of text in each.
  explicit WidthCache(std::size_t perGeneration = 2048,
                      std::size_t bytesPerGeneration = std::size_t{256} << 10);

  std::optional<int> Find(int face, int pixelSize, std::string_view text);
  void Put(int face, int pixelSize, std::string_view text, int width);
  std::size_t Size() const { return recent_.size() + older_.size(); }
  std::size_t Capacity() const { return 2 * perGeneration_; }
  std::size_t Bytes() const { return recentBytes_ + olderBytes_; }  // of keys held
  std::size_t ByteCapacity() const { return 2 * bytesPerGeneration_; }

 private:
  void MakeKey(int face, int pixelSize, std::string_view text);
  void Insert(std::string key, int width);

  std::size_t perGeneration_, bytesPerGeneration_;
  std::size_t recentBytes_ = 0, olderBytes_ = 0;
  std::unordered_map<std::string, int> recent_, older_;
  std::string key_;  // reused: a hit allocates nothing
};

}  // namespace keldrim
