// vorla: the program's entry point.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "app/CVorlaApp.h"
#include "app/StartupTimes.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/TerminationSignals.h"

int main(int argc, char** argv) {
  // A terminate request asks before closing; it must not end the process
  // in the middle of a save.
  CatchTerminationSignals();
  MarkStartupStep("main");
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
