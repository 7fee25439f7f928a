/*
 * Spawns a program with a pipe for its start-up report and measures it from outside, through /proc
 * and wait4. The constructor notes the monotonic time just before the spawn, and WaitFirstPresent
 * subtracts it from the time read from the pipe, so both sides must use the same clock. SampleFor
 * needs a child that has not been waited for, so it comes before Wait, which reaps the child and
 * clears pid_. The destructor kills and reaps a child that is still held.
 */
#include "bench/common/launched_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

extern char** environ;

namespace keldrim::bench {

std::int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

Memory ReadMemory(pid_t pid) {
  Memory m;
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string name;
  double kb = 0;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    // The address-range line at the top has no number as its second field, so it fails here and is
    // skipped.
    if (!(fields >> name >> kb)) continue;
    if (name == "Rss:") m.rssMiB = kb / 1024;
    if (name == "Pss:") m.pssMiB = kb / 1024;
  }
  return m;
}

namespace {

// The name and CPU seconds (user + system) in a /proc stat file; false when it is gone.
bool ReadStat(const std::string& path, std::string& name, double& seconds) {
  std::ifstream in(path);
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold blanks.
  const std::size_t open = stat.find('(');
  // The last parenthesis ends the name, since the name may hold one too: "7 (a) b) S" gives "a)
  // b".
  const std::size_t close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos || close < open) return false;
  name = stat.substr(open + 1, close - open - 1);
  // Skips the parenthesis and the blank after it, so the stream starts at field 3, the process
  // state.
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atof(field.c_str());
    if (i == 15) stime = std::atof(field.c_str());
  }
  // Both fields count clock ticks: at 100 ticks a second, 150 user and 50 system ticks give 2 s.
  seconds = (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return true;
}

}  // namespace

double ReadCpuSeconds(pid_t pid) {
  std::string name;
  double seconds = 0;
  return ReadStat("/proc/" + std::to_string(pid) + "/stat", name, seconds) ? seconds : 0;
}

ThreadCpu ReadThreadCpu(pid_t pid) {
  ThreadCpu cpu;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::string name;
    double seconds = 0;
    if (!ReadStat(task.path() / "stat", name, seconds)) continue;
    // On Linux the main thread's id equals the process id.
    if (task.path().filename() == std::to_string(pid))
      cpu.main += seconds;
    else if (name.starts_with("SDLAudio"))
      cpu.audio += seconds;
  }
  // The process's own figure, read after its threads', keeps what threads that ended
  // used; one clock tick of rounding either way remains.
  cpu.other = std::max(0.0, ReadCpuSeconds(pid) - cpu.main - cpu.audio);
  return cpu;
}

LaunchedProcess::LaunchedProcess(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& env) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  reportFd_ = fds[0];
  std::vector<std::string> environment;
  // Leaves out an inherited report variable, so the child sees just the one added below.
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "KELDRIM_STARTUP_FD=", 19) != 0) environment.emplace_back(*e);
  }
  for (const std::string& e : env) environment.push_back(e);
  constexpr int kChildReportFd = 100;
  environment.push_back("KELDRIM_STARTUP_FD=" + std::to_string(kChildReportFd));
  std::vector<char*> args, envp;
  // The arrays point into the strings' own storage, so argv and environment must stay unchanged
  // until the spawn has returned.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The write end survives the exec under a number of its own (dup2 clears CLOEXEC).
  posix_spawn_file_actions_adddup2(&actions, fds[1], kChildReportFd);
  launchedNs_ = MonotonicNs();
  if (posix_spawn(&pid_, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's write end closed, a child that ends without a report gives end of file, and
  // WaitFirstPresent need not sit out its timeout.
  close(fds[1]);
}

LaunchedProcess::~LaunchedProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (reportFd_ >= 0) close(reportFd_);
}

double LaunchedProcess::WaitFirstPresent(double timeoutSeconds) {
  if (reportFd_ < 0) return -1;
  std::string line;
  const std::int64_t deadline = MonotonicNs() + static_cast<std::int64_t>(timeoutSeconds * 1e9);
  while (line.find('\n') == std::string::npos) {
    const std::int64_t left = deadline - MonotonicNs();
    if (left <= 0) return -1;
    pollfd p{reportFd_, POLLIN, 0};
    // The added millisecond keeps a remainder under 1 ms from becoming a zero timeout that spins.
    // A timeout or an interrupted poll goes back to the deadline check.
    if (poll(&p, 1, static_cast<int>(left / 1000000) + 1) <= 0) continue;
    char buffer[64];
    const ssize_t n = read(reportFd_, buffer, sizeof buffer);
    if (n <= 0) return -1;  // ended without reporting
    line.append(buffer, static_cast<std::size_t>(n));
  }
  // The report is a decimal time in nanoseconds: launched at 2000000000 and reported at 2350000000
  // gives 0.35 s.
  return (std::strtoll(line.c_str(), nullptr, 10) - launchedNs_) / 1e9;
}

void LaunchedProcess::SampleFor(double seconds, int periodMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (pid_ > 0 && std::chrono::steady_clock::now() < end) {
    Memory m = ReadMemory(pid_);
    if (m.rssMiB == 0) break;  // gone
    peak.rssMiB = std::max(peak.rssMiB, m.rssMiB);
    peak.pssMiB = std::max(peak.pssMiB, m.pssMiB);
    std::this_thread::sleep_for(std::chrono::milliseconds(periodMs));
  }
}

int LaunchedProcess::Wait() {
  if (pid_ <= 0) return -1;
  int status = 0;
  rusage usage{};
  wait4(pid_, &status, 0, &usage);
  // The kernel may reuse a reaped pid, so clearing it keeps the destructor from killing an
  // unrelated process.
  pid_ = -1;
  maxRssMiB = usage.ru_maxrss / 1024.0;
  cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace keldrim::bench
