/*
 * Reads this process's memory figures from /proc, paces frames against a fixed schedule and works
 * out figures from recorded frame times.
 */
#include "bench/common/measure.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <numeric>
#include <string>
#include <thread>

namespace keldrim::bench {
namespace {

// A "Key:   1234 kB" line of /proc/self/status, in MiB.
double StatusMib(const std::string& key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key + ":")) return std::atof(line.c_str() + key.size() + 1) / 1024;
  return 0;
}

}  // namespace

void FramePacer::Wait() {
  // Steps from the previous due time, not from now: after a late frame the sleeps return at once
  // until the schedule is caught up.
  next_ += kFrame;
  std::this_thread::sleep_until(next_);
}

double FrameTimes::Worst() const {
  return times_.empty() ? 0 : *std::max_element(times_.begin(), times_.end());
}

double FrameTimes::Mean() const {
  if (times_.empty()) return 0;
  return std::accumulate(times_.begin(), times_.end(), 0.0) / static_cast<double>(times_.size());
}

double FrameTimes::Percentile(int percent) const {
  if (times_.empty()) return 0;
  // Sorts the stored times in place, even from a const call, and Add() clears the flag.
  if (!sorted_) std::sort(times_.begin(), times_.end());
  sorted_ = true;
  // Of 40 times, 50 percent picks index 20; 100 percent gives 40, which the last line lowers to
  // 39, the largest.
  const std::size_t at =
      times_.size() * static_cast<std::size_t>(std::clamp(percent, 0, 100)) / 100;
  return times_[std::min(at, times_.size() - 1)];
}

double ResidentMib() { return StatusMib("VmRSS"); }
double PeakResidentMib() { return StatusMib("VmHWM"); }
// Writing 5 to clear_refs resets the peak resident set (VmHWM) to the current one.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

}  // namespace keldrim::bench
