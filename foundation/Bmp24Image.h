// Uncompressed 24-bit BMP files, and the little-endian field helpers of the
// image file formats.
#pragma once
#include <cstddef>

#include "platform/win32/win32.h"

inline void StoreLE16(BYTE* p, WORD v) {
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
}
inline void StoreLE32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = (BYTE)(v >> (8 * i));
}
inline WORD LoadLE16(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }
inline DWORD LoadLE32(const BYTE* p) {
  return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

// A BMP in file form: the rows as stored (bottom row first, each padded to a
// multiple of 4 bytes) and the 52 header bytes after the magic.
class Bmp24Image {
 public:
  Bmp24Image() {}
  ~Bmp24Image();
  Bmp24Image(const Bmp24Image&) = delete;
  Bmp24Image& operator=(const Bmp24Image&) = delete;

  // Reads a file whose name ends in ".bmp" (any case) as stored, blue,
  // green, red. Anything but an uncompressed 24-bit file that holds all its
  // rows is refused and leaves the holder empty.
  bool Read(const char* fileName);
  // Read, then red and blue exchanged.
  bool FromFile(const char* fileName);
  void Create(int newWidth, int newHeight);
  bool SaveBmp(const char* fileName) const;

  BYTE* pixels = nullptr;
  int width = 0;
  int height = 0;
  int stride = 0;
  BYTE header[52] = {};
};

void FreeImageBuffer(Bmp24Image& image);

// Writes a 24-bit BMP from rows of `bytesPerPixel`-byte pixels starting at
// `firstRow`, `rowStep` bytes apart (negative walks upwards). The first three
// bytes of each pixel are written as stored, or exchanged first and third.
bool WriteBmpFile(const char* fileName, const BYTE* firstRow, ptrdiff_t rowStep, int width, int height,
                  int bytesPerPixel, bool swapRedBlue);
// 32-bit blue, green, red, unused pixels (a locked surface) as 24-bit BMP.
bool WriteBmp24(const char* fileName, const BYTE* pixels, ptrdiff_t rowStep, int width, int height);
// "x.bmp" with the letter A gives "x_A.BMP"; valid until the next call.
const char* MakeSuffixedBmpName(const char* fileName, char letter);
