#pragma once
// The lowest and highest sample of a recording in fine columns, filled block by block as the
// sound is read (and as a recording still being written grows), from which any window of
// the recording gets its columns at once while it is wider than the fine columns allow.
// Memory: the fine columns only, whatever the length. Every call may come from any thread.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace keldrim {

class WaveOverview {
 public:
  static constexpr std::size_t kFineColumns = 16384;
  // For a sound of up to `capacity` frames (grown by doubling past it).
  explicit WaveOverview(std::uint64_t capacity);
  void Add(const float* mono, std::size_t count);
  std::uint64_t Seen() const;
  // The columns of frames [from, to) in `columns` columns, those not reached yet flat; false
  // (nothing written) when a column would be finer than the fine columns.
  bool Columns(std::uint64_t from, std::uint64_t to, std::size_t columns, std::vector<float>& lows,
               std::vector<float>& highs) const;

 private:
  void Grow();
  mutable std::mutex mutex_;
  std::uint64_t capacity_;
  std::uint64_t perColumn_;  // frames per fine column
  std::uint64_t seen_ = 0;
  std::vector<float> lows_, highs_;
};

}  // namespace keldrim
