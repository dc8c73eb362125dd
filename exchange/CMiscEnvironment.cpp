// Start-up environment: where the installation and the user data live, the
// first-run copy of the user data, and the registration of the model file
// type with the desktop.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/CPlayback.h"
#include "exchange/CMisc.h"
#include "exchange/StartupEnvironment.h"
#include "platform/d3d9/d3d9.h"
#include "platform/shell/ShellFolders.h"
#include "platform/shell/ShellRegistration.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"
#include "render/BumpStage.h"
#include "render/CD3DApplication.h"
#include "render/CRecentPaths.h"
#include "render/CViewRedrawMask.h"

namespace fs = std::filesystem;

// Name of the empty file that PrepareUserData leaves in the user folder after a complete copy. The
// name itself is what gets tested, so changing it makes the next start copy DataUser again over an
// existing user folder.
const char* const kVersionMarkerName = "Version 4.0.09.ver";
const char* const kBaseLightCheckFile = "baselights/default.JPG";
#include "render/SLighting.h"

namespace {

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

bool IsFile(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(NativePath(path), ec);
}

// "/opt/v/app" gives "/opt/v", "/app" gives "/", and a bare "app" gives an empty string.
std::string ParentFolder(const std::string& file) {
  const size_t slash = file.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? std::string("/") : file.substr(0, slash);
}

// Does not return: the exact reason goes to stderr, while the dialog shows a general text. Code
// after a call may therefore rely on the tested condition.
[[noreturn]] void InstallError(const std::string& reason) {
  std::fprintf(stderr, "Vorla 3D: %s\n", reason.c_str());
  MessageBox(nullptr, "Install error. Please Reinstall", "Vorla 3D", MB_OK);
  std::exit(EXIT_FAILURE);
}

}  // namespace

std::string ProgramFile() {
  char buffer[PATH_MAX];
  // readlink writes no terminating zero, so the string is built from the returned length. On
  // failure n is -1 and the result is empty.
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

// With the program in /opt/v and Shaders.bc in /opt/v/data, the first candidate fails and
// /opt/v/data is returned. When neither holds the file, the program's folder comes back untested.
std::string FindInstallFolder(const std::string& programFolder) {
  for (const std::string& folder : {programFolder, programFolder + "/data"})
    if (IsFile(folder + "/Shaders.bc")) return folder;
  return programFolder;
}

std::string ProgramInstallFolder() { return FindInstallFolder(ParentFolder(ProgramFile())); }

std::string ChooseUserDataFolder(const std::string& documentsFolder, const std::string& homeFolder) {
  if (IsFolder(documentsFolder)) return documentsFolder + "/Vorla3D";
  if (IsFolder(homeFolder)) return homeFolder + "/Vorla3D";
  return std::string();
}

// Copies DataUser only while the marker is absent. An interrupted copy leaves no marker, so the
// next start repeats it, and overwrite_existing lets the repeat pass over files already there.
// Files in the user folder that DataUser does not have are kept.
bool PrepareUserData(const std::string& installFolder, const std::string& userFolder, std::string* error) {
  auto fail = [error](const std::string& reason) {
    if (error) *error = reason;
    return false;
  };
  if (userFolder.empty()) return fail("there is neither a documents folder nor a home folder");
  const fs::path marker = fs::path(userFolder) / kVersionMarkerName;
  std::error_code ec;
  if (!fs::exists(marker, ec)) {
    const fs::path source = fs::path(installFolder) / "DataUser";
    if (!fs::is_directory(source, ec)) return fail("the installation has no DataUser folder: " + source.string());
    fs::create_directories(userFolder, ec);
    // The error code is tested rather than the return value, which is also false when the folder
    // already exists.
    if (ec) return fail("cannot make " + userFolder + ": " + ec.message());
    fs::copy(source, userFolder, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) return fail("cannot copy " + source.string() + " to " + userFolder + ": " + ec.message());
    // Only a finished copy counts as done.
    std::ofstream(marker, std::ios::binary | std::ios::trunc).close();
    // The stream reports nothing when it cannot create the file, so the marker is looked up again.
    if (!fs::exists(marker, ec)) return fail("cannot write " + marker.string());
  }
  // Checked even when the copy was skipped, so a marker in an otherwise emptied folder does not
  // pass.
  if (!IsFile(userFolder + "/" + kBaseLightCheckFile))
    return fail("the user data has no " + std::string(kBaseLightCheckFile) + " in " + userFolder);
  return true;
}

void CMisc::InitEnvironment() {
  Register();
  if (g_pDevice) g_pDevice->SetRenderState(D3DRS_LIGHTING, TRUE);

  // Everything is found from the program's own place, never from the
  // folder it happened to be started in.
  const std::string program = ProgramFile();
  const std::string installFolder = ProgramInstallFolder();
  const std::string userFolder = ChooseUserDataFolder(PersonalDocumentsFolder(), HomeFolder());
  SetInstallFolder(installFolder);
  SetUserDataFolder(userFolder);

  std::string error;
  // Both folders are set before this point, and InstallError ends the program, so the steps below
  // run only with prepared user data.
  if (!PrepareUserData(installFolder, userFolder, &error)) InstallError(error);
  // The program runs without it; the desktop just does not know its files.
  if (!RegisterModelFileType(UserDataHome(), program, &error))
    std::fprintf(stderr, "Vorla 3D: the model file type is not registered: %s\n", error.c_str());

  ChangeToInstallFolder();
  GetLighting().LoadShippedEnvironment();
  GetViewRedrawMask().MarkAllViews();
  GetViewRedrawMask().MarkAllSecondary();
  GetBumpStageState().Init();
  GetPlayback().CreateWindow();
}
