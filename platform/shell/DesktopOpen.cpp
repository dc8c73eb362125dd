#include "platform/shell/DesktopOpen.h"

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

extern "C" char** environ;

namespace {
// How long the opener may take to say that it failed; one still running
// after that has handed the address on.
constexpr int kOpenerAnswerMs = 1500;
constexpr int kPollMs = 20;
}  // namespace

bool OpenWithDesktop(const std::string& address) {
  char opener[] = "xdg-open";
  char* argv[] = {opener, const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
  const timespec pause{0, kPollMs * 1000000L};
  for (int waited = 0; waited < kOpenerAnswerMs; waited += kPollMs) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (done < 0) return true;  // reaped elsewhere: nothing more to learn
    nanosleep(&pause, nullptr);
  }
  return true;
}
