// The decisions of the start-up environment, apart from the program object
// so that each can be checked on its own: where the installation and the
// user data live, and the first-run seeding of the user data.
#pragma once
#include <string>

// The name of the first-run marker in the user data folder.
extern const char* const kVersionMarkerName;  // "Version 4.0.09.ver"
// The file whose absence means the user data is not usable.
extern const char* const kBaseLightCheckFile;  // "baselights/default.JPG"

// The program's own file, from /proc/self/exe; empty when unknown.
std::string ProgramFile();

// The installation folder for a program in `programFolder`: that folder
// when it holds "Shaders.bc", else its "data" folder when that does (the
// build's layout), else `programFolder` itself. Never the current folder.
std::string FindInstallFolder(const std::string& programFolder);
// The installation folder of the running program.
std::string ProgramInstallFolder();

// The documents folder plus "/Vorla3D" when the documents folder exists,
// else the home folder plus "/Vorla3D"; empty when there is neither.
std::string ChooseUserDataFolder(const std::string& documentsFolder, const std::string& homeFolder);

// On the first run of this version (no marker in `userFolder`), copies the
// installation's "DataUser" tree into `userFolder` (files of the same name
// are replaced, other files are kept) and then writes the marker. Then
// checks that the base light image is there. False, with the reason in
// `error`, when the folder is missing, the copy fails (no marker is
// written, so the next start tries again) or the check fails.
bool PrepareUserData(const std::string& installFolder, const std::string& userFolder, std::string* error);
