/*
 * Turns a path with backslashes and inexact letter case into one that fits a case-sensitive file
 * system. NativePath first tries the path with only its slashes changed, and when that does not
 * exist walks it part by part, looking up each missing part in its folder. While a
 * NativePathListingScope lives, the folder listings read on that thread are kept, so repeated
 * lookups read a folder once.
 */
#include "platform/win32/FilePath.h"

#include <dirent.h>
#include <sys/stat.h>

#include <map>
#include <string_view>
#include <vector>

namespace {
bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(path.c_str(), &st) == 0;
}

// Only A to Z are folded; the bytes of other UTF-8 letters must match exactly.
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

// Counts nested scopes, so that only the end of the outermost one drops the listings.
thread_local int listingScopes = 0;
thread_local std::map<std::string, std::vector<std::string>> keptListings;

std::vector<std::string> ReadListing(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) names.emplace_back(e->d_name);
  closedir(d);
  return names;
}

// The entry of `dir` that matches `name` without regard to case; when several
// do, the smallest name wins so the answer does not depend on directory order.
bool FindNoCase(const std::string& dir, const std::string& name, std::string& found) {
  std::vector<std::string> fresh;
  const std::vector<std::string>* listing = &fresh;
  if (listingScopes > 0) {
    auto kept = keptListings.find(dir);
    if (kept == keptListings.end()) kept = keptListings.emplace(dir, ReadListing(dir)).first;
    listing = &kept->second;
  } else {
    fresh = ReadListing(dir);
  }
  bool any = false;
  for (const std::string& entry : *listing) {
    if (EqualNoCase(entry, name) && (!any || entry < found)) {
      found = entry;
      any = true;
    }
  }
  return any;
}
}  // namespace

std::string NativePath(const std::string& path) {
  std::string unix = path;
  for (char& c : unix) {
    if (c == '\\') c = '/';
  }
  if (unix.empty() || Exists(unix)) return unix;

  std::vector<std::string> parts;
  size_t pos = 0;
  while (pos <= unix.size()) {
    size_t next = unix.find('/', pos);
    if (next == std::string::npos) next = unix.size();
    // Empty parts are dropped, so a//B/ gives just a and B.
    if (next > pos) parts.emplace_back(unix, pos, next - pos);
    pos = next + 1;
  }

  const bool absolute = unix[0] == '/';
  std::string out = absolute ? "/" : "";
  bool matching = true;
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::string piece = part;
    // `out` is empty or ends in '/' here. With only data/Maps on disk, DATA\maps\new.vrl becomes
    // data/, then data/Maps/, and new.vrl stays as given.
    if (matching && part != "." && part != ".." && !Exists(out + part)) {
      std::string found;
      if (FindNoCase(out, part, found)) {
        piece = found;
      } else {
        // Nothing matches: the rest stays as given, so it can still be created.
        matching = false;
      }
    }
    out += piece;
    if (i + 1 < parts.size()) out += '/';
  }
  if (unix.back() == '/' && !parts.empty()) out += '/';
  return out;
}

FILE* NativeFOpen(const std::string& path, const char* mode) {
  return fopen(NativePath(path).c_str(), mode);
}

NativePathListingScope::NativePathListingScope() { ++listingScopes; }

NativePathListingScope::~NativePathListingScope() {
  if (--listingScopes == 0) keptListings.clear();
}
