#pragma once
// Text widths by face, pixel size and text, bounded. Wrapping measures every word of every
// label drawn and the same words come back (dates, times, legends), but a long session also
// shows strings that never come back (each word's time stamp, each history row): those must
// not be kept for ever. Two generations: a hit in the older one moves to the newer; when the
// newer is full, the older is dropped and the newer takes its place. What the panel keeps
// measuring survives every turn; at most twice `perGeneration` widths are held.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace keldrim {

class WidthCache {
 public:
  explicit WidthCache(std::size_t perGeneration = 2048);

  std::optional<int> Find(int face, int pixelSize, std::string_view text);
  void Put(int face, int pixelSize, std::string_view text, int width);
  std::size_t Size() const { return recent_.size() + older_.size(); }
  std::size_t Capacity() const { return 2 * perGeneration_; }

 private:
  void MakeKey(int face, int pixelSize, std::string_view text);
  void Insert(std::string key, int width);

  std::size_t perGeneration_;
  std::unordered_map<std::string, int> recent_, older_;
  std::string key_;  // reused: a hit allocates nothing
};

}  // namespace keldrim
