#include "bench/common/launched_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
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
    if (!(fields >> name >> kb)) continue;
    if (name == "Rss:") m.rssMiB = kb / 1024;
    if (name == "Pss:") m.pssMiB = kb / 1024;
  }
  return m;
}

double ReadCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Fields after the command name, which is in parentheses and may hold blanks.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  double utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = std::atof(field.c_str());
    if (i == 15) stime = std::atof(field.c_str());
  }
  return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

LaunchedProcess::LaunchedProcess(const std::vector<std::string>& argv,
                                 const std::vector<std::string>& env) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return;
  reportFd_ = fds[0];
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    if (std::strncmp(*e, "KELDRIM_STARTUP_FD=", 19) != 0) environment.emplace_back(*e);
  }
  for (const std::string& e : env) environment.push_back(e);
  constexpr int kChildReportFd = 100;
  environment.push_back("KELDRIM_STARTUP_FD=" + std::to_string(kChildReportFd));
  std::vector<char*> args, envp;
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
    if (poll(&p, 1, static_cast<int>(left / 1000000) + 1) <= 0) continue;
    char buffer[64];
    const ssize_t n = read(reportFd_, buffer, sizeof buffer);
    if (n <= 0) return -1;  // ended without reporting
    line.append(buffer, static_cast<std::size_t>(n));
  }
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
  pid_ = -1;
  maxRssMiB = usage.ru_maxrss / 1024.0;
  cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace keldrim::bench
