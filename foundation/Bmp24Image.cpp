/*
 * Reads and writes uncompressed 24-bit BMP files, through an image that owns its pixels or
 * straight from a caller's buffer. The image keeps the header bytes that follow "BM" beside rows
 * padded as in the file, and SaveBmp writes both as they are, so Read and Create must keep header,
 * stride and size in step. Read replaces the old image only once the new one has loaded in full.
 */
#include "foundation/Bmp24Image.h"

#include <cctype>
#include <climits>
#include <new>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/BulkMemory.h"
#include "platform/win32/FilePath.h"

namespace {

const int kFileHeaderSize = 54;
const int kInfoHeaderSize = 40;
const DWORD kPixelsPerMetre = 3780;

// Fills the 52 bytes that follow "BM" (offsets here are file offsets - 2).
void BuildHeader(BYTE* h, int width, int height, DWORD imageBytes) {
  memset(h, 0, 52);
  StoreLE32(h + 0, kFileHeaderSize + imageBytes);
  StoreLE32(h + 8, kFileHeaderSize);
  StoreLE32(h + 12, kInfoHeaderSize);
  StoreLE32(h + 16, (DWORD)width);
  StoreLE32(h + 20, (DWORD)height);
  StoreLE16(h + 24, 1);
  StoreLE16(h + 26, 24);
  StoreLE32(h + 28, 0);
  StoreLE32(h + 32, imageBytes);
  StoreLE32(h + 36, kPixelsPerMetre);
  StoreLE32(h + 40, kPixelsPerMetre);
}

// Rows end on a four-byte boundary: width 5 needs 15 bytes and gets 16, width 4 stays at 12.
int PaddedStride(int width) { return (width * 3 + 3) & ~3; }

bool HasBmpEnding(const char* fileName) {
  if (!fileName) return false;
  size_t n = strlen(fileName);
  if (n < 4) return false;
  std::string end(fileName + n - 4);
  for (char& c : end) c = (char)tolower((unsigned char)c);
  return end == ".bmp";
}

}  // namespace

Bmp24Image::~Bmp24Image() { FreeImageBuffer(*this); }

void FreeImageBuffer(Bmp24Image& image) {
  delete[] image.pixels;
  image.pixels = nullptr;
}

bool Bmp24Image::Read(const char* fileName) {
  if (!HasBmpEnding(fileName)) return false;
  FILE* f = NativeFOpen(fileName, "rb");
  if (!f) return false;
  BYTE file[kFileHeaderSize];
  long long fileSize = -1;
  if (fseek(f, 0, SEEK_END) == 0) fileSize = ftell(f);
  bool ok = fileSize >= kFileHeaderSize && fseek(f, 0, SEEK_SET) == 0 && fread(file, 1, sizeof(file), f) == sizeof(file);
  // Only what this reader understands: "BM", an info header of at least 40
  // bytes, 24 bits per pixel, no compression, bottom-up rows that the file
  // holds in full after the data offset. The row count is bounded by division,
  // as the byte count could pass 64 bits.
  long long w = 0, h = 0, offset = 0, infoSize = 0, rowBytes = 0;
  if (ok) {
    infoSize = LoadLE32(file + 14);
    offset = LoadLE32(file + 10);
    w = (LONG)LoadLE32(file + 18);
    // Read as signed, so a top-down file, whose height is negative, fails the h > 0 test.
    h = (LONG)LoadLE32(file + 22);
    rowBytes = (w * 3 + 3) & ~3LL;
    // The order matters: w > 0 is tested before the division by rowBytes, which is 0 for w = -1.
    ok = file[0] == 'B' && file[1] == 'M' && infoSize >= kInfoHeaderSize && LoadLE16(file + 28) == 24 &&
         LoadLE32(file + 30) == 0 && w > 0 && h > 0 && offset >= 14 + infoSize && h <= INT_MAX / rowBytes &&
         offset + rowBytes * h <= fileSize;
  }
  BYTE* rows = nullptr;
  if (ok) {
    rows = new BYTE[(size_t)(rowBytes * h)];
    AdviseBulkFill(rows, (size_t)(rowBytes * h));
    ok = fseek(f, (long)offset, SEEK_SET) == 0 && fread(rows, 1, (size_t)(rowBytes * h), f) == (size_t)(rowBytes * h);
  }
  fclose(f);
  if (!ok) {
    delete[] rows;
    return false;
  }
  FreeImageBuffer(*this);
  pixels = rows;
  width = (int)w;
  height = (int)h;
  stride = (int)rowBytes;
  memcpy(header, file + 2, sizeof(header));
  // Kept so that the holder writes back as a plain 54-byte-header file.
  StoreLE32(header + 0, (DWORD)(kFileHeaderSize + rowBytes * h));
  StoreLE32(header + 8, kFileHeaderSize);
  StoreLE32(header + 12, kInfoHeaderSize);
  StoreLE32(header + 32, (DWORD)(rowBytes * h));
  // The two palette counts; no palette is kept, so they must be 0.
  StoreLE32(header + 44, 0);
  StoreLE32(header + 48, 0);
  return true;
}

// Swaps blue and red in place, so pixels are red first in memory. SaveBmp writes them as they
// stand and does not swap back.
bool Bmp24Image::FromFile(const char* fileName) {
  if (!Read(fileName)) return false;
  for (int y = 0; y < height; ++y) {
    BYTE* p = pixels + (size_t)y * stride;
    for (int x = 0; x < width; ++x, p += 3) {
      BYTE t = p[0];
      p[0] = p[2];
      p[2] = t;
    }
  }
  return true;
}

void Bmp24Image::Create(int newWidth, int newHeight) {
  FreeImageBuffer(*this);
  width = newWidth > 0 ? newWidth : 0;
  height = newHeight > 0 ? newHeight : 0;
  stride = PaddedStride(width);
  // When this throws, the old pixels are already gone and the pointer is null, but the new size is
  // set.
  if ((long long)stride * height > INT_MAX) throw std::bad_alloc();
  if (stride && height) pixels = new BYTE[(size_t)stride * height]();
  BuildHeader(header, width, height, (DWORD)stride * height);
}

bool Bmp24Image::SaveBmp(const char* fileName) const {
  if (!pixels) return false;
  FILE* f = NativeFOpen(fileName, "wb");
  if (!f) return false;
  size_t bytes = (size_t)stride * height;
  bool ok = fwrite("BM", 1, 2, f) == 2 && fwrite(header, 1, sizeof(header), f) == sizeof(header) &&
            fwrite(pixels, 1, bytes, f) == bytes;
  // fclose comes first so that the file is closed even after a failed write, and a failed final
  // flush counts as an error.
  return (fclose(f) == 0) && ok;
}

// firstRow is the picture's bottom row, since the file runs bottom-up; a top-down buffer is passed
// by its last row with a negative rowStep. A null buffer is accepted only for an empty picture.
bool WriteBmpFile(const char* fileName, const BYTE* firstRow, ptrdiff_t rowStep, int width, int height,
                  int bytesPerPixel, bool swapRedBlue) {
  if (width < 0 || height < 0 || (!firstRow && width && height)) return false;
  FILE* f = NativeFOpen(fileName, "wb");
  if (!f) return false;
  int rowBytes = PaddedStride(width);
  BYTE file[kFileHeaderSize];
  file[0] = 'B';
  file[1] = 'M';
  BuildHeader(file + 2, width, height, (DWORD)rowBytes * (DWORD)height);
  bool ok = fwrite(file, 1, sizeof(file), f) == sizeof(file);
  std::vector<BYTE> row(rowBytes, 0);
  // Without the swap, bytes keep their source order; with it, 10, 20, 30 is written as 30, 20, 10.
  const int r = swapRedBlue ? 2 : 0, b = swapRedBlue ? 0 : 2;
  for (int y = 0; ok && y < height; ++y) {
    const BYTE* s = firstRow + rowStep * y;
    BYTE* d = row.data();
    for (int x = 0; x < width; ++x, s += bytesPerPixel, d += 3) {
      d[0] = s[r];
      d[1] = s[1];
      d[2] = s[b];
    }
    ok = fwrite(row.data(), 1, rowBytes, f) == (size_t)rowBytes;
  }
  return (fclose(f) == 0) && ok;
}

bool WriteBmp24(const char* fileName, const BYTE* pixels, ptrdiff_t rowStep, int width, int height) {
  return WriteBmpFile(fileName, pixels, rowStep, width, height, 4, false);
}

// "rock.bmp" with 'n' gives "rock_n.BMP". The last four characters go whatever they are, and a
// shorter name is dropped whole. The pointer holds until the next call on the same thread.
const char* MakeSuffixedBmpName(const char* fileName, char letter) {
  static thread_local std::string name;
  name = fileName ? fileName : "";
  name.resize(name.size() >= 4 ? name.size() - 4 : 0);
  name += '_';
  name += letter;
  name += ".BMP";
  return name.c_str();
}
