#include "platform/shell/DesktopOpen.h"

#include <spawn.h>
#include <sys/wait.h>

extern "C" char** environ;

bool OpenWithDesktop(const std::string& address) {
  char opener[] = "xdg-open";
  char* argv[] = {opener, const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) return false;
  waitpid(pid, nullptr, WNOHANG);
  return true;
}
