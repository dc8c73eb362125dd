// vorla: the program's entry point.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/CVorlaApp.h"
#include "app/StartupTimes.h"
#include "exchange/StartupEnvironment.h"
#include "gui/GuiRenderer.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/TerminationSignals.h"

namespace {

// Set while the program starts itself again: what GLIBC_TUNABLES was before,
// "=" and its value, or "-" when it was not set.
constexpr const char* kTunablesBefore = "VORLA_GLIBC_TUNABLES_BEFORE";

void RestoreTunables(const std::string& before) {
  if (before.size() > 0 && before[0] == '=')
    setenv("GLIBC_TUNABLES", before.c_str() + 1, 1);
  else
    unsetenv("GLIBC_TUNABLES");
  unsetenv(kTunablesBefore);
}

// The program's large blocks (pictures, the GL driver's textures, buffers
// and frame) are faulted in as large pages where the system offers them on
// request: faulted in page by page, fresh memory can cost more than all the
// rest of the start. glibc takes that setting only as a process starts, so
// the program starts itself once more with it; a setting the person made
// stays as it is.
void StartWithLargePages(char** argv) {
  if (const char* before = std::getenv(kTunablesBefore)) {
    // Started again: glibc has taken the setting, and the programs this one
    // starts (the browser, the desktop's tools) get the person's own.
    RestoreTunables(before);
    return;
  }
  const char* tunables = std::getenv("GLIBC_TUNABLES");
  if (tunables && std::strstr(tunables, "glibc.malloc.hugetlb")) return;
  const std::string before = tunables ? "=" + std::string(tunables) : std::string("-");
  const std::string value = tunables && *tunables ? std::string(tunables) + ":glibc.malloc.hugetlb=1"
                                                  : std::string("glibc.malloc.hugetlb=1");
  // The file is started by its own path, not through /proc/self/exe: the
  // process takes its name from that path, and "exe" tells a person looking
  // at the process list nothing.
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error || !std::filesystem::is_regular_file(self, error)) return;
  if (setenv(kTunablesBefore, before.c_str(), 1) == 0 && setenv("GLIBC_TUNABLES", value.c_str(), 1) == 0)
    execv(self.c_str(), argv);
  // Without it the program runs on as it is.
  RestoreTunables(before);
}

}  // namespace

int main(int argc, char** argv) {
  StartWithLargePages(argv);
  // A terminate request asks before closing; it must not end the process
  // in the middle of a save.
  CatchTerminationSignals();
  MarkStartupStep("main");
  // The atlases are decoded while the window and the device are made.
  PrefetchGuiImages(ProgramInstallFolder(), CGuiRenderer::AtlasFiles());
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Start-up moves to the installation folder: a relative name is taken
    // from the folder the program was started in.
    std::error_code error;
    if (!a.empty() && a[0] != '-' && std::filesystem::path(a).is_relative()) {
      const std::filesystem::path full = std::filesystem::absolute(a, error);
      if (!error) a = full.string();
    }
    args.push_back(a);
  }
  // Without a user to ask, file dialogs take their answers, one path a line,
  // from VORLA_DIALOG_ANSWERS (scripted runs that save or open files).
  if (IsNonInteractive())
    if (const char* answers = std::getenv("VORLA_DIALOG_ANSWERS")) {
      std::istringstream lines(answers);
      for (std::string line; std::getline(lines, line);)
        if (!line.empty()) CFileDialog::QueueAnswer(line);
    }

  CVorlaApp app;
  app.SetCommandLine(args);
  if (!app.InitInstance()) return 1;
  const int code = app.Run();
  app.ExitInstance();
  return code;
}
