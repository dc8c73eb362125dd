// Runs the program's start-up environment on its own, without a window or
// a device: the folders are decided, the user data is seeded and the model
// file type is registered, exactly as when the program starts. It prints
// the two folders. Used by the desktop-integration tests.
#include <cstdio>

#include "exchange/CMisc.h"
#include "render/CRecentPaths.h"

int main() {
  CMisc misc;
  misc.InitEnvironment();
  std::printf("install=%s\nuser=%s\n", InstallFolder().c_str(), UserDataFolder().c_str());
  return 0;
}
