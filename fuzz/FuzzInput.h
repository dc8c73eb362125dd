// Shared by the fuzz targets whose readers take a file name or a FILE: the
// input is written to a file in a private folder made once per run.
#pragma once
#include <ftw.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzz {

inline const std::string& ScratchFolder();

inline void RemoveScratchFolder() {
  nftw(
      ScratchFolder().c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
      FTW_DEPTH | FTW_PHYS);
}

// Made on first use and removed with everything in it when the run ends.
inline const std::string& ScratchFolder() {
  static const std::string folder = [] {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/vorla-fuzz-XXXXXX";
    if (!mkdtemp(pattern.data())) abort();
    return pattern;
  }();
  static const bool removeAtExit = atexit(RemoveScratchFolder) == 0;
  (void)removeAtExit;
  return folder;
}

// Writes the bytes to `name` in the scratch folder and returns its path.
inline std::string WriteInput(const char* name, const uint8_t* data, size_t size) {
  std::string path = ScratchFolder() + "/" + name;
  FILE* f = fopen(path.c_str(), "wb");
  if (!f || (size && fwrite(data, 1, size, f) != size) || fclose(f) != 0) abort();
  return path;
}

}  // namespace fuzz
