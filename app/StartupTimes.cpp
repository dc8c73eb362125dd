#include "app/StartupTimes.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>

namespace {

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// The process's start on the boot clock, from /proc/self/stat (its 22nd
// field, in clock ticks); the first call's time when it cannot be read.
double ProcessStart() {
  std::ifstream in("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name may hold spaces: the fields are counted after its ')'.
  const size_t close = text.rfind(')');
  if (close != std::string::npos) {
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    for (int i = 3; i < 22 && fields >> field;) ++i;
    unsigned long long ticks = 0;
    if (fields >> ticks) return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

}  // namespace

void MarkStartupStep(const char* step) {
  static const bool wanted = std::getenv("VORLA_STARTUP_TIMES") != nullptr;
  if (!wanted) return;
  static const double start = ProcessStart();
  timespec now{};
  clock_gettime(CLOCK_BOOTTIME, &now);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::fprintf(stderr, "vorla start-up: %7.3f s, %7.3f s processor: %s\n", now.tv_sec + now.tv_nsec / 1e9 - start,
               Seconds(usage.ru_utime) + Seconds(usage.ru_stime), step);
  std::fflush(stderr);
}
