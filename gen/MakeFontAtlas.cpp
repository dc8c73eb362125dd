// Makes "font.bin", the glyph atlas of the Direct3D text drawer: the 96
// characters 32 to 127 of a font rendered white into one texture whose alpha
// is the glyph's coverage, each with its cell in texture coordinates.
//
// Layout (little-endian): tag (4 bytes), u32 width W, u32 height H, 96
// records of four float32 (left, top, right, bottom, 0..1), W x H pixels of
// 4 bytes (blue, green, red, alpha) with the top row first, a 4-byte trailer.
// Every cell is one line high and one advance wide, so the text drawer lays
// glyphs side by side by their cells alone.
//
// Usage: make_font_atlas <font file> <output file> [pixel size]
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kFirst = 32;
constexpr int kCount = 96;
constexpr uint32_t kWidth = 256;  // a power of two keeps the cell edges exact in float

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  static_assert(sizeof bits == sizeof f);
  __builtin_memcpy(&bits, &f, sizeof bits);
  PutU32(out, bits);
}

int Round26(long v) { return static_cast<int>((v + 32) >> 6); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <font file> <output file> [pixel size]\n", argv[0]);
    return 2;
  }
  const int pixelSize = argc > 3 ? std::atoi(argv[3]) : 11;
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize))) {
    std::fprintf(stderr, "%s: cannot load the font %s\n", argv[0], argv[1]);
    return 1;
  }
  const int ascender = Round26(face->size->metrics.ascender);
  const int lineHeight = ascender - Round26(face->size->metrics.descender);

  // Cells in rows of the atlas width, one pixel apart so that filtering does
  // not bleed between glyphs.
  struct Cell {
    int x, y, advance;
  };
  std::vector<Cell> cells(kCount);
  int x = 0, y = 0;
  for (int i = 0; i < kCount; ++i) {
    const int code = kFirst + i;
    int advance = 0;
    if (code != 127 && !FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_DEFAULT))
      advance = Round26(face->glyph->advance.x);
    if (x + advance > static_cast<int>(kWidth)) {
      x = 0;
      y += lineHeight + 1;
    }
    cells[i] = {x, y, advance};
    x += advance + 1;
  }
  uint32_t height = 16;
  while (height < static_cast<uint32_t>(y + lineHeight)) height *= 2;

  std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * height * 4, 0);
  for (int i = 0; i < kCount; ++i) {
    const Cell& cell = cells[i];
    const int code = kFirst + i;
    if (cell.advance == 0 || FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_RENDER)) continue;
    const FT_Bitmap& bitmap = face->glyph->bitmap;
    const int left = cell.x + face->glyph->bitmap_left;
    const int top = cell.y + ascender - face->glyph->bitmap_top;
    for (unsigned r = 0; r < bitmap.rows; ++r) {
      for (unsigned c = 0; c < bitmap.width; ++c) {
        const int px = left + static_cast<int>(c), py = top + static_cast<int>(r);
        // Ink stays inside its own cell.
        if (px < cell.x || px >= cell.x + cell.advance || py < cell.y || py >= cell.y + lineHeight) continue;
        const uint8_t coverage = bitmap.buffer[r * static_cast<unsigned>(bitmap.pitch) + c];
        uint8_t* p = &pixels[(static_cast<size_t>(py) * kWidth + static_cast<size_t>(px)) * 4];
        p[0] = p[1] = p[2] = 255;
        p[3] = coverage;
      }
    }
  }

  std::vector<uint8_t> out;
  out.insert(out.end(), {'F', 'O', 'N', 'T'});
  PutU32(out, kWidth);
  PutU32(out, height);
  for (const Cell& cell : cells) {
    PutF32(out, static_cast<float>(cell.x) / kWidth);
    PutF32(out, static_cast<float>(cell.y) / static_cast<float>(height));
    PutF32(out, static_cast<float>(cell.x + cell.advance) / kWidth);
    PutF32(out, static_cast<float>(cell.y + lineHeight) / static_cast<float>(height));
  }
  out.insert(out.end(), pixels.begin(), pixels.end());
  PutU32(out, 0);

  FT_Done_Face(face);
  FT_Done_FreeType(library);
  FILE* file = std::fopen(argv[2], "wb");
  if (!file || std::fwrite(out.data(), 1, out.size(), file) != out.size() || std::fclose(file) != 0) {
    std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
    return 1;
  }
  return 0;
}
