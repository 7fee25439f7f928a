/*
 * Turns quit signals into a flag that the program polls.
 */
#include "platform/local/quit_signals.h"

#include <csignal>

namespace keldrim {
namespace {

// The type a signal handler is allowed to write.
volatile std::sig_atomic_t quitSignal = 0;

void OnQuitSignal(int) { quitSignal = 1; }

}  // namespace

void InstallQuitSignals() {
  struct sigaction quit {};
  quit.sa_handler = OnQuitSignal;
  sigemptyset(&quit.sa_mask);
  // Restartable system calls that a signal interrupts go on instead of failing with EINTR.
  quit.sa_flags = SA_RESTART;
  sigaction(SIGINT, &quit, nullptr);
  sigaction(SIGTERM, &quit, nullptr);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGXFSZ, &ignore, nullptr);
}

bool QuitSignalled() { return quitSignal != 0; }

void ResetQuitSignal() { quitSignal = 0; }

}  // namespace keldrim
