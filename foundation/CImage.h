// Base of the in-memory raster images: an owned, tightly packed pixel buffer
// (row 0 first, no row padding) with its size.
#pragma once
#include "platform/win32/win32.h"

class CImage {
 public:
  explicit CImage(int bytesPerPixel);
  virtual ~CImage();
  CImage(const CImage&) = delete;
  CImage& operator=(const CImage&) = delete;

  void Free();
  // Keeps the buffer (and its contents) when the size is unchanged; any
  // other size gets a new, zeroed buffer.
  void Resize(int newWidth, int newHeight);
  // Copies size and pixels of an image with the same pixel size; an empty
  // source leaves this image as it is.
  void CopyFrom(const CImage& source);

  // Three-byte images as 24-bit BMP, rows in buffer order.
  bool SaveBmp(const char* fileName) const;
  // Raw ".img" file: 24-byte header, then the buffer.
  bool WriteImgFile(const char* fileName) const;
  bool ReadImgFile(const char* fileName);

  BYTE* PixelAt(int x, int y) const { return pixels + (size_t)y * stride + (size_t)x * bytesPerPixel; }
  bool SameSize(const CImage& other) const { return width == other.width && height == other.height; }

  int width = 0;
  int height = 0;
  BYTE* pixels = nullptr;
  const int bytesPerPixel;
  int stride = 0;
  int pixelCount = 0;
};
