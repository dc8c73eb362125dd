/*
 * Fills an RGB image from a bitmap file, from other RGB images or from float images such as masks
 * and normals. Apart from FillRandom, which keeps the present size, the filling methods check
 * their input first and leave the destination unchanged when a check fails; then they take on the
 * source's size and write the bytes. Their loops run straight through the pixels, so they rely on
 * rows without padding, which LoadFile ensures by setting stride to width * 3.
 */
#include "foundation/CImageRGB.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/Bmp24Image.h"
#include "foundation/CImageF.h"
#include "platform/win32/CRand.h"

namespace {

// The negated test sends NaN to 0 along with negatives. Both limits come before the cast, because
// an out-of-range double has no defined int value. Fractions are cut off.
inline BYTE ClampToByte(double t) {
  if (!(t > 0)) return 0;
  if (t >= 255) return 255;
  return (BYTE)(int)t;
}

bool SameRgbPair(const CImageRGB& a, const CImageRGB& b) { return a.pixels && b.pixels && a.SameSize(b); }

}  // namespace

bool CImageRGB::LoadFile(const char* fileName) {
  Bmp24Image file;
  if (!file.Read(fileName)) return false;
  // Rows without padding are already this image's layout: the file's buffer
  // is taken over and only red and blue change places. Padded rows go to a
  // buffer that is not cleared first, since every byte is written.
  BYTE* target = file.pixels;
  const size_t rowBytes = (size_t)file.width * 3;
  // BMP pads rows to a multiple of four bytes: 4 pixels take 12 bytes and stay in place, while 5
  // take 15 in a stride of 16 and need the new buffer.
  if ((size_t)file.stride != rowBytes) target = new BYTE[rowBytes * file.height];
  for (int y = 0; y < file.height; ++y) {
    const BYTE* s = file.pixels + (size_t)y * file.stride;
    BYTE* d = target + (size_t)y * rowBytes;
    for (int x = 0; x < file.width; ++x, s += 3, d += 3) {
      // Source and target may be the same bytes, so blue is saved before d[0] overwrites it.
      const BYTE blue = s[0];
      d[1] = s[1];
      d[0] = s[2];
      d[2] = blue;
    }
  }
  // Hands the buffer over to this image; the old pixels go only after the read has succeeded.
  if (target == file.pixels) file.pixels = nullptr;
  Free();
  pixels = target;
  width = file.width;
  height = file.height;
  stride = (int)rowBytes;
  pixelCount = file.width * file.height;
  return true;
}

void CImageRGB::AddSaturate(const CImageRGB& a, const CImageRGB& b) {
  if (!SameRgbPair(a, b)) return;
  Resize(a.width, a.height);
  const int n = pixelCount * 3;
  for (int i = 0; i < n; ++i) {
    int v = a.pixels[i] + b.pixels[i];
    pixels[i] = (BYTE)(v > 255 ? 255 : v);
  }
}

void CImageRGB::Multiply(const CImageRGB& a, const CImageRGB& b) {
  if (!SameRgbPair(a, b)) return;
  Resize(a.width, a.height);
  const int n = pixelCount * 3;
  for (int i = 0; i < n; ++i) pixels[i] = (BYTE)((a.pixels[i] * b.pixels[i]) >> 8);
}

void CImageRGB::Lightness(const CImageRGB& source) {
  if (!source.pixels) return;
  Resize(source.width, source.height);
  const BYTE* s = source.pixels;
  BYTE* d = pixels;
  for (int i = 0; i < pixelCount; ++i, s += 3, d += 3) {
    int lo = std::min({s[0], s[1], s[2]}), hi = std::max({s[0], s[1], s[2]});
    // lo + hi reaches 510, which maps to 240; pure red has 255 + 0 and gives 120.
    BYTE l = (BYTE)lround((lo + hi) * 240.0 / 510.0);
    d[0] = d[1] = d[2] = l;
  }
}

void CImageRGB::FromMask(const CImageF& mask) {
  if (!mask.pixels || mask.channels != 1) return;
  Resize(mask.width, mask.height);
  const float* m = mask.Data();
  BYTE* d = pixels;
  for (int i = 0; i < pixelCount; ++i, d += 3) {
    if (m[i] != 0) {
      d[0] = 255;
      d[1] = 128;
      d[2] = 0;
    } else {
      d[0] = 0;
      d[1] = 0;
      d[2] = 100;
    }
  }
}

void CImageRGB::FillRandom() {
  BYTE* d = pixels;
  for (int i = 0; i < pixelCount; ++i, d += 3) {
    d[0] = (BYTE)(WinRand() % 256);
    d[1] = (BYTE)(WinRand() % 32);
    WinRand();  // a third draw, unused, keeps the sequence of the original
    d[2] = 0;
  }
}

void CImageRGB::PatchSaturated(const CImageRGB& source) {
  if (!source.pixels) return;
  if (&source == this) {
    // Neighbours are read as they were before any pixel was patched.
    CImageRGB before;
    before.CopyFrom(source);
    PatchSaturated(before);
    return;
  }
  Resize(source.width, source.height);
  const BYTE* s = source.pixels;
  const int w = width;
  // The bounds keep all four neighbours inside the buffer: at 4 by 4, i runs from 5 to 10, so i -
  // w is at least 1 and i + w at most 14.
  for (int i = w + 1; i <= pixelCount - w - 2; ++i) {
    const BYTE* own = s + (size_t)i * 3;
    const BYTE* take = own;
    if (own[2] > 250) {
      for (int n : {i + 1, i - 1, i + w, i - w}) {
        const BYTE* q = s + (size_t)n * 3;
        if (q[2] <= 250) {
          take = q;
          break;
        }
      }
    }
    memcpy(pixels + (size_t)i * 3, take, 3);
  }
}

void CImageRGB::ShadeNormals(const CImageF& normals, const CImageRGB& sphere) {
  if (!normals.pixels || normals.channels != 3 || !sphere.pixels || sphere.width < 2 || sphere.height < 2) return;
  Resize(normals.width, normals.height);
  const int ws = sphere.width, hs = sphere.height;
  const float* n = normals.Data();
  BYTE* d = pixels;
  for (int i = 0; i < pixelCount; ++i, n += 3, d += 3) {
    // A component of 1 maps to 0 and -1 to the far edge. The upper limit keeps iu + 1 valid: with
    // ws = 256, -1 gives 256, limited to 254.999, so iu is 254.
    double u = std::clamp((1.0 - n[0]) * ws / 2, 0.0, ws - 1.001);
    double v = std::clamp((1.0 - n[1]) * hs / 2, 0.0, hs - 1.001);
    if (u != u) u = 0;
    if (v != v) v = 0;
    int iu = (int)floor(u), iv = (int)floor(v);
    int fu = (int)((u - iu) * 255), fv = (int)((v - iv) * 255);
    const BYTE *p00 = sphere.PixelAt(iu, iv), *p10 = sphere.PixelAt(iu + 1, iv);
    const BYTE *p01 = sphere.PixelAt(iu, iv + 1), *p11 = sphere.PixelAt(iu + 1, iv + 1);
    for (int c = 0; c < 3; ++c) {
      // The weights add up to 255 * 255 = 65025 but the shift divides by 65536, so four corners of
      // 255 give 253.
      int sum = fv * (fu * p11[c] + (255 - fu) * p01[c]) + (255 - fv) * ((255 - fu) * p00[c] + fu * p10[c]);
      d[c] = (BYTE)(sum >> 16);
    }
  }
}

void CImageRGB::ShadeGrey(const CImageF& normals) {
  if (!normals.pixels || normals.channels != 3) return;
  Resize(normals.width, normals.height);
  const float* n = normals.Data();
  BYTE* d = pixels;
  for (int i = 0; i < pixelCount; ++i, n += 3, d += 3) {
    double a = n[0];  // n . (1, 0, 0)
    double f = 1 - std::max(0.0, -a), g = 1 - std::max(0.0, a);
    // a = 0 gives 0.4 * 256, hence 102; a = 1 gives 0.9, hence 230; a = -1 gives 0.6, hence 153.
    d[0] = d[1] = d[2] = ClampToByte(((1 - f * f) * 0.2 + (1 - g * g) * 0.5 + 0.4) * 256);
  }
}

void CImageRGB::ShadeGlossy(const CImageF& normals) {
  if (!normals.pixels || normals.channels != 3) return;
  Resize(normals.width, normals.height);
  const float* n = normals.Data();
  BYTE* d = pixels;
  for (int i = 0; i < pixelCount; ++i, n += 3, d += 3) {
    // Reflection of the light (1, 0, 0) towards the viewer.
    double r = 2.0 * n[0] * n[2];
    // The sign of r decides which of the two is nonzero. High powers of p make narrow highlights,
    // low ones a wide glow; q adds a faint light on the other side.
    double p = std::max(0.0, r), q = std::max(0.0, -r);
    double grey = 0.15 * pow(p, 260) + 0.25 * pow(p, 800) + 0.15 * pow(p, 40) + 0.02 * pow(p, 4) + 0.04 * pow(q, 2);
    d[0] = d[1] = d[2] = ClampToByte(grey * 256);
  }
}

void CImageRGB::GradientAt(int x, int y, float* out) const {
  out[0] = out[1] = out[2] = 0;
  if (!pixels || width < 3 || height < 3) return;
  x = std::clamp(x, 1, width - 2);
  y = std::clamp(y, 1, height - 2);
  // The two neighbours differ by at most 255, so each component stays within -0.5..0.5.
  out[0] = (PixelAt(x + 1, y)[0] - PixelAt(x - 1, y)[0]) / 510.0f;
  out[1] = (PixelAt(x, y - 1)[0] - PixelAt(x, y + 1)[0]) / 510.0f;
}
