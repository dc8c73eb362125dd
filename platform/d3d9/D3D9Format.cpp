/*
 * Looks up how a Direct3D pixel format is laid out in memory and which OpenGL texture format
 * stores it, and converts pixels on the CPU. Info is the single table: Pitch, Rows and DecodeDXT
 * take their block and pixel sizes from it, so a new format starts there. DecodeDXT turns
 * compressed blocks into B,G,R,A bytes, while RowToFloat and RowFromFloat form a pair that goes
 * through four floats per pixel and handles a smaller set of formats. Nothing is kept between
 * calls.
 */
#include "platform/d3d9/D3D9Format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

// An unlisted format comes back with known false and sizes of 0. The swizzle entries mean
// something only when swizzled is true, because their default of 0 equals GL_ZERO.
D3D9FormatInfo D3D9Format::Info(D3DFORMAT fmt) {
  D3D9FormatInfo i;
  auto set = [&](UINT bpp, GLenum internal, GLenum format, GLenum type) {
    i.known = true;
    i.bytesPerPixel = bpp;
    i.internalFormat = internal;
    i.format = format;
    i.type = type;
  };
  auto swz = [&](int r, int g, int b, int a) {
    i.swizzled = true;
    i.swizzle[0] = r;
    i.swizzle[1] = g;
    i.swizzle[2] = b;
    i.swizzle[3] = a;
  };
  switch (fmt) {
    // A 32-bit A8R8G8B8 value lies in little-endian memory as B,G,R,A bytes, hence GL_BGRA with
    // unsigned bytes.
    case D3DFMT_A8R8G8B8: set(4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE); break;
    case D3DFMT_X8R8G8B8:
      set(4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
      // The X byte holds no defined alpha, so sampling is forced to return 1 instead of whatever
      // the memory contains.
      swz(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
      break;
    case D3DFMT_A8B8G8R8: set(4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE); break;
    case D3DFMT_X8B8G8R8:
      set(4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE);
      swz(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
      break;
    case D3DFMT_R5G6B5: set(2, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5); break;
    // The reversed type puts the first component of GL_BGRA in the lowest bits, which leaves blue
    // at the bottom and alpha in the top bit.
    case D3DFMT_A1R5G5B5: set(2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV); break;
    case D3DFMT_X1R5G5B5:
      set(2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV);
      swz(GL_RED, GL_GREEN, GL_BLUE, GL_ONE);
      break;
    case D3DFMT_A4R4G4B4: set(2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV); break;
    case D3DFMT_A8:
      set(1, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
      // The single stored channel is red, so alpha is read from red and the colour reads as black.
      swz(GL_ZERO, GL_ZERO, GL_ZERO, GL_RED);
      break;
    case D3DFMT_L8:
      set(1, GL_R8, GL_RED, GL_UNSIGNED_BYTE);
      swz(GL_RED, GL_RED, GL_RED, GL_ONE);
      break;
    case D3DFMT_A8L8:
      set(2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE);
      swz(GL_RED, GL_RED, GL_RED, GL_GREEN);
      break;
    case D3DFMT_L16:
      set(2, GL_R16, GL_RED, GL_UNSIGNED_SHORT);
      swz(GL_RED, GL_RED, GL_RED, GL_ONE);
      break;
    case D3DFMT_V8U8:
      set(2, GL_RG8_SNORM, GL_RG, GL_BYTE);
      swz(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
      break;
    case D3DFMT_A16B16G16R16: set(8, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT); break;
    case D3DFMT_R16F:
      set(2, GL_R16F, GL_RED, GL_HALF_FLOAT);
      swz(GL_RED, GL_ONE, GL_ONE, GL_ONE);
      break;
    case D3DFMT_G16R16F:
      set(4, GL_RG16F, GL_RG, GL_HALF_FLOAT);
      swz(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
      break;
    case D3DFMT_A16B16G16R16F: set(8, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT); break;
    case D3DFMT_R32F:
      set(4, GL_R32F, GL_RED, GL_FLOAT);
      swz(GL_RED, GL_ONE, GL_ONE, GL_ONE);
      break;
    case D3DFMT_G32R32F:
      set(8, GL_RG32F, GL_RG, GL_FLOAT);
      swz(GL_RED, GL_GREEN, GL_ONE, GL_ONE);
      break;
    case D3DFMT_A32B32G32R32F: set(16, GL_RGBA32F, GL_RGBA, GL_FLOAT); break;
    case D3DFMT_DXT1:
    case D3DFMT_DXT2:
    case D3DFMT_DXT3:
    case D3DFMT_DXT4:
    case D3DFMT_DXT5:
      set(0, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE);
      i.compressed = true;
      // A DXT1 block is 8 bytes of colour; the other formats put 8 bytes of alpha in front of it.
      i.blockBytes = fmt == D3DFMT_DXT1 ? 8 : 16;
      break;
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
      set(2, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT);
      i.depth = true;
      break;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
      set(4, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
      i.depth = true;
      break;
    case D3DFMT_D32:
    case D3DFMT_D32F_LOCKABLE:
      set(4, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT);
      i.depth = true;
      break;
    case D3DFMT_D24FS8:
      set(4, GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV);
      i.depth = true;
      break;
    default: break;
  }
  return i;
}

// Widths round up to whole blocks, with at least one block: a DXT1 row 10 pixels wide is (10 + 3)
// / 4 = 3 blocks, or 24 bytes. An unknown format gives 0.
UINT D3D9Format::Pitch(D3DFORMAT fmt, UINT width) {
  D3D9FormatInfo i = Info(fmt);
  if (i.compressed) return std::max(1u, (width + 3) / 4) * i.blockBytes;
  return width * i.bytesPerPixel;
}

UINT D3D9Format::Rows(D3DFORMAT fmt, UINT height) {
  return Info(fmt).compressed ? std::max(1u, (height + 3) / 4) : height;
}

namespace {

// Widens to 8 bits by repeating the top bits at the bottom, so full scale stays full scale: 31
// gives 248 | 7 = 255, where a plain shift would stop at 248.
void Colour565(uint16_t c, int rgb[3]) {
  int r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
  rgb[0] = (r << 3) | (r >> 2);
  rgb[1] = (g << 2) | (g >> 4);
  rgb[2] = (b << 3) | (b >> 2);
}

// Colour part of a block (8 bytes) into 16 BGRA pixels; alpha set to 255 or,
// in the 3-colour mode of DXT1, 0 for the transparent index.
void DecodeColourBlock(const uint8_t* p, bool dxt1, uint8_t out[16][4]) {
  uint16_t c0 = (uint16_t)(p[0] | (p[1] << 8)), c1 = (uint16_t)(p[2] | (p[3] << 8));
  int pal[4][4];
  Colour565(c0, pal[0]);
  Colour565(c1, pal[1]);
  pal[0][3] = pal[1][3] = 255;
  // In DXT1 the order of the two end colours selects the mode; the other formats use four colours
  // whatever the order. With red ends of 255 and 0, the four-colour entries are 170 and 85, and
  // the three-colour midpoint is 127.
  if (c0 > c1 || !dxt1) {
    for (int k = 0; k < 3; ++k) {
      pal[2][k] = (2 * pal[0][k] + pal[1][k]) / 3;
      pal[3][k] = (pal[0][k] + 2 * pal[1][k]) / 3;
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (int k = 0; k < 3; ++k) {
      pal[2][k] = (pal[0][k] + pal[1][k]) / 2;
      pal[3][k] = 0;
    }
    pal[2][3] = 255;
    pal[3][3] = 0;
  }
  // Two bits per pixel, row by row from the top left, with pixel 0 in the lowest bits of p[4].
  uint32_t bits = (uint32_t)p[4] | ((uint32_t)p[5] << 8) | ((uint32_t)p[6] << 16) | ((uint32_t)p[7] << 24);
  for (int i = 0; i < 16; ++i) {
    int idx = (bits >> (2 * i)) & 3;
    out[i][0] = (uint8_t)pal[idx][2];
    out[i][1] = (uint8_t)pal[idx][1];
    out[i][2] = (uint8_t)pal[idx][0];
    out[i][3] = (uint8_t)pal[idx][3];
  }
}

}  // namespace

// The output must have room for width * height * 4 bytes, with rows packed without padding.
// Nothing is written when the result is false.
bool D3D9Format::DecodeDXT(D3DFORMAT fmt, const uint8_t* blocks, size_t blockBytes, UINT width, UINT height,
                           uint8_t* bgra) {
  D3D9FormatInfo info = Info(fmt);
  if (!info.compressed) return false;
  UINT bw = std::max(1u, (width + 3) / 4), bh = std::max(1u, (height + 3) / 4);
  // Checked before any block is read: a 10x10 DXT5 image needs 3 * 3 * 16 = 144 bytes.
  if ((size_t)bw * bh * info.blockBytes > blockBytes) return false;
  for (UINT by = 0; by < bh; ++by) {
    for (UINT bx = 0; bx < bw; ++bx) {
      const uint8_t* b = blocks + ((size_t)by * bw + bx) * info.blockBytes;
      uint8_t px[16][4];
      if (fmt == D3DFMT_DXT1) {
        DecodeColourBlock(b, true, px);
      } else {
        // Colour sits in the second half of the block; the alpha of 255 it writes is replaced
        // below from the first half.
        DecodeColourBlock(b + 8, false, px);
        if (fmt == D3DFMT_DXT2 || fmt == D3DFMT_DXT3) {
          for (int i = 0; i < 16; ++i) {
            // Four bits per pixel, low nibble first. Multiplying by 17 maps 0..15 onto 0..255
            // exactly.
            int a = (b[i / 2] >> ((i & 1) * 4)) & 15;
            px[i][3] = (uint8_t)(a * 17);
          }
        } else {
          int a0 = b[0], a1 = b[1];
          int pal[8] = {a0, a1};
          // The order of the ends picks the ramp. Ends 255 and 0 give six steps between them, from
          // 218 down to 36; ends 0 and 255 give 51, 102, 153, 204 plus fixed entries of 0 and 255.
          if (a0 > a1) {
            for (int k = 1; k < 7; ++k) pal[k + 1] = ((7 - k) * a0 + k * a1) / 7;
          } else {
            for (int k = 1; k < 5; ++k) pal[k + 1] = ((5 - k) * a0 + k * a1) / 5;
            pal[6] = 0;
            pal[7] = 255;
          }
          uint64_t bits = 0;
          // The 16 indices of 3 bits fill these 6 bytes exactly, lowest byte first.
          for (int k = 0; k < 6; ++k) bits |= (uint64_t)b[2 + k] << (8 * k);
          for (int i = 0; i < 16; ++i) px[i][3] = (uint8_t)pal[(bits >> (3 * i)) & 7];
        }
      }
      for (int i = 0; i < 16; ++i) {
        UINT x = bx * 4 + (i & 3), y = by * 4 + (i >> 2);
        // Blocks at the right and bottom edges can reach past the image, so their surplus pixels
        // are dropped.
        if (x < width && y < height) memcpy(bgra + ((size_t)y * width + x) * 4, px[i], 4);
      }
    }
  }
  return true;
}

bool D3D9Format::RowToFloat(D3DFORMAT fmt, const uint8_t* s, UINT width, float* o) {
  for (UINT x = 0; x < width; ++x, o += 4) {
    switch (fmt) {
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8:
        o[0] = s[x * 4 + 2] / 255.f;
        o[1] = s[x * 4 + 1] / 255.f;
        o[2] = s[x * 4 + 0] / 255.f;
        o[3] = fmt == D3DFMT_X8R8G8B8 ? 1.f : s[x * 4 + 3] / 255.f;
        break;
      case D3DFMT_A8:
        o[0] = o[1] = o[2] = 0.f;
        o[3] = s[x] / 255.f;
        break;
      case D3DFMT_L8:
        o[0] = o[1] = o[2] = s[x] / 255.f;
        o[3] = 1.f;
        break;
      // Missing channels read as 1, matching the swizzle Info gives this format.
      case D3DFMT_R32F:
        memcpy(o, s + x * 4, 4);
        o[1] = o[2] = o[3] = 1.f;
        break;
      case D3DFMT_A32B32G32R32F: memcpy(o, s + x * 16, 16); break;
      default: return false;
    }
  }
  return true;
}

bool D3D9Format::RowFromFloat(D3DFORMAT fmt, const float* in, UINT width, uint8_t* d) {
  // Clamps first, since the cast would wrap values outside 0..1, then rounds to nearest: 0.5
  // becomes 128.
  auto u8 = [](float v) { return (uint8_t)std::lround(std::clamp(v, 0.f, 1.f) * 255.f); };
  for (UINT x = 0; x < width; ++x, in += 4) {
    switch (fmt) {
      case D3DFMT_A8R8G8B8:
      case D3DFMT_X8R8G8B8:
        d[x * 4 + 0] = u8(in[2]);
        d[x * 4 + 1] = u8(in[1]);
        d[x * 4 + 2] = u8(in[0]);
        d[x * 4 + 3] = fmt == D3DFMT_X8R8G8B8 ? 255 : u8(in[3]);
        break;
      case D3DFMT_A8: d[x] = u8(in[3]); break;
      case D3DFMT_L8:
        // Luminance of the colour, as a grey conversion.
        d[x] = u8(0.2125f * in[0] + 0.7154f * in[1] + 0.0721f * in[2]);
        break;
      // Float formats are copied unclamped, so values outside 0..1 survive; this one keeps red
      // alone.
      case D3DFMT_R32F: memcpy(d + x * 4, in, 4); break;
      case D3DFMT_A32B32G32R32F: memcpy(d + x * 16, in, 16); break;
      default: return false;
    }
  }
  return true;
}
