// Folder switching around reads of installation data, and the remembered
// file-dialog paths. Data files are opened by relative names: the current
// folder stays on the user data folder and moves to the installation folder
// only while a read-only data file is read.
#pragma once
#include <string>

// The two folders, set by the start-up environment; empty until then.
void SetInstallFolder(const std::string& folder);
void SetUserDataFolder(const std::string& folder);
std::string InstallFolder();
std::string UserDataFolder();
// Where the user data folder belongs: the personal documents folder plus
// "/Vorla3D".
std::string DefaultUserDataFolder();
// The folder of the developer routines' files, "developer" under the user
// data folder (made when missing), with a trailing "/".
std::string DeveloperFolder();

// Make the folder current. A folder that cannot be entered is reported to
// the user (once per folder) and gives false; an unset folder gives false.
bool ChangeToInstallFolder();
bool ChangeToUserDataFolder();

// The built-in path of a slot, relative to the user data folder (empty for
// slot 11 and for slots out of range).
std::string GetDefaultPath(int slot);

// The path the user last chose in each slot's file dialog.
class CRecentPaths {
 public:
  static constexpr int kSlots = 12;
  // The remembered path, or the slot's default when none is remembered.
  static std::string GetPath(int slot);
  // Remembers a copy of the path; an empty text forgets it.
  static void SetPath(int slot, const std::string& path);
};
