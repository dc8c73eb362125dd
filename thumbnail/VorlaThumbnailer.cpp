// vorla-thumbnailer -s SIZE INPUT OUTPUT: the picture stored in a model file
// (or the default picture) as a PNG whose longer side is SIZE pixels, for
// file managers that follow the freedesktop thumbnailer convention.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "thumbnail/CExtractImageApp.h"

namespace {

constexpr int kLargestSize = 4096;

int Usage() {
  std::fprintf(stderr, "usage: vorla-thumbnailer -s SIZE INPUT OUTPUT\n");
  return 2;
}

// A whole decimal number from 1 to kLargestSize, else 0.
int ParseSize(const char* text) {
  if (!text || !*text) return 0;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    value = value * 10 + (*p - '0');
    if (value > kLargestSize) return 0;
  }
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  int size = 0;
  const char* input = nullptr;
  const char* output = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-s") == 0) {
      if (++i >= argc || !(size = ParseSize(argv[i]))) return Usage();
    } else if (!input) {
      input = argv[i];
    } else if (!output) {
      output = argv[i];
    } else {
      return Usage();
    }
  }
  if (!size || !input || !output) return Usage();
  const SRgbPicture picture = ScaleThumbnail(CExtractImageApp::CreateThumbnail(input), size);
  if (!WriteThumbnailPng(output, picture)) {
    std::fprintf(stderr, "vorla-thumbnailer: cannot write %s\n", output);
    return 1;
  }
  return 0;
}
