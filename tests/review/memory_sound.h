/*
 * Serves samples from a vector that never changes after construction, so Refresh reports the same
 * length as Frames.
 */
#pragma once
// A sound held in memory, read like a recording's file.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/services/recording_files.h"

namespace keldrim::test {

class MemorySound final : public RecordingSound {
 public:
  explicit MemorySound(std::vector<float> s) : s_(std::move(s)) {}
  std::uint64_t Frames() const override { return s_.size(); }
  std::uint64_t Refresh() override { return s_.size(); }
  std::size_t Read(std::uint64_t from, float* out, std::size_t count) override {
    // Past the end reads 0 frames; the unsigned subtraction below would otherwise wrap.
    if (from >= s_.size()) return 0;
    // With 10 samples, asking for 4 from frame 8 gives 2.
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(count, s_.size() - from));
    std::copy_n(s_.begin() + static_cast<std::ptrdiff_t>(from), n, out);
    return n;
  }

 private:
  std::vector<float> s_;
};

}  // namespace keldrim::test
