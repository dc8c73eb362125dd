// Texture files through the D3DX loader: every supported file kind and pixel
// format, the texels that reach the texture and the colours sampled from it,
// and damaged or unknown files.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <png.h>
#include <zlib.h>
#include <string>

#include "D3DTestUtil.h"
#include "platform/d3dx9/D3DXImageFile.h"
#include "platform/d3dx9/d3dx9.h"

using namespace d3dtest;

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first whatever the host's byte order, because BMP, TGA and DDS fields are
// all little-endian: 0x1234 goes out as 34 12.
void Put16(Bytes& b, uint16_t v) {
  b.push_back((uint8_t)v);
  b.push_back((uint8_t)(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back((uint8_t)(v >> (8 * i)));
}
// Copies the float's bit pattern through memcpy, since reading it through a uint32_t pointer would
// break the aliasing rules: 0.25f is 0x3E800000 and goes out as 00 00 80 3E.
void PutF(Bytes& b, float f) {
  uint32_t v;
  memcpy(&v, &f, 4);
  Put32(b, v);
}

// The 2 x 2 picture every colour file holds, top row first, as ARGB:
// red, green / blue, white.
const DWORD kPicture[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

// BMP, 24 bits, bottom-up rows padded to 4 bytes (the documented layout).
Bytes Bmp24(bool topDown) {
  Bytes b = {'B', 'M'};
  // The headers take 14 + 40 = 54 bytes, and each of the two rows takes 2 * 3 = 6 bytes plus 2 of
  // padding, so the pixels add 16.
  Put32(b, 54 + 16);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, 2);
  // A negative height tells a BMP reader that the top row comes first; -2 is stored as 0xFFFFFFFE.
  Put32(b, topDown ? (uint32_t)-2 : 2u);
  Put16(b, 1);
  Put16(b, 24);
  Put32(b, 0);
  Put32(b, 16);
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  for (int r = 0; r < 2; ++r) {
    // The picture is kept top row first, so the bottom-up form writes picture row 1 when r is 0.
    int row = topDown ? r : 1 - r;
    for (int x = 0; x < 2; ++x) {
      DWORD c = kPicture[row * 2 + x];
      b.push_back((uint8_t)c);
      b.push_back((uint8_t)(c >> 8));
      b.push_back((uint8_t)(c >> 16));
    }
    // Without these two bytes the rows would be 6 bytes long and the second would start at the
    // wrong offset for a reader that rounds rows up to 8.
    b.push_back(0);
    b.push_back(0);
  }
  return b;
}

// Builds a palette whose entry i is kPicture[i], so the index bytes are simply texel numbers. The
// size is 54 bytes of headers, 4 palette entries of 4 bytes and two rows of 2 indices padded to 4.
Bytes Bmp8() {
  Bytes b = {'B', 'M'};
  Put32(b, 54 + 16 + 8);
  Put32(b, 0);
  // The pixel offset has to skip the palette as well as the headers, unlike in Bmp24.
  Put32(b, 54 + 16);
  Put32(b, 40);
  Put32(b, 2);
  Put32(b, 2);
  Put16(b, 1);
  Put16(b, 8);
  Put32(b, 0);
  Put32(b, 8);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, 4);  // colours used
  Put32(b, 0);
  for (DWORD c : kPicture) Put32(b, c & 0xFFFFFF);  // blue, green, red, 0
  // Bottom row first: blue, white; then red, green.
  const uint8_t rows[2][4] = {{2, 3, 0, 0}, {0, 1, 0, 0}};
  for (auto& r : rows) b.insert(b.end(), r, r + 4);
  return b;
}

// Type 2 is plain colour, 3 is grey and 10 is run-length colour. Twelve fixed bytes, width,
// height, depth and descriptor make the 18-byte header, and with the ID length and palette fields
// at zero the pixels follow at once.
Bytes Tga(uint8_t type, uint8_t bpp, bool topDown) {
  Bytes b = {0, 0, type, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, 2);
  Put16(b, 2);
  b.push_back(bpp);
  // Bit 5 of the descriptor says that the top row comes first, and the low four bits count the
  // alpha bits: 32 bits top-down gives 0x28, 24 bits bottom-up gives 0.
  b.push_back((uint8_t)((topDown ? 0x20 : 0) | (bpp == 32 ? 8 : 0)));
  for (int r = 0; r < 2; ++r) {
    int row = topDown ? r : 1 - r;
    if (type == 10) {
      // One run of two equal pixels would hide the order: use raw packets of one.
      for (int x = 0; x < 2; ++x) {
        // In a packet header a clear high bit means raw pixels and the low seven bits hold the
        // count less one, so 0 announces one pixel.
        b.push_back(0);
        DWORD c = kPicture[row * 2 + x];
        for (int k = 0; k < bpp / 8; ++k) b.push_back((uint8_t)(c >> (8 * k)));
      }
      continue;
    }
    for (int x = 0; x < 2; ++x) {
      DWORD c = kPicture[row * 2 + x];
      if (type == 3) {
        // The red bytes of red, green, blue and white are FF, 00, 00 and FF, which is why the "tga
        // grey" case expects white, black, black, white.
        b.push_back((uint8_t)(c >> 16));  // grey from the red byte
        continue;
      }
      for (int k = 0; k < bpp / 8; ++k) b.push_back((uint8_t)(c >> (8 * k)));
    }
  }
  return b;
}

// RLE TGA where one repeat packet covers the whole 4-pixel image.
Bytes TgaRun(DWORD colour) {
  Bytes b = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(b, 2);
  Put16(b, 2);
  b.push_back(32);
  b.push_back(0x28);
  // The high bit marks a repeat packet and the low bits give 3 + 1 = 4 pixels. Rows are 2 pixels
  // wide, so the run crosses a row end and the decoder must carry it over.
  b.push_back(0x83);
  for (int k = 0; k < 4; ++k) b.push_back((uint8_t)(colour >> (8 * k)));
  return b;
}

// DDS header for a 2 x 2 or 4 x 4 image.
Bytes DdsHeader(UINT w, UINT h, uint32_t pfFlags, uint32_t fourCC, uint32_t bits, uint32_t r, uint32_t g, uint32_t bl,
                uint32_t a, UINT mips = 1) {
  Bytes b = {'D', 'D', 'S', ' '};
  // This size leaves out the 4-byte magic, so pixel data starts at byte 128.
  Put32(b, 124);
  // The base flags declare caps, height, width and pixel format; 0x20000 declares the mip count
  // and is set just when there is more than one level.
  Put32(b, 0x1007 | (mips > 1 ? 0x20000 : 0));
  // Height comes before width in a DDS header, the reverse of the BMP and TGA order.
  Put32(b, h);
  Put32(b, w);
  Put32(b, 0);
  Put32(b, 0);
  Put32(b, mips);
  for (int i = 0; i < 11; ++i) Put32(b, 0);
  Put32(b, 32);
  Put32(b, pfFlags);
  Put32(b, fourCC);
  Put32(b, bits);
  Put32(b, r);
  Put32(b, g);
  Put32(b, bl);
  Put32(b, a);
  Put32(b, 0x1000);
  for (int i = 0; i < 4; ++i) Put32(b, 0);
  return b;
}

// Flags 0x41 mean RGB masks plus an alpha mask. With these masks a little-endian texel is exactly
// an A8R8G8B8 DWORD, so kPicture is written unchanged.
Bytes DdsArgb() {
  Bytes b = DdsHeader(2, 2, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  for (DWORD c : kPicture) Put32(b, c);
  return b;
}

// One DXT1 block: colour 0 = pure red (0xF800), colour 1 = pure blue (0x001F);
// row 0 uses index 0, row 1 index 1, rows 2 and 3 index 2 (2/3 red + 1/3 blue).
Bytes Dxt1Block() {
  Bytes b;
  // Colour 0 must be the larger number: that selects the four-colour mode, in which index 2 is the
  // two-thirds mix. In the other order index 2 would be an even mix.
  Put16(b, 0xF800);
  Put16(b, 0x001F);
  // Each byte holds one row of four 2-bit indices: 0x55 is 01 01 01 01 and 0xAA is 10 10 10 10.
  b.push_back(0x00);
  b.push_back(0x55);
  b.push_back(0xAA);
  b.push_back(0xAA);
  return b;
}

// Makes a file in the given pixel format: 4 x 4 for the block-compressed ones, as a block covers 4
// x 4 texels, and 2 x 2 for the rest. A format without a case gives an empty file.
Bytes Dds(D3DFORMAT f) {
  Bytes b;
  switch (f) {
    case D3DFMT_DXT1: {
      // Flag 0x4 says that the FourCC field names the format. The D3DFMT_DXT values are themselves
      // FourCC codes, so they can be stored directly.
      b = DdsHeader(4, 4, 0x4, D3DFMT_DXT1, 0, 0, 0, 0, 0);
      Bytes blk = Dxt1Block();
      b.insert(b.end(), blk.begin(), blk.end());
      break;
    }
    case D3DFMT_DXT3: {
      b = DdsHeader(4, 4, 0x4, D3DFMT_DXT3, 0, 0, 0, 0, 0);
      // Explicit 4-bit alpha: row 0 = 0x8 (136), other rows = 0xF.
      for (int i = 0; i < 2; ++i) b.push_back(0x88);
      for (int i = 0; i < 6; ++i) b.push_back(0xFF);
      Bytes blk = Dxt1Block();
      b.insert(b.end(), blk.begin(), blk.end());
      break;
    }
    case D3DFMT_DXT5: {
      b = DdsHeader(4, 4, 0x4, D3DFMT_DXT5, 0, 0, 0, 0, 0);
      // Alpha endpoints 255 and 0; every index 1 selects alpha 0.
      b.push_back(255);
      b.push_back(0);
      // Sixteen 3-bit indices fill 48 bits. The value 1 repeated every 3 bits gives 0x249249 for
      // eight texels, which is 49 92 24 with the low byte first, and the loop writes that group
      // twice.
      for (int i = 0; i < 6; ++i) b.push_back(i % 3 == 0 ? 0x49 : i % 3 == 1 ? 0x92 : 0x24);
      Bytes blk = Dxt1Block();
      b.insert(b.end(), blk.begin(), blk.end());
      break;
    }
    case D3DFMT_L8:
      // Flag 0x20000 marks luminance, whose mask sits in the red field; the A8 case below uses
      // flag 0x2 and the alpha mask instead.
      b = DdsHeader(2, 2, 0x20000, 0, 8, 0xFF, 0, 0, 0);
      for (uint8_t v : {10, 20, 30, 40}) b.push_back(v);
      break;
    case D3DFMT_A8:
      b = DdsHeader(2, 2, 0x2, 0, 8, 0, 0, 0, 0xFF);
      for (uint8_t v : {10, 20, 30, 40}) b.push_back(v);
      break;
    case D3DFMT_R32F:
      // Float formats have no bit masks to describe them, so the Direct3D format number itself
      // goes into the FourCC field.
      b = DdsHeader(2, 2, 0x4, D3DFMT_R32F, 0, 0, 0, 0, 0);
      for (float v : {0.25f, 0.5f, 0.75f, 1.0f}) PutF(b, v);
      break;
    case D3DFMT_A32B32G32R32F:
      b = DdsHeader(2, 2, 0x4, D3DFMT_A32B32G32R32F, 0, 0, 0, 0, 0);
      for (int i = 0; i < 4; ++i)
        for (float v : {0.25f, 0.5f, 0.75f, 1.0f}) PutF(b, v);
      break;
    default: break;
  }
  return b;
}

// Writes the picture through libpng's simplified API. On a little-endian host a copied ARGB DWORD
// lies in memory as blue, green, red, alpha, which is what PNG_FORMAT_BGRA expects, and so px[3]
// is the first texel's alpha.
Bytes Png() {
  png_image img;
  memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  img.width = 2;
  img.height = 2;
  img.format = PNG_FORMAT_BGRA;
  uint8_t px[16];
  memcpy(px, kPicture, 16);
  px[3] = 0x80;  // the red texel is half transparent
  png_alloc_size_t size = 0;
  // With a null buffer the call just reports how many bytes are needed; the second call writes
  // them and sets size to the count used, to which the vector is then cut.
  png_image_write_to_memory(&img, nullptr, &size, 0, px, 0, nullptr);
  Bytes b(size);
  png_image_write_to_memory(&img, b.data(), &size, 0, px, 0, nullptr);
  b.resize(size);
  return b;
}

// A 16 x 16 JPEG, left half red, right half blue.
Bytes Jpeg() {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  // A null buffer of size 0 makes jpeg_mem_dest allocate the output with malloc, so this function
  // owns it and must free it after copying.
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = 16;
  c.image_height = 16;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  uint8_t row[48];
  for (int x = 0; x < 16; ++x) {
    row[x * 3] = x < 8 ? 255 : 0;
    row[x * 3 + 1] = 0;
    row[x * 3 + 2] = x < 8 ? 0 : 255;
  }
  // The same row is fed 16 times; jpeg_write_scanlines itself advances next_scanline, which ends
  // the loop.
  while (c.next_scanline < 16) {
    JSAMPROW r = row;
    jpeg_write_scanlines(&c, &r, 1);
  }
  // Finishing flushes the last bytes and updates out and size, so the copy must come after it.
  jpeg_finish_compress(&c);
  Bytes b(out, out + size);
  jpeg_destroy_compress(&c);
  free(out);
  return b;
}

class TextureFileTest : public DeviceTest {
 protected:
  // Loads as A8R8G8B8 at the file's size with one level; the texels top row first.
  std::vector<DWORD> LoadArgb(const Bytes& file, D3DXIMAGE_INFO* info = nullptr, UINT* w = nullptr) {
    IDirect3DTexture9* tex = nullptr;
    HRESULT hr = D3DXCreateTextureFromFileInMemoryEx(dev, file.data(), (UINT)file.size(), D3DX_DEFAULT_NONPOW2,
                                                     D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                     D3DX_DEFAULT, D3DX_DEFAULT, 0, info, nullptr, &tex);
    EXPECT_EQ(D3D_OK, hr);
    std::vector<DWORD> out;
    // A failed load returns an empty vector, so callers must assert the size before they index the
    // texels.
    if (FAILED(hr)) return out;
    D3DSURFACE_DESC d;
    tex->GetLevelDesc(0, &d);
    if (w) *w = d.Width;
    D3DLOCKED_RECT lr;
    tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
    for (UINT y = 0; y < d.Height; ++y)
      for (UINT x = 0; x < d.Width; ++x) {
        DWORD c;
        // Rows are found through Pitch, which may be larger than Width * 4. The result has no such
        // gaps: texel (x, y) ends up at y * Width + x.
        memcpy(&c, static_cast<uint8_t*>(lr.pBits) + (size_t)y * lr.Pitch + x * 4, 4);
        out.push_back(c);
      }
    tex->UnlockRect(0);
    tex->Release();
    return out;
  }
};

struct FileCase {
  const char* name;
  Bytes (*make)();
  D3DXIMAGE_FILEFORMAT kind;
  // This is the format the loader reports for the file, not that of the texture, which LoadArgb
  // always requests as A8R8G8B8.
  D3DFORMAT fileFormat;
  DWORD texels[4];  // expected A8R8G8B8, top row first
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the
// struct's raw bytes.
void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

class ColourFileTest : public TextureFileTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(ColourFileTest, TexelsArriveTopRowFirst) {
  const FileCase& c = GetParam();
  D3DXIMAGE_INFO info{};
  auto px = LoadArgb(c.make(), &info);
  ASSERT_EQ(4u, px.size());
  EXPECT_EQ(c.kind, info.ImageFileFormat);
  EXPECT_EQ(c.fileFormat, info.Format);
  EXPECT_EQ(2u, info.Width);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c.texels[i], px[i]) << c.name << " texel " << i << std::hex << " " << px[i];
}

#define PICTURE {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}
// Files without alpha must come out opaque. An L8 value of 10 spreads to 0xFF0A0A0A, while an A8
// value of 10 becomes black with that alpha, 0x0A000000.
INSTANTIATE_TEST_SUITE_P(
    Files, ColourFileTest,
    ::testing::Values(
        FileCase{"bmp24", [] { return Bmp24(false); }, D3DXIFF_BMP, D3DFMT_R8G8B8, PICTURE},
        FileCase{"bmp24 top-down", [] { return Bmp24(true); }, D3DXIFF_BMP, D3DFMT_R8G8B8, PICTURE},
        FileCase{"bmp8", Bmp8, D3DXIFF_BMP, (D3DFORMAT)41, PICTURE},
        FileCase{"tga24", [] { return Tga(2, 24, false); }, D3DXIFF_TGA, D3DFMT_R8G8B8, PICTURE},
        FileCase{"tga32 top-down", [] { return Tga(2, 32, true); }, D3DXIFF_TGA, D3DFMT_A8R8G8B8, PICTURE},
        FileCase{"tga32 rle", [] { return Tga(10, 32, false); }, D3DXIFF_TGA, D3DFMT_A8R8G8B8, PICTURE},
        FileCase{"tga grey", [] { return Tga(3, 8, false); }, D3DXIFF_TGA, D3DFMT_L8,
                 {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF}},
        FileCase{"tga rle run", [] { return TgaRun(0x80123456); }, D3DXIFF_TGA, D3DFMT_A8R8G8B8,
                 {0x80123456, 0x80123456, 0x80123456, 0x80123456}},
        FileCase{"dds argb", DdsArgb, D3DXIFF_DDS, D3DFMT_A8R8G8B8, PICTURE},
        FileCase{"png", Png, D3DXIFF_PNG, D3DFMT_A8R8G8B8, {0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}},
        FileCase{"dds l8", [] { return Dds(D3DFMT_L8); }, D3DXIFF_DDS, D3DFMT_L8,
                 {0xFF0A0A0A, 0xFF141414, 0xFF1E1E1E, 0xFF282828}},
        FileCase{"dds a8", [] { return Dds(D3DFMT_A8); }, D3DXIFF_DDS, D3DFMT_A8,
                 {0x0A000000, 0x14000000, 0x1E000000, 0x28000000}}));

TEST_F(TextureFileTest, JpegDecodes) {
  D3DXIMAGE_INFO info{};
  UINT w = 0;
  auto px = LoadArgb(Jpeg(), &info, &w);
  ASSERT_EQ(256u, px.size());
  EXPECT_EQ(D3DXIFF_JPG, info.ImageFileFormat);
  // JPEG is lossy, so the check allows a difference of 12 and reads columns 2 and 13 of row 5,
  // well away from the colour edge at column 8.
  EXPECT_TRUE(Near(px[5 * 16 + 2], 0xFFFF0000, 12)) << std::hex << px[5 * 16 + 2];
  EXPECT_TRUE(Near(px[5 * 16 + 13], 0xFF0000FF, 12)) << std::hex << px[5 * 16 + 13];
}

TEST_F(TextureFileTest, DxtBlocksDecode) {
  // Row 0 red, row 1 blue, rows 2-3 two thirds red.
  auto px = LoadArgb(Dds(D3DFMT_DXT1));
  ASSERT_EQ(16u, px.size());
  // Rows are 4 texels wide, so indices 0, 4 and 8 are the first texels of rows 0, 1 and 2.
  EXPECT_EQ(0xFFFF0000u, px[0]);
  EXPECT_EQ(0xFF0000FFu, px[4]);
  // Two thirds of 255 is 170 (AA) for red, and one third is 85 (55) for blue.
  EXPECT_EQ(0xFFAA0055u, px[8]);
  auto p3 = LoadArgb(Dds(D3DFMT_DXT3));
  ASSERT_EQ(16u, p3.size());
  // The 4-bit alpha 8 widens to 8 * 17 = 136, which is 0x88.
  EXPECT_EQ(0x88FF0000u, p3[0]);
  EXPECT_EQ(0xFF0000FFu, p3[4]);
  auto p5 = LoadArgb(Dds(D3DFMT_DXT5));
  ASSERT_EQ(16u, p5.size());
  EXPECT_EQ(0x00FF0000u, p5[0]);  // index 1 = the second endpoint, 0
}

TEST_F(TextureFileTest, DefaultSizeRoundsUpToPowersOfTwoWithFullMipChain) {
  // A 3 x 5 picture: D3DX's default makes a 4 x 8 texture with 4 levels.
  Bytes b = {'B', 'M'};
  // A row of 3 pixels takes 9 bytes and is padded to 12.
  Put32(b, 54 + 5 * 12);
  Put32(b, 0);
  Put32(b, 54);
  Put32(b, 40);
  Put32(b, 3);
  Put32(b, 5);
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  for (int i = 0; i < 5 * 12; ++i) b.push_back(0x40);
  IDirect3DTexture9* tex = nullptr;
  D3DXIMAGE_INFO info{};
  // Zero for width, height and levels asks for the defaults: 3 rounds up to 4 and 5 to 8, and the
  // chain runs 4 x 8, 2 x 4, 1 x 2, 1 x 1.
  ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(dev, b.data(), (UINT)b.size(), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                                        D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr,
                                                        &tex));
  D3DSURFACE_DESC d;
  tex->GetLevelDesc(0, &d);
  EXPECT_EQ(4u, d.Width);
  EXPECT_EQ(8u, d.Height);
  EXPECT_EQ(4u, tex->GetLevelCount());
  // The info describes the file, so it keeps 3 x 5 although the texture is larger.
  EXPECT_EQ(3u, info.Width);
  EXPECT_EQ(5u, info.Height);
  D3DLOCKED_RECT lr;
  // Level 3 is the 1 x 1 end of the chain, so a single DWORD is all there is to read.
  tex->LockRect(3, &lr, nullptr, D3DLOCK_READONLY);
  EXPECT_EQ(0xFF404040u, *static_cast<DWORD*>(lr.pBits));  // a flat picture stays flat down the chain
  tex->UnlockRect(3);
  tex->Release();
}

// The key 0xFF00FF00 is opaque green, the second texel of the top row. The key carries an alpha
// byte, and it matches here because texels of a 24-bit file load with alpha FF. The red neighbour
// must stay as it was.
TEST_F(TextureFileTest, ColourKeyBecomesTransparentBlack) {
  Bytes f = Bmp24(false);
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(dev, f.data(), (UINT)f.size(), D3DX_DEFAULT_NONPOW2,
                                                        D3DX_DEFAULT_NONPOW2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                        D3DX_DEFAULT, D3DX_DEFAULT, 0xFF00FF00, nullptr, nullptr, &tex));
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
  const DWORD* row = static_cast<const DWORD*>(lr.pBits);
  EXPECT_EQ(0xFFFF0000u, row[0]);
  EXPECT_EQ(0u, row[1]);
  tex->UnlockRect(0);
  tex->Release();
}

// Each pixel format the program uses, sampled by a stage that selects the
// texture: the swizzles of A8, L8 and R32F are Direct3D's.
struct SampleCase {
  const char* name;
  Bytes (*make)();
  D3DFORMAT format;  // asked of the loader (D3DFMT_UNKNOWN: the file's)
  D3DFORMAT expectedFormat;
  DWORD colour;      // sampled at the top-left texel, as drawn into the back buffer
  // Background under the blended quad, chosen per case so that the sampled alpha shows in the
  // result.
  DWORD clear;
};

void PrintTo(const SampleCase& c, std::ostream* os) { *os << c.name; }

class SampledFormatTest : public DeviceTest, public ::testing::WithParamInterface<SampleCase> {};

TEST_P(SampledFormatTest, SampledColour) {
  const SampleCase& c = GetParam();
  Bytes f = c.make();
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileInMemoryEx(dev, f.data(), (UINT)f.size(), D3DX_DEFAULT_NONPOW2,
                                                        D3DX_DEFAULT_NONPOW2, 1, 0, c.format, D3DPOOL_MANAGED,
                                                        D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, &tex));
  D3DSURFACE_DESC d;
  tex->GetLevelDesc(0, &d);
  EXPECT_EQ(c.expectedFormat, d.Format);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, c.clear, 1.0f, 0);
  dev->SetTexture(0, tex);
  // SELECTARG1 passes argument 1 through unchanged, and by default that is the texture, so the
  // white vertex colour plays no part.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  // Blend by the sampled alpha over the clear colour, so alpha shows too.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // The result is source * alpha + clear * (1 - alpha). Red with alpha 0x80 over blue gives 128 of
  // red and 127 of blue, the 0x80007F of the PNG case.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  DrawTexRect(0, 0, 8, 8, 0xFFFFFFFF);
  auto px = ReadBackBuffer();
  EXPECT_TRUE(Near(Rgb(At(px, 1, 1)), c.colour, 2)) << c.name << std::hex << " " << At(px, 1, 1);
  // The device holds a reference to a bound texture, so it is unbound first; otherwise the Release
  // below would not free it.
  dev->SetTexture(0, nullptr);
  tex->Release();
}

// A8 samples as black, so alpha 10 over white leaves 245 (F5) in each channel. R32F 0.25 gives 64
// (40) in red, with the other channels read as one. DXT5's alpha of 0 lets the black clear colour
// show. Red turned into L8 is about 0.2126 * 255 = 54 (36).
INSTANTIATE_TEST_SUITE_P(
    Formats, SampledFormatTest,
    ::testing::Values(
        SampleCase{"A8R8G8B8", DdsArgb, D3DFMT_UNKNOWN, D3DFMT_A8R8G8B8, 0xFF0000, 0xFF000000},
        SampleCase{"X8R8G8B8 ignores alpha", Png, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, 0xFF0000, 0xFF0000FF},
        SampleCase{"A8R8G8B8 blends alpha", Png, D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, 0x80007F, 0xFF0000FF},
        SampleCase{"A8 is black with alpha", [] { return Dds(D3DFMT_A8); }, D3DFMT_UNKNOWN, D3DFMT_A8, 0xF5F5F5,
                   0xFFFFFFFF},
        SampleCase{"L8 is grey", [] { return Dds(D3DFMT_L8); }, D3DFMT_UNKNOWN, D3DFMT_L8, 0x0A0A0A, 0xFF000000},
        SampleCase{"R32F fills green and blue with one", [] { return Dds(D3DFMT_R32F); }, D3DFMT_UNKNOWN,
                   D3DFMT_R32F, 0x40FFFF, 0xFF000000},
        SampleCase{"A32B32G32R32F", [] { return Dds(D3DFMT_A32B32G32R32F); }, D3DFMT_UNKNOWN,
                   D3DFMT_A32B32G32R32F, 0x4080BF, 0xFF000000},
        SampleCase{"DXT1 kept compressed", [] { return Dds(D3DFMT_DXT1); }, D3DFMT_UNKNOWN, D3DFMT_DXT1, 0xFF0000,
                   0xFF000000},
        SampleCase{"DXT5 kept compressed", [] { return Dds(D3DFMT_DXT5); }, D3DFMT_UNKNOWN, D3DFMT_DXT5, 0x000000,
                   0xFF000000},
        SampleCase{"L8 asked of a colour file", [] { return Bmp24(false); }, D3DFMT_L8, D3DFMT_L8, 0x363636,
                   0xFF000000}));

// ---- Damaged and missing files ----

TEST_F(TextureFileTest, MissingFileFails) {
  // Starts as a non-null dummy, so the null check below proves that the loader itself clears the
  // output on failure.
  IDirect3DTexture9* tex = reinterpret_cast<IDirect3DTexture9*>(1);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileA(dev, "/nonexistent/none.png", &tex)));
  EXPECT_EQ(nullptr, tex);
  D3DXIMAGE_INFO info;
  EXPECT_TRUE(FAILED(D3DXGetImageInfoFromFileA("/nonexistent/none.png", &info)));
}

TEST_F(TextureFileTest, UnknownFormatFails) {
  const char text[] = "this is not a picture at all";
  IDirect3DTexture9* tex = nullptr;
  EXPECT_EQ(D3DXERR_INVALIDDATA, D3DXCreateTextureFromFileInMemory(dev, text, sizeof text, &tex));
  EXPECT_EQ(nullptr, tex);
}

// Tries each strict prefix, from zero bytes to one byte short of the whole. Even the smallest loss
// must be refused: a padding byte of the BMP, a byte of the PNG's closing checksum or half of the
// JPEG's end marker.
TEST_F(TextureFileTest, EveryTruncationOfEveryFileFails) {
  Bytes (*makers[])() = {[] { return Bmp24(false); }, Bmp8, [] { return Tga(2, 32, false); },
                         [] { return Tga(10, 32, false); }, DdsArgb, [] { return Dds(D3DFMT_DXT1); },
                         [] { return Dds(D3DFMT_A32B32G32R32F); }, Png, Jpeg};
  for (auto make : makers) {
    Bytes full = make();
    for (size_t n = 0; n < full.size(); ++n) {
      Bytes cut(full.begin(), full.begin() + (long)n);
      IDirect3DTexture9* tex = nullptr;
      HRESULT hr = D3DXCreateTextureFromFileInMemory(dev, cut.data(), (UINT)cut.size(), &tex);
      EXPECT_TRUE(FAILED(hr)) << "accepted " << n << " of " << full.size() << " bytes";
      // Reached with a texture just when a cut file was wrongly accepted; releasing it keeps the
      // remaining lengths running without a leak.
      if (tex) tex->Release();
    }
  }
}

TEST_F(TextureFileTest, HeadersAnnouncingMoreThanTheFileHoldsFail) {
  IDirect3DTexture9* tex = nullptr;
  // DDS claiming 4096 x 4096 with four bytes of pixels.
  Bytes dds = DdsHeader(4096, 4096, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
  Put32(dds, 0);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemory(dev, dds.data(), (UINT)dds.size(), &tex)));
  // DDS whose mip count asks for levels beyond the data.
  Bytes mips = DdsHeader(2, 2, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 2);
  for (int i = 0; i < 4; ++i) Put32(mips, 0);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemory(dev, mips.data(), (UINT)mips.size(), &tex)));
  // TGA of 60000 x 60000.
  Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  // 60000 * 60000 * 4 is 14.4 billion bytes, more than 32 bits can hold, so a size computed in 32
  // bits would wrap to a smaller number.
  Put16(tga, 60000);
  Put16(tga, 60000);
  tga.push_back(32);
  tga.push_back(0);
  Put32(tga, 0);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemory(dev, tga.data(), (UINT)tga.size(), &tex)));
  // RLE TGA whose packet runs past the image.
  Bytes run = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(run, 1);
  Put16(run, 1);
  run.push_back(32);
  run.push_back(0);
  // A repeat packet of 5 + 1 = 6 pixels for an image that has one.
  run.push_back(0x85);
  Put32(run, 0xFFFFFFFF);
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemory(dev, run.data(), (UINT)run.size(), &tex)));
  // BMP whose pixel offset points past the end.
  Bytes bmp = Bmp24(false);
  // Bytes 10 to 13 hold the pixel offset, low byte first. It becomes 0xFFF0 = 65520 in a file of
  // 70 bytes.
  bmp[10] = 0xF0;
  bmp[11] = 0xFF;
  EXPECT_TRUE(FAILED(D3DXCreateTextureFromFileInMemory(dev, bmp.data(), (UINT)bmp.size(), &tex)));
}

// A TGA header announcing 8192 x 8192 at 32 bits (256 MB of pixels) with a
// single pixel or packet after it: refused before memory for the claim is
// taken. Each case runs in its own process, so the peak starts afresh.
class TgaClaimTest : public ::testing::TestWithParam<int> {};

// ru_maxrss is a high-water mark, in kilobytes on Linux, and never falls. A difference of two
// readings therefore shows just growth beyond the earlier peak, and memory that was taken and
// freed in between still counts.
long PeakResidentKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_P(TgaClaimTest, HugeClaimIsRefusedWithoutAllocating) {
  Bytes tga = {0, 0, (uint8_t)GetParam(), 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Put16(tga, 8192);
  Put16(tga, 8192);
  tga.push_back(32);
  tga.push_back(0);
  tga.push_back(0xFF);  // a repeat packet of 128 in the run-length form
  Put32(tga, 0xFF102030);
  // Read after the file is built and right before decoding, so the growth measured is that of
  // Decode alone.
  const long before = PeakResidentKb();
  D3DXImage image;
  std::string error;
  EXPECT_FALSE(CD3DXImageFile::Decode(tga.data(), tga.size(), &image, &error));
  EXPECT_FALSE(error.empty());
  // The limit is 64 MB, a quarter of the 256 MB claimed, which leaves room for ordinary working
  // memory but not for the whole image.
  EXPECT_LT(PeakResidentKb() - before, 64 * 1024);
}

INSTANTIATE_TEST_SUITE_P(Tga, TgaClaimTest, ::testing::Values(2, 10));  // plain, run-length

// The same for a PNG whose header claims 8192 x 8192 colour pixels while its
// compressed data holds a few bytes.
TEST(PngClaimTest, HugeClaimIsRefusedWithoutAllocating) {
  // Appends one PNG chunk: big-endian data length, type, data, then a CRC that covers type and
  // data but not the length. The checksums are valid, so the chunks are well formed and it is the
  // claimed size that does not fit.
  auto chunk = [](Bytes& b, const char* type, const Bytes& data) {
    for (int i = 3; i >= 0; --i) b.push_back((uint8_t)(data.size() >> (8 * i)));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    b.insert(b.end(), body.begin(), body.end());
    uint32_t crc = (uint32_t)crc32(0, body.data(), (uInt)body.size());
    for (int i = 3; i >= 0; --i) b.push_back((uint8_t)(crc >> (8 * i)));
  };
  Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  Bytes ihdr = {0, 0, 0x20, 0, 0, 0, 0x20, 0, 8, 6, 0, 0, 0};  // 8192 x 8192, 8-bit RGBA
  chunk(png, "IHDR", ihdr);
  Bytes zeros(64, 0), packed(128);
  uLongf packedSize = (uLongf)packed.size();
  // compress takes the buffer's capacity in packedSize and returns the bytes used. The stream is
  // valid zlib but unpacks to 64 bytes, where the header calls for over 268 million.
  compress(packed.data(), &packedSize, zeros.data(), (uLong)zeros.size());
  packed.resize(packedSize);
  chunk(png, "IDAT", packed);
  chunk(png, "IEND", {});
  const long before = PeakResidentKb();
  D3DXImage image;
  std::string error;
  EXPECT_FALSE(CD3DXImageFile::Decode(png.data(), png.size(), &image, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_LT(PeakResidentKb() - before, 64 * 1024);
}

TEST_F(TextureFileTest, FileOnDiskLoadsThroughThePath) {
  Bytes f = Tga(2, 32, true);
  std::string path = testing::TempDir() + "vorla_tex.tga";
  FILE* fp = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, fp);
  fwrite(f.data(), 1, f.size(), fp);
  // Closing flushes the buffered bytes; the loader opens the file by name and would otherwise find
  // it incomplete.
  fclose(fp);
  IDirect3DTexture9* tex = nullptr;
  D3DXIMAGE_INFO info{};
  ASSERT_EQ(D3D_OK, D3DXGetImageInfoFromFileA(path.c_str(), &info));
  EXPECT_EQ(D3DXIFF_TGA, info.ImageFileFormat);
  ASSERT_EQ(D3D_OK, D3DXCreateTextureFromFileA(dev, path.c_str(), &tex));
  EXPECT_EQ(2u, tex->GetLevelCount());  // 2 x 2 and 1 x 1
  tex->Release();
  remove(path.c_str());
}

// Names stored by the Windows build use '\\' and any case.
TEST_F(TextureFileTest, WindowsStyleNameFindsTheFile) {
  Bytes f = Tga(2, 32, true);
  std::string dir = testing::TempDir() + "VorlaTexDir";
  mkdir(dir.c_str(), 0700);
  std::string path = dir + "/Shot.TGA";
  FILE* fp = fopen(path.c_str(), "wb");
  ASSERT_NE(nullptr, fp);
  fwrite(f.data(), 1, f.size(), fp);
  fclose(fp);
  // Differs from the real path in the case of both the directory and the file name and in the
  // separator between them; the temporary directory's own part is unchanged.
  std::string windowsName = testing::TempDir() + "vorlatexdir\\shot.tga";
  D3DXIMAGE_INFO info{};
  EXPECT_EQ(D3D_OK, D3DXGetImageInfoFromFileA(windowsName.c_str(), &info));
  IDirect3DTexture9* tex = nullptr;
  // Checked with EXPECT rather than ASSERT so that a failure still reaches the clean-up below.
  EXPECT_EQ(D3D_OK, D3DXCreateTextureFromFileExA(dev, windowsName.c_str(), 0, 0, 0, 0, D3DFMT_A8R8G8B8,
                                                 D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr,
                                                 &tex));
  EXPECT_EQ(2u, info.Width);
  if (tex) tex->Release();
  // The file goes first, because rmdir removes only an empty directory.
  remove(path.c_str());
  rmdir(dir.c_str());
}

}  // namespace

// The same for a JPEG whose frame header is patched to 8192 x 8192 while its
// scan still holds the few blocks of a 16 x 16 picture.
TEST(JpegClaimTest, HugeClaimIsRefusedWithoutAllocating) {
  Bytes jpeg = Jpeg();
  size_t sof = 0;
  // The bound i + 8 keeps the header bytes patched below inside the file. C0 starts a baseline
  // frame and C2 a progressive one.
  for (size_t i = 0; i + 8 < jpeg.size(); ++i)
    if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC2)) {
      sof = i;
      break;
    }
  // Zero can stand for "not found" because a JPEG begins with its start marker, FF D8, at offset
  // 0.
  ASSERT_NE(sof, 0u);
  // Marker, length (2), precision (1), then height and width, big-endian.
  jpeg[sof + 5] = 0x20;
  jpeg[sof + 6] = 0x00;
  jpeg[sof + 7] = 0x20;
  jpeg[sof + 8] = 0x00;
  const long before = PeakResidentKb();
  D3DXImage image;
  std::string error;
  EXPECT_FALSE(CD3DXImageFile::Decode(jpeg.data(), jpeg.size(), &image, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_LT(PeakResidentKb() - before, 64 * 1024);
}
