// Makes the GUI fonts from DejaVu Sans: the atlas "Fonts/Normal.bmp" (white)
// with its alpha "Fonts/Normal_A.BMP", and the eleven glyph tables
// "Fonts/Normal0.Fnt" to "Normal10.Fnt".
//
// Fonts 0 to 9 are bitmap fonts at the pixel sizes of the GUI font table,
// hinted as FreeType renders them, one atlas texel per screen pixel. Font 10
// is a signed-distance font at 80 pixels: each glyph is rendered at eight
// times that size, an exact Euclidean distance transform (Felzenszwalb and
// Huttenlocher) of the outline gives the distance to the edge, and the alpha
// holds kEdge + distance / (2 x kSpread). The text shader's constants at 80
// pixels (sharpness 25.3, threshold 0.46) then draw the outline exactly with
// one screen pixel of smoothing; at smaller sizes their lower threshold
// thickens the strokes by a fraction of a pixel.
//
// ".Fnt" layout (little-endian): u32 header, i32 glyph count N, N records of
// 52 bytes (box x0, y0, x1, y1 in units of the font size, y upward from the
// baseline; atlas u0, v0, u1, v1; advance; i32 code; three reserved floats),
// six symbol records of 36 bytes (box, atlas rectangle, a spare float), i32
// native size. Atlas v runs upward (the picture is stored bottom row first):
// v0 is the glyph's top, v1 its bottom.
//
// Usage: make_gui_fonts <font file> <output folder>...
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "GuiArtBmp.h"

namespace {

constexpr int kBitmapSizes[10] = {7, 8, 10, 11, 12, 13, 15, 16, 17, 18};
constexpr int kSdfSize = 80;
constexpr int kSdfScale = 8;          // outline raster per atlas texel
constexpr float kSpread = 12.65f;     // distance, in atlas texels, of half the alpha range
constexpr float kEdge = 0.46f;        // alpha on the outline
constexpr int kSdfPad = 13;           // texels around each distance glyph
constexpr int kAtlasWidth = 1024;
constexpr int kFirstCode = 32, kLastCode = 126;
// Symbols of the "@" tag: up, down, left and right triangles, a dot, a box.
constexpr uint32_t kSymbolCodes[6] = {0x25B2, 0x25BC, 0x25C0, 0x25B6, 0x25CF, 0x25A0};

struct Bitmap {
  int width = 0, rows = 0;
  int left = 0, top = 0;  // pixels right of and above the pen
  std::vector<uint8_t> alpha;
};

struct Glyph {
  int code = 0;
  float advance = 0;  // pixels
  Bitmap image;
  int ax = 0, ay = 0;  // atlas position (top-left), pixels from the picture's top
};

struct Font {
  int size = 0;
  std::vector<Glyph> glyphs;
  Glyph symbols[6];
};

// Shelf packing, in the order given, one texel apart.
struct Packer {
  int x = 1, y = 1, shelf = 0;
  void Place(Glyph& g) {
    if (g.image.width == 0 || g.image.rows == 0) return;
    if (x + g.image.width + 1 > kAtlasWidth) {
      x = 1;
      y += shelf + 1;
      shelf = 0;
    }
    g.ax = x;
    g.ay = y;
    x += g.image.width + 1;
    shelf = std::max(shelf, g.image.rows);
  }
  int Height() const { return y + shelf + 1; }
};

Bitmap Copy(const FT_Bitmap& b, int left, int top) {
  Bitmap out;
  out.width = static_cast<int>(b.width);
  out.rows = static_cast<int>(b.rows);
  out.left = left;
  out.top = top;
  out.alpha.resize(static_cast<size_t>(out.width) * out.rows);
  for (int r = 0; r < out.rows; ++r)
    std::memcpy(&out.alpha[static_cast<size_t>(r) * out.width], b.buffer + r * b.pitch, out.width);
  return out;
}

// One-dimensional squared distance transform of f into d (Felzenszwalb).
void Edt1d(const float* f, float* d, int n, std::vector<int>& v, std::vector<float>& z) {
  constexpr float kInf = std::numeric_limits<float>::max();
  int k = 0;
  v[0] = 0;
  z[0] = -kInf;
  z[1] = kInf;
  for (int q = 1; q < n; ++q) {
    float s;
    for (;;) {
      const int p = v[k];
      s = ((f[q] + float(q) * q) - (f[p] + float(p) * p)) / (2.0f * (q - p));
      if (s > z[k] || k == 0) break;
      --k;
    }
    if (s <= z[k]) s = z[k];
    ++k;
    v[k] = q;
    z[k] = s;
    z[k + 1] = kInf;
  }
  k = 0;
  for (int q = 0; q < n; ++q) {
    while (z[k + 1] < q) ++k;
    const float dq = float(q - v[k]);
    d[q] = dq * dq + f[v[k]];
  }
}

// Squared Euclidean distance of every pixel to the nearest pixel where
// `seed` is true.
std::vector<float> Edt2d(const std::vector<uint8_t>& seed, int w, int h) {
  const float kFar = 1e20f;
  std::vector<float> grid(static_cast<size_t>(w) * h);
  for (size_t i = 0; i < grid.size(); ++i) grid[i] = seed[i] ? 0.0f : kFar;
  const int n = std::max(w, h);
  std::vector<float> f(n), d(n), z(n + 1);
  std::vector<int> v(n);
  for (int x = 0; x < w; ++x) {
    for (int y = 0; y < h; ++y) f[y] = grid[static_cast<size_t>(y) * w + x];
    Edt1d(f.data(), d.data(), h, v, z);
    for (int y = 0; y < h; ++y) grid[static_cast<size_t>(y) * w + x] = d[y];
  }
  for (int y = 0; y < h; ++y) {
    float* row = &grid[static_cast<size_t>(y) * w];
    std::copy(row, row + w, f.begin());
    Edt1d(f.data(), d.data(), w, v, z);
    std::copy(d.begin(), d.begin() + w, row);
  }
  return grid;
}

// The distance glyph of one outline rendered at kSdfSize x kSdfScale pixels.
Bitmap DistanceGlyph(const FT_Bitmap& hi, int hiLeft, int hiTop) {
  Bitmap out;
  if (hi.width == 0 || hi.rows == 0) return out;
  const int s = kSdfScale;
  auto floorDiv = [](int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); };
  auto ceilDiv = [&](int a, int b) { return -floorDiv(-a, b); };
  // The cell in atlas texels: x from the pen, y upward from the baseline.
  const int x0 = floorDiv(hiLeft, s) - kSdfPad;
  const int x1 = ceilDiv(hiLeft + static_cast<int>(hi.width), s) + kSdfPad;
  const int yTop = ceilDiv(hiTop, s) + kSdfPad;
  const int yBottom = floorDiv(hiTop - static_cast<int>(hi.rows), s) - kSdfPad;
  out.width = x1 - x0;
  out.rows = yTop - yBottom;
  out.left = x0;
  out.top = yTop;
  const int gw = out.width * s, gh = out.rows * s;
  const int ox = hiLeft - x0 * s, oy = yTop * s - hiTop;
  std::vector<uint8_t> inside(static_cast<size_t>(gw) * gh, 0), outside(inside.size(), 1);
  for (unsigned r = 0; r < hi.rows; ++r)
    for (unsigned c = 0; c < hi.width; ++c)
      if (hi.buffer[r * hi.pitch + c] >= 128) {
        const size_t i = static_cast<size_t>(oy + r) * gw + (ox + c);
        inside[i] = 1;
        outside[i] = 0;
      }
  const std::vector<float> toInside = Edt2d(inside, gw, gh), toOutside = Edt2d(outside, gw, gh);
  out.alpha.resize(static_cast<size_t>(out.width) * out.rows);
  for (int j = 0; j < out.rows; ++j)
    for (int i = 0; i < out.width; ++i) {
      // The texel's centre lies between four raster pixels; average their
      // signed distances (raster pixels, the edge half a pixel out).
      float sum = 0;
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) {
          const size_t k = static_cast<size_t>(j * s + s / 2 - 1 + dy) * gw + (i * s + s / 2 - 1 + dx);
          sum += inside[k] ? std::sqrt(toOutside[k]) - 0.5f : -(std::sqrt(toInside[k]) - 0.5f);
        }
      const float texels = sum / 4 / s;
      const float a = std::clamp(kEdge + texels / (2 * kSpread), 0.0f, 1.0f);
      out.alpha[static_cast<size_t>(j) * out.width + i] = static_cast<uint8_t>(std::lround(a * 255));
    }
  return out;
}

bool LoadGlyph(FT_Face face, uint32_t code, FT_Int32 flags) {
  const FT_UInt index = FT_Get_Char_Index(face, code);
  return index != 0 && FT_Load_Glyph(face, index, flags) == 0 &&
         (face->glyph->format == FT_GLYPH_FORMAT_BITMAP || FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0);
}

bool MakeBitmapFont(FT_Face face, int size, Font& font) {
  font.size = size;
  if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size))) return false;
  for (int code = kFirstCode; code <= kLastCode; ++code) {
    if (!LoadGlyph(face, static_cast<uint32_t>(code), FT_LOAD_DEFAULT)) continue;
    Glyph g;
    g.code = code;
    g.advance = face->glyph->advance.x / 64.0f;
    g.image = Copy(face->glyph->bitmap, face->glyph->bitmap_left, face->glyph->bitmap_top);
    font.glyphs.push_back(std::move(g));
  }
  for (int i = 0; i < 6; ++i)
    if (LoadGlyph(face, kSymbolCodes[i], FT_LOAD_DEFAULT)) {
      font.symbols[i].advance = face->glyph->advance.x / 64.0f;
      font.symbols[i].image = Copy(face->glyph->bitmap, face->glyph->bitmap_left, face->glyph->bitmap_top);
    }
  return true;
}

bool MakeDistanceFont(FT_Face face, Font& font) {
  font.size = kSdfSize;
  if (FT_Set_Pixel_Sizes(face, 0, kSdfSize * kSdfScale)) return false;
  auto one = [&](uint32_t code, Glyph& g) {
    if (!LoadGlyph(face, code, FT_LOAD_NO_HINTING)) return false;
    g.advance = face->glyph->advance.x / 64.0f / kSdfScale;
    g.image = DistanceGlyph(face->glyph->bitmap, face->glyph->bitmap_left, face->glyph->bitmap_top);
    return true;
  };
  for (int code = kFirstCode; code <= kLastCode; ++code) {
    Glyph g;
    g.code = code;
    if (one(static_cast<uint32_t>(code), g)) font.glyphs.push_back(std::move(g));
  }
  for (int i = 0; i < 6; ++i) one(kSymbolCodes[i], font.symbols[i]);
  return true;
}

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutF32(std::vector<uint8_t>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  PutU32(out, bits);
}

// Box and atlas rectangle of a glyph, the eight floats both records start with.
void PutBoxAndAtlas(std::vector<uint8_t>& out, const Glyph& g, int size, int atlasHeight) {
  const Bitmap& b = g.image;
  const float s = static_cast<float>(size);
  if (b.width == 0 || b.rows == 0) {
    for (int i = 0; i < 8; ++i) PutF32(out, 0.0f);
    return;
  }
  PutF32(out, b.left / s);
  PutF32(out, (b.top - b.rows) / s);
  PutF32(out, (b.left + b.width) / s);
  PutF32(out, b.top / s);
  const float w = kAtlasWidth, h = static_cast<float>(atlasHeight);
  PutF32(out, g.ax / w);
  PutF32(out, 1.0f - g.ay / h);
  PutF32(out, (g.ax + b.width) / w);
  PutF32(out, 1.0f - (g.ay + b.rows) / h);
}

std::vector<uint8_t> FntBytes(const Font& font, int atlasHeight) {
  std::vector<uint8_t> out;
  PutU32(out, 0x544E4656);  // "VFNT"
  PutU32(out, static_cast<uint32_t>(font.glyphs.size()));
  for (const Glyph& g : font.glyphs) {
    PutBoxAndAtlas(out, g, font.size, atlasHeight);
    PutF32(out, g.advance / font.size);
    PutU32(out, static_cast<uint32_t>(g.code));
    PutF32(out, 0.2f);
    PutF32(out, 0.5f);
    PutF32(out, 0.2f);
  }
  for (const Glyph& g : font.symbols) {
    PutBoxAndAtlas(out, g, font.size, atlasHeight);
    PutF32(out, g.advance / font.size);
  }
  PutU32(out, static_cast<uint32_t>(font.size));
  return out;
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <font file> <output folder>...\n", argv[0]);
    return 2;
  }
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face)) {
    std::fprintf(stderr, "%s: cannot load the font %s\n", argv[0], argv[1]);
    return 1;
  }
  std::vector<Font> fonts(11);
  for (int i = 0; i < 10; ++i)
    if (!MakeBitmapFont(face, kBitmapSizes[i], fonts[i])) return 1;
  if (!MakeDistanceFont(face, fonts[10])) return 1;

  // The distance font first (its cells are the largest), then the bitmap fonts.
  Packer packer;
  for (int f : {10, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) {
    for (Glyph& g : fonts[f].glyphs) packer.Place(g);
    for (Glyph& g : fonts[f].symbols) packer.Place(g);
  }
  int height = 64;
  while (height < packer.Height()) height *= 2;

  std::vector<uint8_t> white(static_cast<size_t>(kAtlasWidth) * height * 3, 255);
  std::vector<uint8_t> alpha(white.size(), 0);
  for (const Font& font : fonts) {
    auto blit = [&](const Glyph& g) {
      for (int r = 0; r < g.image.rows; ++r)
        for (int c = 0; c < g.image.width; ++c) {
          const uint8_t a = g.image.alpha[static_cast<size_t>(r) * g.image.width + c];
          uint8_t* p = &alpha[(static_cast<size_t>(g.ay + r) * kAtlasWidth + g.ax + c) * 3];
          p[0] = p[1] = p[2] = a;
        }
    };
    for (const Glyph& g : font.glyphs) blit(g);
    for (const Glyph& g : font.symbols) blit(g);
  }
  for (int i = 2; i < argc; ++i) {
    const std::string folder = argv[i];
    bool ok = guiart::WriteBmp24((folder + "/Normal.bmp").c_str(), white, kAtlasWidth, height) &&
              guiart::WriteBmp24((folder + "/Normal_A.BMP").c_str(), alpha, kAtlasWidth, height);
    for (int f = 0; f < 11 && ok; ++f)
      ok = WriteFile(folder + "/Normal" + std::to_string(f) + ".Fnt", FntBytes(fonts[f], height));
    if (!ok) {
      std::fprintf(stderr, "%s: cannot write the fonts into %s\n", argv[0], argv[i]);
      return 1;
    }
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
