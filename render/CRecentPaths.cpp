/*
 * Keeps the installation and user data folders, switches the process between them, and remembers
 * one file-dialog path per slot. The start-up code must set both folders before a switch can
 * succeed. A path lookup takes the remembered text first and falls back to the built-in default.
 */
#include "render/CRecentPaths.h"

#include <unistd.h>

#include <filesystem>
#include <set>

#include "platform/shell/ShellFolders.h"
#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"

namespace {

struct SFolders {
  std::string install;
  std::string userData;
  std::set<std::string> reported;  // folders whose failure was shown already
};

SFolders& Folders() {
  static SFolders folders;
  return folders;
}

// The index is not checked here, so callers test it with ValidSlot first.
std::string& Remembered(int slot) {
  static std::string paths[CRecentPaths::kSlots];
  return paths[slot];
}

bool ValidSlot(int slot) { return slot >= 0 && slot < CRecentPaths::kSlots; }

bool ChangeTo(const std::string& folder) {
  if (folder.empty()) return false;
  // The current folder belongs to the whole process, so a switch changes relative opens in every
  // thread.
  if (chdir(NativePath(folder).c_str()) == 0) return true;
  // Every relative open that follows would fail; say why once.
  if (Folders().reported.insert(folder).second) {
    const std::string text = "Could not change to the folder \"" + folder + "\".";
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
  }
  return false;
}

}  // namespace

void SetInstallFolder(const std::string& folder) { Folders().install = folder; }

void SetUserDataFolder(const std::string& folder) { Folders().userData = folder; }

std::string InstallFolder() { return Folders().install; }

std::string UserDataFolder() { return Folders().userData; }

std::string DeveloperFolder() {
  const std::string folder = UserDataFolder() + "/developer/";
  // With the error_code overload a failed creation does not throw, and the path is returned either
  // way.
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

std::string DefaultUserDataFolder() { return PersonalDocumentsFolder() + "/Vorla3D"; }

bool ChangeToInstallFolder() { return ChangeTo(Folders().install); }

bool ChangeToUserDataFolder() { return ChangeTo(UserDataFolder()); }

std::string GetDefaultPath(int slot) {
  static const char* const kDefaults[11] = {
      "./objects/default.vrl", "./lights/ambient.jpg",    "./baselights/default.jpg", "./highlights/default.jpg",
      "./maps/white.jpg",      "./maps/default.jpg",      "./maps/defaultvorla.jpg",  "./maps/default.jpg",
      "./maps/sketch.bmp",     "./objects/default.obj",   "./scripts/script.txt"};
  // There are eleven defaults for twelve slots: slot 11 can be remembered but gives an empty path
  // until then.
  return (slot >= 0 && slot < 11) ? kDefaults[slot] : std::string();
}

std::string CRecentPaths::GetPath(int slot) {
  if (!ValidSlot(slot)) return std::string();
  const std::string& path = Remembered(slot);
  return path.empty() ? GetDefaultPath(slot) : path;
}

void CRecentPaths::SetPath(int slot, const std::string& path) {
  // The range test comes first because the address comparison already indexes the array.
  if (!ValidSlot(slot) || &path == &Remembered(slot)) return;
  Remembered(slot) = path;
}
