// Pixel formats of the device: memory layout of each Direct3D format and the
// OpenGL texture format that holds it.
#pragma once
#include <cstdint>
#include <vector>
#include "platform/d3d9/d3d9types.h"

struct D3D9FormatInfo {
  bool known = false;
  bool compressed = false;  // 4x4 blocks
  bool depth = false;
  UINT bytesPerPixel = 0;   // 0 for compressed formats
  UINT blockBytes = 0;      // compressed only
  // OpenGL storage; compressed formats are stored decoded as RGBA8.
  unsigned internalFormat = 0;
  unsigned format = 0;
  unsigned type = 0;
  bool swizzled = false;
  int swizzle[4] = {0, 0, 0, 0};
};

class D3D9Format {
 public:
  static D3D9FormatInfo Info(D3DFORMAT fmt);
  // Bytes of one row of pixels (of blocks for compressed formats).
  static UINT Pitch(D3DFORMAT fmt, UINT width);
  // Rows of the pitch in a level of this height (block rows when compressed).
  static UINT Rows(D3DFORMAT fmt, UINT height);
  static UINT LevelSize(D3DFORMAT fmt, UINT width, UINT height) { return Pitch(fmt, width) * Rows(fmt, height); }
  // Decodes DXT1/2/3/4/5 blocks into top-down B,G,R,A bytes (A8R8G8B8 memory order).
  static bool DecodeDXT(D3DFORMAT fmt, const uint8_t* blocks, size_t blockBytes, UINT width, UINT height,
                        uint8_t* bgra);
  // Converts one row between a format and 4 floats per pixel (r, g, b, a in 0..1
  // for normalised formats). Formats that cannot be converted return false.
  static bool RowToFloat(D3DFORMAT fmt, const uint8_t* src, UINT width, float* rgba);
  static bool RowFromFloat(D3DFORMAT fmt, const float* rgba, UINT width, uint8_t* dst);
};
