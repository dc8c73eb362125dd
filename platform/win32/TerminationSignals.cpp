/*
 * Counts SIGTERM and SIGINT in one counter that callers read to notice a request.
 */
#include "platform/win32/TerminationSignals.h"

#include <csignal>

namespace {

volatile std::sig_atomic_t g_requests = 0;

void OnSignal(int) { g_requests = g_requests + 1; }

}  // namespace

void CatchTerminationSignals() {
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // Restarts interrupted system calls, which could otherwise fail with EINTR.
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

unsigned TerminationRequests() { return static_cast<unsigned>(g_requests); }
