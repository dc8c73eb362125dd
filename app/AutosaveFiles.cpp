/*
 * Names and recognises autosave files, keeps the list of recent models and finds autosaves with
 * newer work than their model. NewerAutosaveNotes ties these together: it gathers the user data
 * folder and the recent models' folders, picks out autosave names, reads from each file which
 * model it rescues and compares the file times. Failures to open or read a file give empty results
 * here rather than errors, so a missing list or a damaged autosave does not stop a start.
 */
#include "app/AutosaveFiles.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <set>

#include "app/CObjProperties.h"
#include "platform/mfc/CArchive.h"
#include "platform/mfc/CFile.h"
#include "platform/win32/FilePath.h"
#include "render/CRecentPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kRecentFile = "RecentFiles.txt";
constexpr size_t kRecentCount = 10;
constexpr const char* kVersionText = "Vorla3D4.0";

// The sizes are compared first because std::equal reads as many characters from b as a has. The
// casts matter too: tolower is undefined for negative char values.
bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string RecentListPath() {
  const std::string folder = UserDataFolder();
  return folder.empty() ? std::string() : (fs::path(folder) / kRecentFile).string();
}

// Sorts autosave names by their number: "_AutoSave.vrl" before "_AutoSave2.vrl"
// before "_AutoSave10.vrl".
int AutosaveNumber(const std::string& name) {
  // Cuts the 9 characters of "_AutoSave" and the 4 of ".vrl": "_AutoSave12.vrl" has 15, so 2
  // remain and give 12. Pass only names that IsAutosaveFileName accepts, since stoi throws on
  // other text; nine digits still fit an int.
  const std::string digits = name.substr(9, name.size() - 13);
  return digits.empty() ? 1 : std::stoi(digits);
}

}  // namespace

std::string AutosaveFileName(int number) {
  return number <= 1 ? std::string("_AutoSave.vrl") : "_AutoSave" + std::to_string(number) + ".vrl";
}

bool IsAutosaveFileName(const std::string& name) {
  // "_AutoSave", up to nine digits not starting with 0, ".vrl".
  if (name.size() < 13 || name.size() > 22) return false;
  // The length test above keeps these positions inside the name: 13 is prefix plus ending, 22 adds
  // nine digits.
  if (!SameTextIgnoringCase(name.substr(0, 9), "_AutoSave")) return false;
  if (!SameTextIgnoringCase(name.substr(name.size() - 4), ".vrl")) return false;
  const std::string digits = name.substr(9, name.size() - 13);
  if (!digits.empty() && digits[0] == '0') return false;
  // True for no digits at all, which lets "_AutoSave.vrl" through.
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string InUserDataFolder(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  // Backslashes are already slashes here, so a path that began with either one counts as absolute.
  if (path.empty() || path[0] == '/' || UserDataFolder().empty()) return NativePath(path);
  return NativePath((fs::path(UserDataFolder()) / fs::path(path).lexically_normal()).string());
}

std::string AbsoluteInUserDataFolder(const std::string& path) {
  std::error_code error;
  const fs::path full = fs::absolute(InUserDataFolder(path), error);
  // When the system cannot make the path absolute, the merely joined path is returned.
  return error ? InUserDataFolder(path) : full.lexically_normal().string();
}

std::vector<std::string> RecentModels() {
  std::vector<std::string> models;
  const std::string list = RecentListPath();
  if (list.empty()) return models;
  FILE* f = NativeFOpen(list, "rb");
  if (!f) return models;
  std::string line;
  // The byte stays an int until it is tested, so a 0xFF byte in a path is not taken for the end of
  // the file.
  for (int c; (c = std::fgetc(f)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && models.size() < kRecentCount) models.push_back(line);
    line.clear();
  }
  std::fclose(f);
  // A last line without a line break still counts.
  if (!line.empty() && models.size() < kRecentCount) models.push_back(line);
  return models;
}

void RememberRecentModel(const std::string& path) {
  const std::string list = RecentListPath();
  if (list.empty() || path.empty()) return;
  const std::string model = AbsoluteInUserDataFolder(path);
  std::vector<std::string> models = RecentModels();
  // The list holds absolute, tidied paths, so the same model is found again and moves to the front
  // instead of appearing twice. With ten entries, a new one pushes out the oldest.
  std::erase(models, model);
  models.insert(models.begin(), model);
  if (models.size() > kRecentCount) models.resize(kRecentCount);
  // Written whole beside the list and renamed over it: a crash never
  // leaves half a list.
  const std::string temp = list + ".tmp";
  FILE* f = NativeFOpen(temp, "wb");
  if (!f) return;
  bool ok = true;
  // The print stands before "&& ok" so that it still runs after an earlier failure.
  for (const std::string& m : models) ok = std::fprintf(f, "%s\n", m.c_str()) > 0 && ok;
  // Closing flushes the buffer, so a full disk may show only here.
  ok = std::fclose(f) == 0 && ok;
  if (!ok || std::rename(temp.c_str(), NativePath(list).c_str()) != 0) std::remove(temp.c_str());
}

// Reads a 16-byte header that must begin with "Vorl", then the version text, the model and the
// mark, in that order. The mark is judged only after all three are read, so each earlier exit, a
// thrown one included, leaves `marked` false.
std::string AutosavedModelOf(const std::string& autosavePath, bool* marked) {
  if (marked) *marked = false;
  CFile file;
  if (!file.Open(autosavePath.c_str(), CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return std::string();
  try {
    BYTE header[16];
    if (file.Read(header, sizeof header) != sizeof header || std::string(reinterpret_cast<char*>(header), 4) != "Vorl")
      return std::string();
    CArchive ar(&file, CArchive::load);
    std::string version, model;
    ReadArchiveString(ar, version);
    if (version != kVersionText) return std::string();
    ReadArchiveString(ar, model);
    long long mark = 0;
    ar >> mark;
    if (marked) *marked = mark == kAutosaveMark;
    return model;
  } catch (const CException&) {
    return std::string();
  }
}

std::vector<std::string> NewerAutosaveNotes() {
  std::vector<std::string> notes;
  std::vector<std::string> folders;
  std::set<std::string> seen;
  // The canonical path is only the key for spotting duplicates; the folder is kept in the spelling
  // that came first. If no canonical form can be made, the spelling itself is the key.
  auto addFolder = [&](const std::string& folder) {
    std::error_code error;
    if (folder.empty() || !fs::is_directory(folder, error)) return;
    const std::string key = fs::weakly_canonical(folder, error).string();
    if (seen.insert(error ? folder : key).second) folders.push_back(folder);
  };
  if (!UserDataFolder().empty()) addFolder(AbsoluteInUserDataFolder(UserDataFolder()));
  const std::vector<std::string> recent = RecentModels();
  for (const std::string& model : recent) addFolder(fs::path(model).parent_path().string());
  auto timeOf = [](const std::string& path, fs::file_time_type& time) {
    std::error_code error;
    time = fs::last_write_time(NativePath(path), error);
    return !error;
  };
  for (const std::string& folder : folders) {
    std::vector<std::string> names;
    std::error_code error;
    // An unreadable folder or a failed step ends the walk without throwing.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
      if (IsAutosaveFileName(it->path().filename().string()) && it->is_regular_file(error))
        names.push_back(it->path().filename().string());
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return AutosaveNumber(a) < AutosaveNumber(b); });
    for (const std::string& name : names) {
      const std::string autosave = (fs::path(folder) / name).string();
      fs::file_time_type saved, written;
      if (!timeOf(autosave, saved)) continue;
      // An autosave of work without a name is always worth a word; one that
      // does not say (an older writer's) is measured against the newest
      // recent model beside it.
      bool marked = false;
      std::string model = AutosavedModelOf(autosave, &marked);
      // `known` means there is a model time to compare with. A named model whose file is gone
      // leaves it false, so the autosave is reported.
      bool known = !model.empty() && timeOf(model, written);
      if (model.empty() && !marked) {
        fs::file_time_type time;
        for (const std::string& m : recent)
          if (fs::path(m).parent_path() == fs::path(folder) && timeOf(m, time) && (!known || time > written)) {
            written = time;
            known = true;
          }
      }
      // Equal times count as nothing new. With models beside it from 10:00 and 12:00, an unmarked
      // autosave from 11:00 is measured against 12:00 and passed over.
      if (known && saved <= written) continue;
      // Short words before the path: the status strip cuts what does not fit.
      if (model.empty()) notes.push_back("Unsaved work is in \"" + autosave + "\".");
      else notes.push_back("Work newer than \"" + fs::path(model).filename().string() + "\" is in \"" + autosave + "\".");
    }
  }
  return notes;
}
