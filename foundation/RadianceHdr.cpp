#include "foundation/RadianceHdr.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "platform/win32/FilePath.h"

namespace {

const size_t kMaxResolutionLine = 256;
// Pixels are added line by line as they are read, so a header's claim alone
// allocates nothing; this bounds what a valid file may make us hold.
const long long kMaxPixels = 1LL << 27;
const long long kMaxWidth = 1LL << 20;

bool ReadPixel(FILE* f, unsigned char* p) { return fread(p, 1, 4, f) == 4; }

// Flat pixels with (1, 1, 1, n) repeats, from pixel `start` of the line.
bool ReadOldScanline(FILE* f, unsigned char* line, int width, int start) {
  int shift = 0;
  for (int i = start; i < width;) {
    unsigned char p[4];
    if (!ReadPixel(f, p)) return false;
    if (p[0] == 1 && p[1] == 1 && p[2] == 1) {
      if (i == 0 || shift > 48) return false;
      uint64_t count = (uint64_t)p[3] << shift;
      if (count > (uint64_t)(width - i)) return false;
      for (uint64_t k = 0; k < count; ++k, ++i) memcpy(line + i * 4, line + (i - 1) * 4, 4);
      shift += 8;
    } else {
      memcpy(line + i * 4, p, 4);
      ++i;
      shift = 0;
    }
  }
  return true;
}

bool ReadScanline(FILE* f, unsigned char* line, int width) {
  if (width < 8 || width > 32767) return ReadOldScanline(f, line, width, 0);
  int c0 = getc(f);
  if (c0 == EOF) return false;
  if (c0 != 2) {
    ungetc(c0, f);
    return ReadOldScanline(f, line, width, 0);
  }
  int c1 = getc(f), c2 = getc(f), c3 = getc(f);
  if (c1 == EOF || c2 == EOF || c3 == EOF) return false;
  if (c1 != 2 || c2 >= 128) {
    line[0] = 2;
    line[1] = (unsigned char)c1;
    line[2] = (unsigned char)c2;
    line[3] = (unsigned char)c3;
    return ReadOldScanline(f, line, width, 1);
  }
  // Run-length form: each component in turn, runs and literal stretches.
  for (int comp = 0; comp < 4; ++comp) {
    for (int x = 0; x < width;) {
      int c = getc(f);
      if (c == EOF) return false;
      if (c > 128) {
        int run = c - 128;
        int v = getc(f);
        if (v == EOF || run > width - x) return false;
        for (int k = 0; k < run; ++k, ++x) line[x * 4 + comp] = (unsigned char)v;
      } else {
        if (c > width - x) return false;
        for (int k = 0; k < c; ++k, ++x) {
          int v = getc(f);
          if (v == EOF) return false;
          line[x * 4 + comp] = (unsigned char)v;
        }
      }
    }
  }
  return true;
}

bool ReadHeader(FILE* f, long long& width, long long& height) {
  char magic[11];
  if (fread(magic, 1, 11, f) != 11 || memcmp(magic, "#?RADIANCE", 10) != 0) return false;
  // Header lines end at the first empty line.
  int prev = '\n';
  for (;;) {
    int c = getc(f);
    if (c == EOF) return false;
    if (c == '\n' && prev == '\n') break;
    prev = c;
  }
  char res[kMaxResolutionLine + 1];
  size_t n = 0;
  for (;;) {
    int c = getc(f);
    if (c == EOF || n == kMaxResolutionLine) return false;
    if (c == '\n') break;
    res[n++] = (char)c;
  }
  res[n] = 0;
  long long h = 0, w = 0;
  if (sscanf(res, "-Y %lld +X %lld", &h, &w) != 2) return false;
  // Divided rather than multiplied: a height near the top of the range would wrap.
  if (w <= 0 || h <= 0 || w > kMaxWidth || h > kMaxPixels / w) return false;
  width = w;
  height = h;
  return true;
}

}  // namespace

bool ReadRadianceHdr(const char* fileName, RadianceImage& image) {
  image = RadianceImage();
  FILE* f = NativeFOpen(fileName, "rb");
  if (!f) return false;
  long long w = 0, h = 0;
  bool ok = ReadHeader(f, w, h);
  // A small run-length file can still decode to more pixels than memory holds:
  // that is a failed read, not the end of the program.
  try {
    if (ok) {
      std::vector<unsigned char> line((size_t)w * 4);
      for (long long y = 0; ok && y < h; ++y) {
        ok = ReadScanline(f, line.data(), (int)w);
        if (!ok) break;
        size_t base = image.pixels.size();
        image.pixels.resize(base + (size_t)w * 3);
        float* d = image.pixels.data() + base;
        for (long long x = 0; x < w; ++x, d += 3) {
          const unsigned char* p = line.data() + x * 4;
          for (int c = 0; c < 3; ++c) d[c] = (float)ldexp(p[c] / 256.0, (int)p[3] - 128);
        }
      }
    }
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  fclose(f);
  if (!ok) {
    image = RadianceImage();
    return false;
  }
  image.width = (int)w;
  image.height = (int)h;
  return true;
}
