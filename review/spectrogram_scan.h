#pragma once
// The spectrogram of a window of a recording, made on a thread of its own: one block's
// spectrum at each column's middle, its bins gathered into bands spaced evenly in pitch,
// each band's level in decibels mapped to 0..1. Memory: one block and the levels, whatever
// the window's length.
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "platform/services/recording_files.h"
#include "platform/services/spectrum.h"

namespace keldrim {

class SpectrogramScan {
 public:
  static constexpr double kLowHz = 60, kHighHz = 11000;
  static constexpr double kFloorDb = -70;

  // Frames [from, to) of `sound` at `rate`, in `columns` columns of `bands` bands each.
  SpectrogramScan(std::shared_ptr<RecordingSound> sound, std::unique_ptr<Spectrum> spectrum,
                  int rate, std::uint64_t from, std::uint64_t to, std::size_t columns,
                  std::size_t bands);
  ~SpectrogramScan();
  SpectrogramScan(const SpectrogramScan&) = delete;
  SpectrogramScan& operator=(const SpectrogramScan&) = delete;

  bool Done() const { return done_.load(std::memory_order_acquire); }
  void Wait();
  bool Covers(std::uint64_t from, std::uint64_t to) const { return from == from_ && to == to_; }
  // Once Done: column by column, Bands() to a column.
  const std::vector<float>& Levels() const { return levels_; }
  std::size_t Bands() const { return bands_; }

  // The levels of one block's power spectrum (`bins` = size / 2 + 1 values) in `bands`.
  static void Bands(const float* power, std::size_t size, int rate, std::size_t bands, float* out);

 private:
  void Run();
  std::shared_ptr<RecordingSound> sound_;
  std::unique_ptr<Spectrum> spectrum_;
  int rate_;
  std::uint64_t from_, to_;
  std::size_t columns_, bands_;
  std::vector<float> levels_;  // the thread's until done
  std::atomic<bool> cancel_{false};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace keldrim
