// Writes the 24-bit BMP files of the generated GUI art: rows bottom first,
// blue, green, red, each row padded to four bytes. Same bytes every run.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

namespace guiart {

// rgb: width x height x 3 bytes (red, green, blue), top row first.
inline bool WriteBmp24(const char* path, const std::vector<uint8_t>& rgb, int width, int height) {
  const int stride = (width * 3 + 3) & ~3;
  const uint32_t imageBytes = static_cast<uint32_t>(stride * height);
  std::vector<uint8_t> out;
  auto u16 = [&](uint32_t v) { out.push_back(v & 0xFF); out.push_back((v >> 8) & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF); u16(v >> 16); };
  out.push_back('B');
  out.push_back('M');
  u32(54 + imageBytes);
  u32(0);
  u32(54);
  u32(40);
  u32(static_cast<uint32_t>(width));
  u32(static_cast<uint32_t>(height));
  u16(1);
  u16(24);
  u32(0);
  u32(imageBytes);
  u32(2835);
  u32(2835);
  u32(0);
  u32(0);
  for (int row = height - 1; row >= 0; --row) {
    const uint8_t* p = &rgb[static_cast<size_t>(row) * width * 3];
    for (int x = 0; x < width; ++x) {
      out.push_back(p[3 * x + 2]);
      out.push_back(p[3 * x + 1]);
      out.push_back(p[3 * x + 0]);
    }
    for (int pad = width * 3; pad < stride; ++pad) out.push_back(0);
  }
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace guiart
