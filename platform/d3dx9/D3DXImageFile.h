// Image file readers behind the D3DX texture loader: BMP, TGA and DDS read
// here, PNG through libpng, JPEG through libjpeg. Every reader checks the
// sizes its header announces against the bytes present and refuses images
// larger than the device's textures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include "platform/d3dx9/d3dx9.h"

struct D3DXImage {
  D3DXIMAGE_INFO info{};
  UINT width = 0, height = 0;
  // The top level, decoded: 8-bit blue, green, red, alpha, or (float files)
  // 32-bit red, green, blue, alpha.
  bool isFloat = false;
  std::vector<uint8_t> bgra;
  std::vector<float> rgba;
  // Compressed DDS files also keep their blocks, one entry per stored level.
  std::vector<std::vector<uint8_t>> blocks;
};

class CD3DXImageFile {
 public:
  static constexpr UINT kMaxSide = 8192;
  // Decodes a whole file held in memory; false with a reason on failure.
  static bool Decode(const uint8_t* data, size_t size, D3DXImage* out, std::string* error);
  // Reads only what D3DXGetImageInfo reports.
  static bool Info(const uint8_t* data, size_t size, D3DXIMAGE_INFO* info);

 private:
  static bool DecodeBmp(const uint8_t* d, size_t n, D3DXImage* out, std::string* err);
  static bool DecodeTga(const uint8_t* d, size_t n, D3DXImage* out, std::string* err);
  static bool DecodeDds(const uint8_t* d, size_t n, D3DXImage* out, std::string* err);
  static bool DecodePng(const uint8_t* d, size_t n, D3DXImage* out, std::string* err);
  static bool DecodeJpeg(const uint8_t* d, size_t n, D3DXImage* out, std::string* err);
};
