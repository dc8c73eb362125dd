/*
 * Turns a complete BMP, TGA, DDS, PNG or JPEG file held in memory into a D3DXImage. Decode picks a
 * reader from the leading bytes, and the reader checks the header's size claims before it
 * allocates pixels. The result is the top level as top-down blue, green, red, alpha bytes, or as
 * floats for the two float DDS formats, with SetInfo recording the size and the format of the
 * file. Errors leave through Fail, and the output may already be partly filled by then. Info takes
 * the same path and keeps only the description.
 */
#include "platform/d3dx9/D3DXImageFile.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

#include "platform/d3d9/D3D9Format.h"

namespace {

// Built byte by byte, so unaligned offsets and any host byte order work. Neither reader checks
// bounds; the caller must have done so.
uint16_t U16(const uint8_t* p) { return (uint16_t)(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24); }

// Returning false lets a reader report and leave in one statement. A null err is accepted, which
// Info relies on.
bool Fail(std::string* err, const char* why) {
  if (err) *err = why;
  return false;
}

// Besides matching the texture limit, this bounds later products: 8192 x 8192 x 4 is 268435456
// bytes, which still fits a 32-bit size.
bool SizeOk(UINT w, UINT h) { return w > 0 && h > 0 && w <= CD3DXImageFile::kMaxSide && h <= CD3DXImageFile::kMaxSide; }

void SetInfo(D3DXImage* out, UINT w, UINT h, D3DFORMAT f, D3DXIMAGE_FILEFORMAT ff, UINT levels = 1) {
  out->width = w;
  out->height = h;
  out->info = D3DXIMAGE_INFO{w, h, 1, levels, f, D3DRTYPE_TEXTURE, ff};
}

// Value of a masked channel scaled to 0..255.
uint8_t Channel(uint32_t v, uint32_t mask, uint8_t fallback) {
  // A zero mask has no set bit, so the shift loop below would never end. The fallback also
  // supplies opaque alpha where a file has none.
  if (!mask) return fallback;
  int shift = 0;
  while (!((mask >> shift) & 1)) ++shift;
  uint32_t m = mask >> shift;
  uint32_t x = (v >> shift) & m;
  // Adding m / 2 rounds to nearest. With mask 0x7C00 the shift is 10 and m is 31, so a stored 16
  // gives (4080 + 15) / 31 = 132, and 31 gives exactly 255.
  return (uint8_t)((x * 255 + m / 2) / m);
}

}  // namespace

bool CD3DXImageFile::Decode(const uint8_t* d, size_t n, D3DXImage* out, std::string* err) {
  // Four bytes cover the BMP, DDS and JPEG tests; the PNG and TGA tests need more and check n
  // themselves.
  if (!d || n < 4) return Fail(err, "file too short");
  if (d[0] == 'B' && d[1] == 'M') return DecodeBmp(d, n, out, err);
  if (memcmp(d, "DDS ", 4) == 0) return DecodeDds(d, n, out, err);
  if (n >= 8 && memcmp(d, "\x89PNG\r\n\x1a\n", 8) == 0) return DecodePng(d, n, out, err);
  if (d[0] == 0xFF && d[1] == 0xD8) return DecodeJpeg(d, n, out, err);
  // TGA has no signature: its header must describe a known image type.
  if (n >= 18 && (d[2] == 1 || d[2] == 2 || d[2] == 3 || d[2] == 9 || d[2] == 10 || d[2] == 11) && d[1] <= 1)
    return DecodeTga(d, n, out, err);
  return Fail(err, "unknown image format");
}

// Runs the full decode, so damaged pixels fail here too and the cost is that of a load. On failure
// info is left untouched.
bool CD3DXImageFile::Info(const uint8_t* d, size_t n, D3DXIMAGE_INFO* info) {
  D3DXImage img;
  if (!Decode(d, n, &img, nullptr)) return false;
  *info = img.info;
  return true;
}

bool CD3DXImageFile::DecodeBmp(const uint8_t* d, size_t n, D3DXImage* out, std::string* err) {
  // 26 bytes are the 14-byte file header plus the smallest accepted info header of 12.
  if (n < 26) return Fail(err, "truncated BMP header");
  uint32_t offBits = U32(d + 10), hsize = U32(d + 14);
  int32_t w, h;
  uint16_t bpp;
  uint32_t comp = 0, clrUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  size_t palEntry = 4;
  // The 12-byte header holds 16-bit sides and three-byte palette entries; the larger ones hold
  // 32-bit sides and four-byte entries.
  if (hsize == 12) {
    w = U16(d + 18);
    h = (int16_t)U16(d + 20);
    bpp = U16(d + 24);
    palEntry = 3;
  } else if (hsize >= 40 && 14 + (size_t)hsize <= n) {
    w = (int32_t)U32(d + 18);
    h = (int32_t)U32(d + 22);
    bpp = U16(d + 28);
    comp = U32(d + 30);
    clrUsed = U32(d + 46);
    if (comp == 3 || comp == 6) {
      // Bit fields follow a 40-byte header, or sit inside a larger one.
      size_t at = 54;
      if (at + 12 > n) return Fail(err, "truncated BMP masks");
      masks[0] = U32(d + at);
      masks[1] = U32(d + at + 4);
      masks[2] = U32(d + at + 8);
      // The alpha mask follows the three colour masks at offset 66. Left at zero, it makes Channel
      // return its opaque fallback.
      if (hsize >= 56 || comp == 6) masks[3] = at + 16 <= n ? U32(d + at + 12) : 0;
    } else if (hsize >= 108 && bpp == 32) {
      masks[3] = U32(d + 14 + 52);  // an alpha mask in a version 4 or 5 header
      // Once an alpha mask is found the colour masks must be set as well, because the pixel loop
      // copies plain bytes and ignores alpha while masks[0] is zero.
      if (masks[3]) masks[0] = 0xFF0000, masks[1] = 0xFF00, masks[2] = 0xFF;
    }
  } else {
    return Fail(err, "unknown BMP header");
  }
  bool topDown = h < 0;
  // Widened to 64 bits before negating, since the lowest 32-bit value has no positive counterpart.
  int64_t ah = h < 0 ? -(int64_t)h : h;
  if (w <= 0 || ah <= 0 || !SizeOk((UINT)w, (UINT)ah)) return Fail(err, "bad BMP size");
  if (comp != 0 && comp != 3 && comp != 6) return Fail(err, "compressed BMP not supported");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return Fail(err, "bad BMP depth");
  // Rows are padded to a multiple of four bytes. Three 24-bit pixels take 72 bits, and (72 + 31) /
  // 32 * 4 gives 12 bytes, three of them padding.
  size_t stride = (((size_t)w * bpp + 31) / 32) * 4;
  // Testing offBits first keeps n - offBits from wrapping. After this check every row read below
  // lies inside the file.
  if (offBits > n || stride * (size_t)ah > n - offBits) return Fail(err, "truncated BMP pixels");
  // Palette.
  std::vector<uint8_t> pal;
  if (bpp <= 8) {
    // A stored count of zero means the full palette for the depth, such as 1 << 4 = 16 entries.
    size_t count = clrUsed ? clrUsed : (1u << bpp);
    if (count > 256) return Fail(err, "bad BMP palette");
    size_t at = 14 + hsize;
    if (at + count * palEntry > n) return Fail(err, "truncated BMP palette");
    // Always 256 entries, so any index a pixel can hold stays inside. Indices beyond the stored
    // count read as transparent black.
    pal.assign(256 * 4, 0);
    for (size_t i = 0; i < count; ++i) {
      pal[i * 4 + 0] = d[at + i * palEntry + 0];
      pal[i * 4 + 1] = d[at + i * palEntry + 1];
      pal[i * 4 + 2] = d[at + i * palEntry + 2];
      pal[i * 4 + 3] = 255;
    }
  }
  // 16-bit pixels without masks are five bits per channel, red highest.
  if (bpp == 16 && !masks[0]) masks[0] = 0x7C00, masks[1] = 0x3E0, masks[2] = 0x1F;
  D3DFORMAT f = bpp == 24 ? D3DFMT_R8G8B8 : bpp == 32 ? (masks[3] ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8)
               : bpp == 16 ? (masks[3] ? D3DFMT_A1R5G5B5 : D3DFMT_X1R5G5B5)
                           : D3DFMT_A8R8G8B8;
  if (bpp <= 8) f = (D3DFORMAT)41;  // D3DFMT_P8
  SetInfo(out, (UINT)w, (UINT)ah, f, D3DXIFF_BMP);
  // Starting at 255 leaves alpha opaque in the cases below that write only the three colours.
  out->bgra.assign((size_t)w * ah * 4, 255);
  for (int64_t y = 0; y < ah; ++y) {
    // Rows are stored bottom first unless the height was negative. In a bottom-up image of four
    // rows, output row 0 comes from stored row 3.
    const uint8_t* row = d + offBits + stride * (size_t)(topDown ? y : ah - 1 - y);
    uint8_t* o = &out->bgra[(size_t)y * w * 4];
    for (int32_t x = 0; x < w; ++x, o += 4) {
      switch (bpp) {
        case 1: case 4: case 8: {
          // The leftmost pixel sits in the highest bits: at 4 bits x = 0 shifts by 4 and x = 1 by
          // 0; at 1 bit x = 0 shifts by 7.
          int idx = bpp == 8 ? row[x] : bpp == 4 ? (row[x / 2] >> ((1 - (x & 1)) * 4)) & 15 : (row[x / 8] >> (7 - (x & 7))) & 1;
          memcpy(o, &pal[idx * 4], 4);
          break;
        }
        case 24: o[0] = row[x * 3]; o[1] = row[x * 3 + 1]; o[2] = row[x * 3 + 2]; break;
        case 16:
        case 32: {
          uint32_t v = bpp == 16 ? U16(row + x * 2) : U32(row + x * 4);
          if (bpp == 32 && !masks[0]) {
            o[0] = row[x * 4]; o[1] = row[x * 4 + 1]; o[2] = row[x * 4 + 2];
          } else {
            o[2] = Channel(v, masks[0], 0);
            o[1] = Channel(v, masks[1], 0);
            o[0] = Channel(v, masks[2], 0);
            o[3] = Channel(v, masks[3], 255);
          }
          break;
        }
      }
    }
  }
  return true;
}

bool CD3DXImageFile::DecodeTga(const uint8_t* d, size_t n, D3DXImage* out, std::string* err) {
  if (n < 18) return Fail(err, "truncated TGA header");
  uint8_t idLen = d[0], cmType = d[1], type = d[2], cmBits = d[7], bpp = d[16], desc = d[17];
  uint16_t cmFirst = U16(d + 3), cmLen = U16(d + 5), w = U16(d + 12), h = U16(d + 14);
  if (!SizeOk(w, h)) return Fail(err, "bad TGA size");
  // Types 9, 10 and 11 are the run-length forms of 1, 2 and 3, so base selects the pixel kind for
  // both.
  bool rle = type >= 9;
  int base = rle ? type - 8 : type;
  size_t at = 18 + (size_t)idLen;
  std::vector<uint8_t> pal;
  if (cmType == 1) {
    size_t eb = (cmBits + 7) / 8;
    if (eb < 2 || eb > 4 || at + (size_t)cmLen * eb > n) return Fail(err, "truncated TGA colour map");
    // The map is padded in front with cmFirst unused entries so that pixel values index it
    // directly. With cmFirst at 16, value 16 reads the first stored entry.
    pal.assign(((size_t)cmFirst + cmLen) * 4, 255);
    for (size_t i = 0; i < cmLen; ++i) {
      const uint8_t* p = d + at + i * eb;
      uint8_t* q = &pal[(cmFirst + i) * 4];
      if (eb == 2) {
        uint16_t v = U16(p);
        q[2] = Channel(v, 0x7C00, 0), q[1] = Channel(v, 0x3E0, 0), q[0] = Channel(v, 0x1F, 0);
      } else {
        q[0] = p[0], q[1] = p[1], q[2] = p[2];
        if (eb == 4) q[3] = p[3];
      }
    }
    // A map is stepped over even when the image type does not use it, because the pixels begin
    // after it.
    at += (size_t)cmLen * eb;
  }
  size_t pb;
  D3DFORMAT f;
  if (base == 1) {
    if (bpp != 8 || pal.empty()) return Fail(err, "bad colour-mapped TGA");
    pb = 1;
    f = D3DFMT_A8R8G8B8;
  } else if (base == 2) {
    if (bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return Fail(err, "bad TGA depth");
    // Rounds up to whole bytes, so 15-bit pixels take two.
    pb = (bpp + 7) / 8;
    f = bpp == 32 ? D3DFMT_A8R8G8B8 : bpp == 24 ? D3DFMT_R8G8B8 : D3DFMT_X1R5G5B5;
  } else {
    if (bpp != 8) return Fail(err, "bad grey TGA depth");
    pb = 1;
    f = D3DFMT_L8;
  }
  size_t count = (size_t)w * h;
  // Before anything is allocated: plain pixels must all be there, and each
  // run-length packet (a byte and at least one pixel) covers 128 at most.
  const size_t left = at <= n ? n - at : 0;
  if (!rle && count * pb > left) return Fail(err, "truncated TGA pixels");
  // This is the smallest size the packets could have. A 100 x 100 24-bit image needs (10000 + 127)
  // / 128 = 79 packets of at least 4 bytes, or 316 bytes.
  if (rle && (count + 127) / 128 * (1 + pb) > left) return Fail(err, "truncated TGA packets");
  std::vector<uint8_t> raw(count * pb);
  if (!rle) {
    if (at > n || raw.size() > n - at) return Fail(err, "truncated TGA pixels");
    memcpy(raw.data(), d + at, raw.size());
  } else {
    size_t o = 0;
    while (o < raw.size()) {
      if (at >= n) return Fail(err, "truncated TGA packets");
      uint8_t hdr = d[at++];
      // The low seven bits hold the run length less one, giving 1 to 128. Header 0x83 repeats the
      // next pixel four times; 0x03 is followed by four separate pixels.
      size_t run = (size_t)(hdr & 0x7F) + 1;
      // Measured against the whole image rather than the row, so a packet may cross from one row
      // into the next.
      if (run * pb > raw.size() - o) return Fail(err, "TGA packet overruns the image");
      if (hdr & 0x80) {
        // The check at the top of the loop keeps at no greater than n after the header byte, so n
        // - at cannot wrap.
        if (pb > n - at) return Fail(err, "truncated TGA packets");
        for (size_t i = 0; i < run; ++i) memcpy(&raw[o + i * pb], d + at, pb);
        at += pb;
      } else {
        if (run * pb > n - at) return Fail(err, "truncated TGA packets");
        memcpy(&raw[o], d + at, run * pb);
        at += run * pb;
      }
      o += run * pb;
    }
  }
  SetInfo(out, w, h, f, D3DXIFF_TGA);
  out->bgra.assign(count * 4, 255);
  // Both flags are undone while copying, so the output always starts at the top left. With neither
  // set, output row 0 comes from stored row h - 1.
  bool topDown = (desc & 0x20) != 0, rightToLeft = (desc & 0x10) != 0;
  for (size_t y = 0; y < h; ++y) {
    size_t sy = topDown ? y : h - 1 - y;
    for (size_t x = 0; x < w; ++x) {
      size_t sx = rightToLeft ? w - 1 - x : x;
      const uint8_t* p = &raw[(sy * w + sx) * pb];
      uint8_t* q = &out->bgra[(y * w + x) * 4];
      if (base == 1) {
        // Pixel values come from the file and can exceed the map, so each is checked before use.
        // The limit includes the padded entries below cmFirst.
        if ((size_t)p[0] * 4 + 4 > pal.size()) return Fail(err, "TGA index outside its colour map");
        memcpy(q, &pal[p[0] * 4], 4);
      } else if (base == 3) {
        q[0] = q[1] = q[2] = p[0];
      } else if (pb == 2) {
        uint16_t v = U16(p);
        q[2] = Channel(v, 0x7C00, 0), q[1] = Channel(v, 0x3E0, 0), q[0] = Channel(v, 0x1F, 0);
      } else {
        q[0] = p[0], q[1] = p[1], q[2] = p[2];
        if (pb == 4) q[3] = p[3];
      }
    }
  }
  return true;
}

bool CD3DXImageFile::DecodeDds(const uint8_t* d, size_t n, D3DXImage* out, std::string* err) {
  // 128 bytes are the four-byte signature plus the 124-byte header, so the fixed header offsets
  // read below are all in range.
  if (n < 128 || U32(d + 4) != 124) return Fail(err, "truncated DDS header");
  uint32_t flags = U32(d + 8), h = U32(d + 12), w = U32(d + 16), mips = U32(d + 28);
  const uint8_t* pf = d + 76;
  uint32_t pfFlags = U32(pf + 4), fourCC = U32(pf + 8), bits = U32(pf + 12);
  uint32_t rm = U32(pf + 16), gm = U32(pf + 20), bm = U32(pf + 24), am = U32(pf + 28);
  uint32_t caps2 = U32(d + 112);
  if (caps2 & 0x200 || caps2 & 0x200000) return Fail(err, "cube and volume DDS files are not supported");
  if (!SizeOk(w, h)) return Fail(err, "bad DDS size");
  D3DFORMAT f = D3DFMT_UNKNOWN;
  // For the codes listed here the file's four-character value equals the D3DFORMAT number, hence
  // the plain cast.
  if (pfFlags & 0x4) {
    switch (fourCC) {
      case D3DFMT_DXT1: case D3DFMT_DXT2: case D3DFMT_DXT3: case D3DFMT_DXT4: case D3DFMT_DXT5:
      case D3DFMT_R32F: case D3DFMT_A32B32G32R32F:
        f = (D3DFORMAT)fourCC;
        break;
      default: return Fail(err, "unsupported DDS format");
    }
  } else if ((pfFlags & 0x40) && bits == 32 && rm == 0xFF0000 && gm == 0xFF00 && bm == 0xFF) {
    // Alpha counts only if both its mask and its flag are present; otherwise the fourth byte is
    // ignored.
    f = (am == 0xFF000000 && (pfFlags & 0x1)) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
  } else if ((pfFlags & 0x40) && bits == 24 && rm == 0xFF0000 && gm == 0xFF00 && bm == 0xFF) {
    f = D3DFMT_R8G8B8;
  } else if ((pfFlags & 0x20000) && bits == 8) {
    f = D3DFMT_L8;
  } else if ((pfFlags & 0x2) && bits == 8) {
    f = D3DFMT_A8;
  } else {
    return Fail(err, "unsupported DDS pixel layout");
  }
  UINT full = 1;
  // Counts the levels down to 1 x 1. For 256 x 64 the longer side halves eight times, giving 9.
  for (UINT a = w, b = h; a > 1 || b > 1; a = a > 1 ? a / 2 : 1, b = b > 1 ? b / 2 : 1) ++full;
  // The header's count is believed only when its flag is set, and is capped at the full chain so
  // the loops over levels stay short.
  UINT levels = ((flags & 0x20000) && mips > 0) ? std::min<UINT>(mips, full) : 1;
  auto levelSize = [&](UINT lw, UINT lh) -> size_t {
    // 24-bit rows are taken as tightly packed, which is also how the pixel loop at the end reads
    // them.
    if (f == D3DFMT_R8G8B8) return (size_t)lw * lh * 3;
    return D3D9Format::LevelSize(f, lw, lh);
  };
  size_t need = 0;
  for (UINT l = 0, lw = w, lh = h; l < levels; ++l, lw = std::max(1u, lw / 2), lh = std::max(1u, lh / 2))
    need += levelSize(lw, lh);
  if (need > n - 128) return Fail(err, "truncated DDS pixels");
  SetInfo(out, w, h, f, D3DXIFF_DDS, levels);
  const uint8_t* px = d + 128;
  D3D9FormatInfo fi = D3D9Format::Info(f);
  if (fi.compressed) {
    size_t off = 0;
    for (UINT l = 0, lw = w, lh = h; l < levels; ++l, lw = std::max(1u, lw / 2), lh = std::max(1u, lh / 2)) {
      size_t s = levelSize(lw, lh);
      // Each level's blocks are kept as stored, so the loader can copy them without encoding
      // again. Only the top level is decoded, for use when size or format changes.
      out->blocks.emplace_back(px + off, px + off + s);
      off += s;
    }
    out->bgra.resize((size_t)w * h * 4);
    return D3D9Format::DecodeDXT(f, out->blocks[0].data(), out->blocks[0].size(), w, h, out->bgra.data());
  }
  if (f == D3DFMT_R32F || f == D3DFMT_A32B32G32R32F) {
    out->isFloat = true;
    out->rgba.resize((size_t)w * h * 4);
    size_t pitch = D3D9Format::Pitch(f, w);
    for (UINT y = 0; y < h; ++y) D3D9Format::RowToFloat(f, px + y * pitch, w, &out->rgba[(size_t)y * w * 4]);
    return true;
  }
  // Only the top level is read from uncompressed files. The 255 fill gives opaque alpha to the
  // formats that store none.
  out->bgra.assign((size_t)w * h * 4, 255);
  for (size_t i = 0; i < (size_t)w * h; ++i) {
    uint8_t* q = &out->bgra[i * 4];
    switch (f) {
      case D3DFMT_A8R8G8B8: memcpy(q, px + i * 4, 4); break;
      case D3DFMT_X8R8G8B8: memcpy(q, px + i * 4, 3); break;
      case D3DFMT_R8G8B8: memcpy(q, px + i * 3, 3); break;
      case D3DFMT_L8: q[0] = q[1] = q[2] = px[i]; break;
      case D3DFMT_A8: q[0] = q[1] = q[2] = 0, q[3] = px[i]; break;
      default: break;
    }
  }
  return true;
}

bool CD3DXImageFile::DecodePng(const uint8_t* d, size_t n, D3DXImage* out, std::string* err) {
  png_image img;
  // libpng requires the structure to be zeroed and its version set before the read begins.
  memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  // The simplified reader stops after the pixels; a file cut before its end
  // chunk is still refused.
  static const uint8_t kEnd[8] = {'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  bool ended = false;
  // Searches backwards from the end, so some bytes after the end chunk are tolerated: the last
  // position tried is n - 65, which leaves up to 57. Breaking at zero keeps the unsigned position
  // from wrapping.
  for (size_t at = n >= 8 ? n - 8 : 0; at + 8 <= n && !ended; --at) {
    ended = memcmp(d + at, kEnd, 8) == 0;
    if (at == 0 || n - at > 64) break;
  }
  if (!ended) return Fail(err, "truncated PNG");
  if (!png_image_begin_read_from_memory(&img, d, n)) return Fail(err, "bad PNG header");
  if (!SizeOk(img.width, img.height)) {
    png_image_free(&img);
    return Fail(err, "bad PNG size");
  }
  // Deflate packs at most 1032 bytes into one, and the pixels of a 1-bit
  // palette image grow 32 times when expanded: a claim beyond that cannot be
  // backed by this file, so nothing is allocated for it.
  if (PNG_IMAGE_SIZE(img) / 32 > (png_alloc_size_t)n * 1032) {
    png_image_free(&img);
    return Fail(err, "PNG size claim larger than its data");
  }
  // Must come before img.format is overwritten with the requested layout, as it describes what the
  // file held. Grey with alpha is reported as 32-bit colour.
  D3DFORMAT f = (img.format & PNG_FORMAT_FLAG_ALPHA) ? D3DFMT_A8R8G8B8
                : (img.format & PNG_FORMAT_FLAG_COLOR) ? D3DFMT_X8R8G8B8
                                                       : D3DFMT_L8;
  img.format = PNG_FORMAT_BGRA;
  std::vector<uint8_t> px(PNG_IMAGE_SIZE(img));
  // A row stride of 0 asks for tightly packed rows, matching the buffer's size.
  if (!png_image_finish_read(&img, nullptr, px.data(), 0, nullptr)) {
    png_image_free(&img);
    return Fail(err, "damaged PNG data");
  }
  // The output is touched only once all pixels have decoded, so a refused PNG leaves it as it was.
  SetInfo(out, img.width, img.height, f, D3DXIFF_PNG);
  out->bgra = std::move(px);
  return true;
}

namespace {

// mgr must stay the first member: libjpeg hands back a pointer to it, and JpegExit casts that to
// the whole structure.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// libjpeg does not expect this handler to return, and its default one ends the process. The jump
// lands at the setjmp in DecodeJpeg.
void JpegExit(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  longjmp(e->jump, 1);
}

// Drops the message text only; libjpeg still counts warnings, and DecodeJpeg tests that count.
void JpegSilence(j_common_ptr) {}

}  // namespace

bool CD3DXImageFile::DecodeJpeg(const uint8_t* d, size_t n, D3DXImage* out, std::string* err) {
  jpeg_decompress_struct cinfo;
  JpegError jerr;
  cinfo.err = jpeg_std_error(&jerr.mgr);
  jerr.mgr.error_exit = JpegExit;
  jerr.mgr.output_message = JpegSilence;
  // Declared ahead of setjmp so that a jump back does not skip its construction and it is freed on
  // return.
  std::vector<uint8_t> px;
  // Zero on the first pass and 1 when JpegExit jumps back, so a fatal error in a later libjpeg
  // call ends here.
  if (setjmp(jerr.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(err, "damaged JPEG data");
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, d, (unsigned long)n);
  jpeg_read_header(&cinfo, TRUE);
  if (!SizeOk(cinfo.image_width, cinfo.image_height)) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(err, "bad JPEG size");
  }
  // Huffman-coded data spends at least one bit on every 8 x 8 block, so a file
  // far smaller than its block count cannot hold the picture its header
  // claims: refuse it before allocating for that picture.
  const unsigned long long blocks =
      (unsigned long long)((cinfo.image_width + 7) / 8) * ((cinfo.image_height + 7) / 8);
  // The factor of 16 is twice the 8 blocks a byte could hold, which leaves a margin. An 8192 x
  // 8192 image has 1048576 blocks and so needs at least 65536 bytes. Arithmetic coding can go
  // below one bit per block and is exempt.
  if (!cinfo.arith_code && (unsigned long long)n * 16 < blocks) {
    jpeg_destroy_decompress(&cinfo);
    return Fail(err, "damaged JPEG data");
  }
  D3DFORMAT f = cinfo.jpeg_color_space == JCS_GRAYSCALE ? D3DFMT_L8 : D3DFMT_X8R8G8B8;
  // Set before decompression starts, which fixes the output layout. Grey files are expanded to
  // four channels too, although they are reported as L8.
  cinfo.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&cinfo);
  UINT w = cinfo.output_width, h = cinfo.output_height;
  px.resize((size_t)w * h * 4);
  // The library advances output_scanline by the rows it delivers, so it serves as both loop
  // counter and row index.
  while (cinfo.output_scanline < h) {
    JSAMPROW row = &px[(size_t)cinfo.output_scanline * w * 4];
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  // The decoder pads a cut-off scan and only warns; a damaged file is refused.
  bool warned = jerr.mgr.num_warnings > 0;
  jpeg_destroy_decompress(&cinfo);
  if (warned) return Fail(err, "damaged JPEG data");
  SetInfo(out, w, h, f, D3DXIFF_JPG);
  out->bgra = std::move(px);
  return true;
}
