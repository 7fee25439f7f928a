#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace keldrim {

// The lowest and highest sample of each column of a sound `frames` long, taken from its
// frames in order, block by block, without holding them: one pass over a long recording.
class WavePeaks {
 public:
  static constexpr std::size_t kColumns = 400;
  explicit WavePeaks(std::uint64_t frames);
  void Add(const float* mono, std::size_t count);
  std::uint64_t Seen() const { return seen_; }
  // The columns once every frame was added (none for no sound); a column not reached stays
  // flat.
  std::vector<float> Lows() const;
  std::vector<float> Highs() const;

 private:
  std::uint64_t From(std::size_t column) const;
  std::uint64_t To(std::size_t column) const;
  // The columns of the frames kept whole, or those of the pass.
  std::vector<float> Few(bool highs) const;
  std::uint64_t frames_;
  std::uint64_t seen_ = 0;
  std::size_t column_ = 0;
  std::vector<float> lows_, highs_;
  std::vector<bool> reached_;
  std::vector<float> few_;  // a sound shorter than the columns, kept whole
};

}  // namespace keldrim
