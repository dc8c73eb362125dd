// Registration of the model file type with the desktop, in place of the
// classes-root registry keys: a shared-MIME package for ".vrl" files (by
// name and by the "Vorl" bytes at their start), a desktop entry that opens
// them with the program, and a thumbnailer entry for file managers. All
// three live under the user's data folder ($XDG_DATA_HOME, else
// ~/.local/share).
#pragma once
#include <string>
#include <vector>

extern const char* const kModelMimeType;  // "application/x-vorla3d-model"

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share;
// empty without a home folder.
std::string UserDataHome();

// The file texts.
std::string ModelMimePackageText();
std::string ModelDesktopEntryText(const std::string& programPath);
std::string ModelThumbnailerText();

// One argument of a desktop entry's Exec line: double-quoted with the
// characters that quoting and the file's escapes need, so that the path
// reaches the program unchanged whatever it holds.
std::string QuoteDesktopExecArgument(const std::string& argument);

// Writes mime/packages/vorla3d.xml, applications/vorla3d.desktop and
// thumbnailers/vorla.thumbnailer under `dataHome` where their text changed,
// and brings the MIME database there up to date. False, with the reason in
// `error`, when something could not be written or the database not updated.
bool RegisterModelFileType(const std::string& dataHome, const std::string& programPath, std::string* error);

// Runs a program found through PATH with exactly these arguments (no shell)
// and waits for it. Its exit status, or -1 when it could not be run or did
// not exit normally.
int RunProgramAndWait(const std::vector<std::string>& argv);
