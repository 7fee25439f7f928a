#pragma once
// For start-up benchmarks: when $KELDRIM_STARTUP_FD names an open file descriptor, the
// moment of the first presented frame (CLOCK_MONOTONIC, nanoseconds) is written to it as
// one decimal line. Header-only and free of the app, so a bare SDL program reports the
// same way.
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace keldrim {

inline void ReportFirstPresent() {
  const char* fd = std::getenv("KELDRIM_STARTUP_FD");
  if (fd == nullptr || *fd == '\0') return;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  char line[32];
  const int n = std::snprintf(line, sizeof line, "%lld\n",
                              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  if (n > 0) [[maybe_unused]]
    ssize_t ignored = write(std::atoi(fd), line, static_cast<size_t>(n));
}

}  // namespace keldrim
