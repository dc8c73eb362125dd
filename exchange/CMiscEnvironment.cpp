// Start-up environment: where the installation and the user data live.
#include <unistd.h>

#include <climits>
#include <string>

#include "exchange/CMisc.h"
#include "render/CRecentPaths.h"
#include "render/SLighting.h"

namespace {

std::string ProgramFolder() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  std::string path(buffer, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

void CMisc::InitEnvironment() {
  // The build lays the installation out in "data" beside the program.
  std::string folder = ProgramFolder();
  if (access((folder + "/data/Shaders.bc").c_str(), R_OK) == 0) folder += "/data";
  SetInstallFolder(folder);
  SetUserDataFolder(DefaultUserDataFolder());
  ChangeToInstallFolder();
  GetLighting().LoadShippedEnvironment();
}
