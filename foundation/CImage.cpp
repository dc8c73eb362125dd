#include "foundation/CImage.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "foundation/Bmp24Image.h"
#include "foundation/BulkMemory.h"
#include "platform/win32/FilePath.h"

namespace {
const WORD kImgMagic = 0x8180;
const DWORD kImgHeaderSize = 24;
}  // namespace

CImage::CImage(int bpp) : bytesPerPixel(bpp) {}

CImage::~CImage() { Free(); }

void CImage::Free() {
  delete[] pixels;
  pixels = nullptr;
  width = height = 0;
  stride = pixelCount = 0;
}

void CImage::Resize(int newWidth, int newHeight) {
  if (newWidth == width && newHeight == height) return;
  Free();
  if (newWidth < 0) newWidth = 0;
  if (newHeight < 0) newHeight = 0;
  // Sizes, strides and counts are 32-bit in files and callers (a row of an
  // empty image too). The pixel count is checked before it is multiplied by
  // the pixel size, which could take it past 64 bits.
  const long long count = (long long)newWidth * newHeight;
  if (count > INT_MAX / bytesPerPixel || newWidth > INT_MAX / bytesPerPixel) throw std::bad_alloc();
  long long bytes = count * bytesPerPixel;
  width = newWidth;
  height = newHeight;
  stride = newWidth * bytesPerPixel;
  pixelCount = newWidth * newHeight;
  if (bytes > 0) {
    pixels = new BYTE[(size_t)bytes];
    AdviseBulkFill(pixels, (size_t)bytes);
    memset(pixels, 0, (size_t)bytes);
  }
}

void CImage::CopyFrom(const CImage& source) {
  if (!source.pixels || source.bytesPerPixel != bytesPerPixel || &source == this) return;
  Resize(source.width, source.height);
  memcpy(pixels, source.pixels, (size_t)source.stride * source.height);
}

bool CImage::SaveBmp(const char* fileName) const {
  if (bytesPerPixel != 3) return false;
  return WriteBmpFile(fileName, pixels, stride, width, height, 3, true);
}

bool CImage::WriteImgFile(const char* fileName) const {
  FILE* f = NativeFOpen(fileName, "wb");
  if (!f) return false;
  BYTE header[kImgHeaderSize];
  DWORD dataBytes = (DWORD)stride * (DWORD)height;
  StoreLE16(header + 0, kImgMagic);
  StoreLE16(header + 2, 0);
  StoreLE32(header + 4, kImgHeaderSize);
  StoreLE32(header + 8, (DWORD)bytesPerPixel);
  StoreLE32(header + 12, (DWORD)width);
  StoreLE32(header + 16, (DWORD)height);
  StoreLE32(header + 20, dataBytes);
  bool ok = fwrite(header, 1, sizeof(header), f) == sizeof(header);
  if (ok && dataBytes) ok = fwrite(pixels, 1, dataBytes, f) == dataBytes;
  return (fclose(f) == 0) && ok;
}

// A failed read leaves the image without pixels, so callers (the light
// bake's cache among them) can tell a miss by the empty image.
bool CImage::ReadImgFile(const char* fileName) {
  FILE* f = fileName ? NativeFOpen(fileName, "rb") : nullptr;
  if (!f) {
    Free();
    return false;
  }
  BYTE header[kImgHeaderSize];
  long long fileSize = -1;
  if (fseek(f, 0, SEEK_END) == 0) fileSize = ftell(f);
  bool ok = fileSize >= (long long)kImgHeaderSize && fseek(f, 0, SEEK_SET) == 0 &&
            fread(header, 1, sizeof(header), f) == sizeof(header);
  long long w = ok ? (LONG)LoadLE32(header + 12) : -1;
  long long h = ok ? (LONG)LoadLE32(header + 16) : -1;
  // The file must hold the rows the header claims, at this image's pixel size
  // (the count is bounded before it is multiplied, so it cannot wrap).
  ok = ok && w >= 0 && h >= 0 && w * h <= INT_MAX / bytesPerPixel && w <= INT_MAX / bytesPerPixel;
  long long need = ok ? w * h * bytesPerPixel : 0;
  ok = ok && need <= fileSize - (long long)kImgHeaderSize;
  if (!ok) {
    fclose(f);
    Free();
    return false;
  }
  Resize((int)w, (int)h);
  if (need > 0) ok = fread(pixels, 1, (size_t)need, f) == (size_t)need;
  fclose(f);
  if (!ok) Free();
  return ok;
}
