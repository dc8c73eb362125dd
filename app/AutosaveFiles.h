// Autosave files on disk: their names, the model each one rescues (which the
// file itself names), the model files used lately (kept across runs), and
// what a start says about autosaves that hold newer work than their model.
#pragma once
#include <string>
#include <vector>

// The n-th autosave name of a folder: "_AutoSave.vrl" for 1, then
// "_AutoSave2.vrl", "_AutoSave3.vrl" and so on.
std::string AutosaveFileName(int number);
// Whether a file name (no folder) is one of those, in any case.
bool IsAutosaveFileName(const std::string& name);

// A path the way the system finds it, relative ones from the user data folder.
std::string InUserDataFolder(std::string path);
// The same made absolute and tidied, for comparing paths.
std::string AbsoluteInUserDataFolder(const std::string& path);

// The model files opened or saved lately, newest first, absolute; kept in
// "RecentFiles.txt" in the user data folder (nothing is kept while the
// program has no user data folder).
void RememberRecentModel(const std::string& path);
std::vector<std::string> RecentModels();

// What the model file's root says after its version text: an autosave
// writes the model it rescues (empty for work without a name) and marks the
// file with kAutosaveMark; other saves write an empty text and 0.
constexpr long long kAutosaveMark = 1;
// The model that an autosave file rescues, as written in the file; empty for
// work without a name and for files that name none. `marked`: whether an
// autosave wrote the file.
std::string AutosavedModelOf(const std::string& autosavePath, bool* marked = nullptr);

// One sentence for every autosave file in the user data folder and in the
// folders of the recent models whose work is newer than its model's file
// (work without a name always is), in folder and name order.
std::vector<std::string> NewerAutosaveNotes();
