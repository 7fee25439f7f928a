#pragma once
// Tells apart the two ways an audio buffer can miss its turn: the callback itself ran
// longer than the buffer lasts ("slow": our mixing), or the callback came more than two
// buffers after the one before ("late": the OS or the driver did not run the audio thread
// in time). Times are in any one clock's ticks. Free of SDL's own headers.
#include <atomic>
#include <cstdint>

namespace keldrim {

class AudioBufferTiming {
 public:
  // One callback that started at `start` and returned at `end`, for a buffer that lasts
  // `period` ticks; audio thread only.
  void Count(std::uint64_t start, std::uint64_t end, double period) {
    if (static_cast<double>(end - start) > period) slow_.fetch_add(1, std::memory_order_relaxed);
    if (last_ != 0 && static_cast<double>(start - last_) > 2 * period)
      late_.fetch_add(1, std::memory_order_relaxed);
    buffers_.fetch_add(1, std::memory_order_relaxed);
    last_ = start;
  }

  // The next callback starts a new run: a stretch while the device was closed on purpose
  // is not a late buffer. Only while no callback runs.
  void Restart() { last_ = 0; }

  std::uint64_t Buffers() const { return buffers_.load(std::memory_order_relaxed); }
  std::uint64_t Slow() const { return slow_.load(std::memory_order_relaxed); }
  std::uint64_t Late() const { return late_.load(std::memory_order_relaxed); }

 private:
  std::uint64_t last_ = 0;  // start of the previous callback; 0: none yet
  std::atomic<std::uint64_t> buffers_{0}, slow_{0}, late_{0};
};

}  // namespace keldrim
