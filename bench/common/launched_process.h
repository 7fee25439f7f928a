#pragma once
// A program launched for a benchmark: its start-up (launch to first presented frame, as
// reported on $KELDRIM_STARTUP_FD), its memory read from /proc while it runs, and its
// peak resident memory and CPU time from the kernel when it ends.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace keldrim::bench {

struct Memory {
  double rssMiB = 0;
  double pssMiB = 0;
};

// Rss and Pss of a running process (smaps_rollup); zeros when it is gone.
Memory ReadMemory(pid_t pid);
// CPU seconds (user + system) a running process has used so far; 0 when it is gone.
double ReadCpuSeconds(pid_t pid);

// The same by thread: the main thread, SDL's audio threads and the rest (threads that
// ended included).
struct ThreadCpu {
  double main = 0, audio = 0, other = 0;
  double Total() const { return main + audio + other; }
  ThreadCpu operator-(const ThreadCpu& o) const {
    return {main - o.main, audio - o.audio, other - o.other};
  }
};
ThreadCpu ReadThreadCpu(pid_t pid);

class LaunchedProcess {
 public:
  // Starts `argv` with `env` ("NAME=value") added to this process's environment.
  LaunchedProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env);
  ~LaunchedProcess();  // kills it if it still runs
  LaunchedProcess(const LaunchedProcess&) = delete;
  LaunchedProcess& operator=(const LaunchedProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // Seconds from the launch to the first presented frame; negative when none came within
  // `timeoutSeconds` (or the program never reports).
  double WaitFirstPresent(double timeoutSeconds);
  // Samples memory every `periodMs` until the process ends or `seconds` pass; keeps peaks.
  void SampleFor(double seconds, int periodMs = 50);
  // Waits for the end; its exit status (-1 when killed or failed).
  int Wait();

  Memory peak;            // largest samples seen by SampleFor
  double maxRssMiB = 0;   // the kernel's peak resident size, after Wait
  double cpuSeconds = 0;  // user + system, after Wait

 private:
  pid_t pid_ = -1;
  int reportFd_ = -1;
  std::int64_t launchedNs_ = 0;
};

// CLOCK_MONOTONIC in nanoseconds, the clock the start-up report uses.
std::int64_t MonotonicNs();

}  // namespace keldrim::bench
