/*
 * Finds the user's documents and home folders from the environment, the user-dirs.dirs file and,
 * for the home folder only, the account database, reading them anew on each call.
 */
#include "platform/shell/ShellFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace {

std::string Home() {
  const char* home = std::getenv("HOME");
  return home ? home : "";
}

// The value of XDG_DOCUMENTS_DIR in a user-dirs.dirs file, "$HOME" expanded;
// empty when the file or the line is missing.
std::string DocumentsFromUserDirs(const std::string& file) {
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_DOCUMENTS_DIR=";
  while (std::getline(in, line)) {
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    // Only the text between the quotes is kept, so with HOME=/home/u the quoted value
    // "$HOME/Papers" becomes $HOME/Papers here and /home/u/Papers on the next line.
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.find('"', 1) - 1);
    if (value.compare(0, 5, "$HOME") == 0) value = Home() + value.substr(5);
    if (value.empty() || value[0] != '/') return std::string();  // only absolute paths are valid there
    return value;
  }
  return std::string();
}

}  // namespace

std::string PersonalDocumentsFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // An empty XDG_CONFIG_HOME counts as unset.
  const std::string configDir = (config && *config) ? std::string(config) : Home() + "/.config";
  std::string folder = DocumentsFromUserDirs(configDir + "/user-dirs.dirs");
  if (folder.empty()) folder = Home() + "/Documents";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  // getpwuid returns storage that a later call may overwrite, so the folder is copied into the
  // returned string at once.
  const passwd* account = getpwuid(getuid());
  return account && account->pw_dir ? account->pw_dir : "";
}
