/*
 * Creates Direct3D textures from image files and provides the D3DX calls for loading and querying
 * them. The calls that take a file name read it into memory and pass it to the in-memory ones,
 * which decode through CD3DXImageFile. Create then settles size, format and level count, and
 * either copies stored compressed blocks unchanged or hands the decoded pixels to Fill. Fill makes
 * each level with Halve and Resample and writes it with Store. Byte pixels travel as blue, green,
 * red, alpha and float pixels as red, green, blue, alpha.
 */
#include "platform/d3dx9/D3DXTextureLoader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "platform/d3d9/D3D9Format.h"
#include "platform/win32/FilePath.h"

namespace {

// Rounds up to a power of two: 100 gives 128, 64 stays 64 and 0 gives 1. Above 2^31 p would wrap
// to zero and the loop would not end.
UINT Pow2(UINT v) {
  UINT p = 1;
  while (p < v) p <<= 1;
  return p;
}

// Four-channel pixels of either byte or float type.
template <class T>
struct Plane {
  UINT w = 0, h = 0;
  // Holds w * h * 4 values with no row padding; channel c of a pixel is at (y * w + x) * 4 + c.
  std::vector<T> px;
};

// Maps each target pixel centre back into the source and blends the four pixels around it. Going
// from 2 to 4 wide, x = 1 maps to 1.5 * 2 / 4 - 0.5 = 0.25, so it takes three quarters of pixel 0
// and one quarter of pixel 1.
template <class T>
Plane<T> Resample(const Plane<T>& src, UINT w, UINT h) {
  if (src.w == w && src.h == h) return src;
  Plane<T> out{w, h, std::vector<T>((size_t)w * h * 4)};
  // Bilinear at pixel centres.
  for (UINT y = 0; y < h; ++y) {
    // Centres near the border map outside the source, such as -0.25 for the first of those four
    // pixels, and are pulled back to the edge.
    float fy = std::clamp((y + 0.5f) * src.h / h - 0.5f, 0.0f, (float)(src.h - 1));
    UINT y0 = (UINT)fy, y1 = std::min(y0 + 1, src.h - 1);
    float ty = fy - y0;
    for (UINT x = 0; x < w; ++x) {
      float fx = std::clamp((x + 0.5f) * src.w / w - 0.5f, 0.0f, (float)(src.w - 1));
      UINT x0 = (UINT)fx, x1 = std::min(x0 + 1, src.w - 1);
      float tx = fx - x0;
      for (int c = 0; c < 4; ++c) {
        auto at = [&](UINT xx, UINT yy) { return (float)src.px[((size_t)yy * src.w + xx) * 4 + c]; };
        float v = (at(x0, y0) * (1 - tx) + at(x1, y0) * tx) * (1 - ty) + (at(x0, y1) * (1 - tx) + at(x1, y1) * tx) * ty;
        // Bytes are rounded and clamped; floats are stored as they are, so values beyond 0 to 1
        // survive.
        if constexpr (std::is_same_v<T, uint8_t>)
          out.px[((size_t)y * w + x) * 4 + c] = (uint8_t)std::lround(std::clamp(v, 0.0f, 255.0f));
        else
          out.px[((size_t)y * w + x) * 4 + c] = v;
      }
    }
  }
  return out;
}

// Averages 2 x 2 blocks into a level of half the size, never below 1. An odd side rounds down, so
// 5 columns become 2 and the last one is not used.
template <class T>
Plane<T> Halve(const Plane<T>& src) {
  UINT w = std::max(1u, src.w / 2), h = std::max(1u, src.h / 2);
  Plane<T> out{w, h, std::vector<T>((size_t)w * h * 4)};
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) {
        // The limit matters when a side is 1: the same pixel is then counted twice, and dividing
        // by four remains correct.
        UINT xs = std::min(x * 2 + 1, src.w - 1), ys = std::min(y * 2 + 1, src.h - 1);
        float s = (float)src.px[((size_t)(y * 2) * src.w + x * 2) * 4 + c] + (float)src.px[((size_t)(y * 2) * src.w + xs) * 4 + c] +
                  (float)src.px[((size_t)ys * src.w + x * 2) * 4 + c] + (float)src.px[((size_t)ys * src.w + xs) * 4 + c];
        // Adding 2 rounds the byte average to nearest, so a sum of 10 gives 3.
        if constexpr (std::is_same_v<T, uint8_t>)
          out.px[((size_t)y * w + x) * 4 + c] = (uint8_t)((s + 2) / 4);
        else
          out.px[((size_t)y * w + x) * 4 + c] = s / 4;
      }
  return out;
}

// Writes one level into a locked rectangle of the texture's format.
template <class T>
bool Store(const Plane<T>& p, D3DFORMAT fmt, const D3DLOCKED_RECT& lr) {
  std::vector<float> row((size_t)p.w * 4);
  for (UINT y = 0; y < p.h; ++y) {
    // Rows are stepped by the locked pitch, which may be larger than the row's pixels.
    uint8_t* dst = static_cast<uint8_t*>(lr.pBits) + (size_t)y * lr.Pitch;
    const T* s = &p.px[(size_t)y * p.w * 4];
    if constexpr (std::is_same_v<T, uint8_t>) {
      // This format has the plane's own byte order in memory, so rows are copied without a trip
      // through floats.
      if (fmt == D3DFMT_A8R8G8B8) {
        memcpy(dst, s, (size_t)p.w * 4);
        continue;
      }
      for (UINT x = 0; x < p.w; ++x) {  // B, G, R, A bytes to R, G, B, A floats
        row[x * 4 + 0] = s[x * 4 + 2] / 255.0f;
        row[x * 4 + 1] = s[x * 4 + 1] / 255.0f;
        row[x * 4 + 2] = s[x * 4 + 0] / 255.0f;
        row[x * 4 + 3] = s[x * 4 + 3] / 255.0f;
      }
    } else {
      memcpy(row.data(), s, row.size() * sizeof(float));
    }
    // Fails for a format the converter cannot write; Create uses Storable to pick a suitable one
    // beforehand.
    if (!D3D9Format::RowFromFloat(fmt, row.data(), p.w, dst)) return false;
  }
  return true;
}

// Works down the chain, each level made from the one before, so level is taken by value and
// replaced. A 100 x 60 image in a 128 x 64 texture is resampled once for level 0, then halved to
// 64 x 32 and on.
template <class T>
HRESULT Fill(IDirect3DTexture9* tex, Plane<T> level, D3DFORMAT fmt) {
  DWORD levels = tex->GetLevelCount();
  for (DWORD l = 0; l < levels; ++l) {
    D3DSURFACE_DESC desc;
    tex->GetLevelDesc(l, &desc);
    if (l > 0) level = Halve(level);
    if (level.w != desc.Width || level.h != desc.Height) level = Resample(level, desc.Width, desc.Height);
    D3DLOCKED_RECT lr;
    if (FAILED(tex->LockRect(l, &lr, nullptr, 0))) return D3DERR_INVALIDCALL;
    bool ok = Store(level, fmt, lr);
    // Unlocked before the result is tested, so a failed Store does not leave the level locked.
    tex->UnlockRect(l);
    if (!ok) return D3DERR_INVALIDCALL;
  }
  return D3D_OK;
}

// Uncompressed formats that Store may be asked to write. A format added here must also be
// supported by D3D9Format::RowFromFloat.
bool Storable(D3DFORMAT f) {
  return f == D3DFMT_A8R8G8B8 || f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8 || f == D3DFMT_L8 || f == D3DFMT_R32F ||
         f == D3DFMT_A32B32G32R32F;
}

}  // namespace

// Replaces the contents of data, which stays untouched if the file cannot be opened. An empty file
// succeeds with no bytes.
bool CD3DXTextureLoader::ReadFile(const char* path, std::vector<uint8_t>* data) {
  if (!path) return false;
  FILE* f = NativeFOpen(path, "rb");
  if (!f) return false;
  data->clear();
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) data->insert(data->end(), buf, buf + n);
  // fread returns 0 both at the end and on an error; only ferror tells them apart.
  bool ok = !ferror(f);
  fclose(f);
  return ok;
}

HRESULT CD3DXTextureLoader::Create(IDirect3DDevice9* device, const D3DXImage& img, UINT width, UINT height,
                                   UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, D3DCOLOR colorKey,
                                   IDirect3DTexture9** ppTexture) {
  if (!device || !ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  // For a file side of 100, zero or D3DX_DEFAULT gives 128, the non-power-of-two and from-file
  // values give 100, and any other number is used as asked.
  auto side = [](UINT asked, UINT file) {
    if (asked == 0 || asked == D3DX_DEFAULT) return Pow2(file);
    if (asked == D3DX_DEFAULT_NONPOW2 || asked == D3DX_FROM_FILE) return file;
    return asked;
  };
  UINT w = side(width, img.width), h = side(height, img.height);
  D3DFORMAT fileFmt = img.info.Format;
  if (format == D3DFMT_UNKNOWN || format == D3DFMT_FROM_FILE) format = fileFmt;
  // Stored blocks can be copied only if neither size nor format changes. Otherwise the decoded top
  // level is used and the other stored levels are ignored.
  bool keepBlocks = !img.blocks.empty() && format == fileFmt && w == img.width && h == img.height;
  if (!keepBlocks && !Storable(format)) {
    // Formats we do not encode (compressed, 24-bit, palettes, 16-bit) load as
    // 32-bit colour, without alpha where the file has none.
    format = (format == D3DFMT_R8G8B8 || format == D3DFMT_X1R5G5B5) ? D3DFMT_X8R8G8B8 : D3DFMT_A8R8G8B8;
  }
  // Zero asks CreateTexture for the full chain.
  UINT levels = mipLevels == D3DX_DEFAULT ? 0 : mipLevels == D3DX_FROM_FILE ? img.info.MipLevels : mipLevels;
  // Levels are not generated for copied blocks, so the texture may have no more than the file
  // stores; the copy loop indexes img.blocks by level.
  if (keepBlocks && (levels == 0 || levels > img.blocks.size())) levels = (UINT)img.blocks.size();
  HRESULT hr = device->CreateTexture(w, h, levels, usage, format, pool, ppTexture, nullptr);
  if (FAILED(hr)) return hr;
  IDirect3DTexture9* tex = *ppTexture;
  if (keepBlocks) {
    for (DWORD l = 0; l < tex->GetLevelCount(); ++l) {
      D3DLOCKED_RECT lr;
      if (FAILED(tex->LockRect(l, &lr, nullptr, 0))) break;
      D3DSURFACE_DESC desc;
      tex->GetLevelDesc(l, &desc);
      // The smaller size wins, so the copy passes neither the end of the stored blocks nor the
      // computed size of the level.
      size_t n = std::min(img.blocks[l].size(), (size_t)D3D9Format::LevelSize(format, desc.Width, desc.Height));
      memcpy(lr.pBits, img.blocks[l].data(), n);
      tex->UnlockRect(l);
    }
    return D3D_OK;
  }
  if (img.isFloat) {
    hr = Fill(tex, Plane<float>{img.width, img.height, img.rgba}, format);
  } else {
    Plane<uint8_t> p{img.width, img.height, img.bgra};
    // Zero means no key. Keying works on a copy and before any scaling, so the comparison sees the
    // file's exact colours. Copied blocks and float images are not keyed.
    if (colorKey) {
      // Pixels of exactly the key colour become transparent black.
      for (size_t i = 0; i < p.px.size(); i += 4) {
        // Alpha takes part in the comparison, so opaque magenta needs the key 0xFFFF00FF.
        DWORD c = ((DWORD)p.px[i + 3] << 24) | ((DWORD)p.px[i + 2] << 16) | ((DWORD)p.px[i + 1] << 8) | p.px[i];
        if (c == colorKey) memset(&p.px[i], 0, 4);
      }
    }
    hr = Fill(tex, std::move(p), format);
  }
  // On failure the half-filled texture is released and the caller's pointer cleared, so there is
  // nothing for the caller to free.
  if (FAILED(hr)) {
    tex->Release();
    *ppTexture = nullptr;
  }
  return hr;
}

// ---- The D3DX entry points ----

HRESULT D3DXGetImageInfoFromFileInMemory(LPCVOID pSrcData, UINT SrcDataSize, D3DXIMAGE_INFO* pSrcInfo) {
  if (!pSrcData || !pSrcInfo) return D3DERR_INVALIDCALL;
  return CD3DXImageFile::Info(static_cast<const uint8_t*>(pSrcData), SrcDataSize, pSrcInfo) ? D3D_OK
                                                                                           : D3DXERR_INVALIDDATA;
}

// An unreadable file gives D3DERR_NOTFOUND, while bytes that do not decode give
// D3DXERR_INVALIDDATA.
HRESULT D3DXGetImageInfoFromFileA(LPCSTR pSrcFile, D3DXIMAGE_INFO* pSrcInfo) {
  std::vector<uint8_t> data;
  if (!CD3DXTextureLoader::ReadFile(pSrcFile, &data)) return D3DERR_NOTFOUND;
  return D3DXGetImageInfoFromFileInMemory(data.data(), (UINT)data.size(), pSrcInfo);
}

// The unnamed filter and palette arguments have no effect: scaling is bilinear and smaller levels
// are 2 x 2 averages.
HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                            UINT Width, UINT Height, UINT MipLevels, DWORD Usage, D3DFORMAT Format,
                                            D3DPOOL Pool, DWORD, DWORD, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                            PALETTEENTRY*, IDirect3DTexture9** ppTexture) {
  if (!pDevice || !pSrcData || !ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  D3DXImage img;
  std::string why;
  if (!CD3DXImageFile::Decode(static_cast<const uint8_t*>(pSrcData), SrcDataSize, &img, &why))
    return D3DXERR_INVALIDDATA;
  // Describes the file, not the texture, and is filled before creation, so it is set even if
  // Create then fails.
  if (pSrcInfo) *pSrcInfo = img.info;
  return CD3DXTextureLoader::Create(pDevice, img, Width, Height, MipLevels, Usage, Format, Pool, ColorKey,
                                    ppTexture);
}

// The defaults round the size up to powers of two, keep the file's format where possible, use the
// managed pool and set no colour key.
HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* pDevice, LPCVOID pSrcData, UINT SrcDataSize,
                                          IDirect3DTexture9** ppTexture) {
  return D3DXCreateTextureFromFileInMemoryEx(pDevice, pSrcData, SrcDataSize, D3DX_DEFAULT, D3DX_DEFAULT,
                                             D3DX_DEFAULT, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                             D3DX_DEFAULT, 0, nullptr, nullptr, ppTexture);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, UINT Width, UINT Height,
                                     UINT MipLevels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool, DWORD Filter,
                                     DWORD MipFilter, D3DCOLOR ColorKey, D3DXIMAGE_INFO* pSrcInfo,
                                     PALETTEENTRY* pPalette, IDirect3DTexture9** ppTexture) {
  if (!pDevice || !pSrcFile || !ppTexture) return D3DERR_INVALIDCALL;
  *ppTexture = nullptr;
  // The whole file stays in memory until the texture is built, then is freed on return.
  std::vector<uint8_t> data;
  if (!CD3DXTextureLoader::ReadFile(pSrcFile, &data)) return D3DERR_NOTFOUND;
  return D3DXCreateTextureFromFileInMemoryEx(pDevice, data.data(), (UINT)data.size(), Width, Height, MipLevels,
                                             Usage, Format, Pool, Filter, MipFilter, ColorKey, pSrcInfo, pPalette,
                                             ppTexture);
}

HRESULT D3DXCreateTextureFromFileA(IDirect3DDevice9* pDevice, LPCSTR pSrcFile, IDirect3DTexture9** ppTexture) {
  return D3DXCreateTextureFromFileExA(pDevice, pSrcFile, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                      D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                      nullptr, ppTexture);
}
