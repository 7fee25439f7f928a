#pragma once
// What the benchmark programs measure in their own process: time on the steady clock, frame
// times and their figures, frames paced at 60 Hz in real time, and the resident set and its
// peak (from /proc/self).
#include <chrono>
#include <cstddef>
#include <vector>

namespace keldrim::bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
inline double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Milliseconds that `work` takes.
template <typename Work>
double TimedMs(Work&& work) {
  const auto start = Clock::now();
  work();
  return Ms(Clock::now() - start);
}

// Frames at 60 Hz in real time, as the app's loop runs them: Wait() sleeps until the next
// frame is due, counted from the pacer's start, so that one late frame does not delay the
// rest.
class FramePacer {
 public:
  static constexpr std::chrono::microseconds kFrame{16667};
  void Wait();

 private:
  Clock::time_point next_ = Clock::now();
};

// A run of frame times (any unit) and its figures; each figure of an empty run is 0.
class FrameTimes {
 public:
  void Add(double time) {
    times_.push_back(time);
    sorted_ = false;
  }
  std::size_t Count() const { return times_.size(); }
  double Worst() const;
  double Mean() const;
  double Median() const { return Percentile(50); }
  // The time that `percent` of the frames stay at or under: the sorted run's element at
  // percent/100 of its length.
  double Percentile(int percent) const;

 private:
  mutable std::vector<double> times_;
  mutable bool sorted_ = true;
};

// This process's resident set now, and its peak since it started or since the last
// ResetPeakMemory(), in MiB; 0 where /proc does not say.
double ResidentMib();
double PeakResidentMib();
// The peak starts again from the resident set now.
void ResetPeakMemory();

}  // namespace keldrim::bench
