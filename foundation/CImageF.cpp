/*
 * Converts byte images to floats, edits and combines float images, samples them between pixels and
 * encodes results back to 8-bit RGB. The conversions and two-image operations first check buffers,
 * channel counts and, where inputs must match, sizes; on a mismatch they return silently and leave
 * the destination as it was. They then call Resize, which keeps a buffer of unchanged size, so
 * Max, Subtract and CopyMasked can write over one of their own inputs. Masked edits share the
 * IsMaskFor test, both samplers end in Blend, and byte output goes through ClampByte.
 */
#include "foundation/CImageF.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/CImageRGB.h"

namespace {

// Float to byte: truncation toward zero, then 0..255 (NaN gives 0).
inline BYTE ClampByte(double t) {
  // The negated comparison also catches NaN, whose cast to int below would be undefined.
  if (!(t > 0)) return 0;
  if (t >= 255) return 255;
  return (BYTE)(int)t;
}

bool IsMaskFor(const CImageF& mask, const CImage& image) {
  return mask.pixels && mask.channels == 1 && mask.SameSize(image);
}

}  // namespace

CImageF::~CImageF() {}

// 0.5 becomes 128, while 1.0 reaches 256 and is clamped to 255.
void EncodeVectorBytes(const float* v, BYTE* out) {
  for (int i = 0; i < 3; ++i) out[i] = ClampByte((double)v[i] * 256.0);
}

// Maps -1 to 0, 0 to 128 and 1 to 256, which is clamped to 255.
void EncodeNormalBytes(const float* v, BYTE* out) {
  for (int i = 0; i < 3; ++i) out[i] = ClampByte(((double)v[i] + 1.0) * 128.0);
}

void ToneMapPixel(float r, float g, float b, float exponent, BYTE* out) {
  // Only the part above 0.75 spills over. Red 1.25 with green and blue 0 has an excess of 0.5,
  // giving 1.25, 0.25 and 0.167, so at exponent 1 the bytes are 255, 64 and 42.
  double er = std::max(0.0, r - 0.75), eg = std::max(0.0, g - 0.75), eb = std::max(0.0, b - 0.75);
  const double v[3] = {r + eg * 0.5 + eb / 3.0, g + er * 0.5 + eb / 3.0, b + er / 3.0 + eg * 0.5};
  // The bake's previews use exponent 1, where the power changes nothing.
  for (int c = 0; c < 3; ++c) out[c] = ClampByte((exponent == 1.0f ? v[c] : pow(v[c], exponent)) * 256.0);
}

void FloatImageToRgb8(CImageRGB& destination, const CImageF& source, float exponent) {
  if (!source.pixels || source.channels != 3) return;
  destination.Resize(source.width, source.height);
  const float* s = source.Data();
  BYTE* d = destination.pixels;
  for (int i = 0; i < source.pixelCount; ++i, s += 3, d += 3) ToneMapPixel(s[0], s[1], s[2], exponent, d);
}

void CImageF::FromByteChannel(const CImage& source) {
  if (!source.pixels || channels != 1) return;
  Resize(source.width, source.height);
  const BYTE* s = source.pixels;
  float* d = Data();
  // Only the first byte of a pixel is read; stepping by the source's pixel size lets any byte
  // layout serve.
  for (int i = 0; i < pixelCount; ++i, s += source.bytesPerPixel) d[i] = s[0] / 255.0f;
}

void CImageF::FromRgb(const CImageRGB& source) {
  if (!source.pixels || channels != 3) return;
  Resize(source.width, source.height);
  const BYTE* s = source.pixels;
  float* d = Data();
  // The factor is 2/255, so byte 0 gives -1 and 255 gives about 1. No byte gives exactly 0: 127
  // and 128 fall just either side.
  for (int i = 0; i < pixelCount * 3; ++i) d[i] = s[i] * 0.007843138f - 1.0f;
}

void CImageF::ThresholdMask(const CImage& source) {
  if (!source.pixels || channels != 1) return;
  Resize(source.width, source.height);
  const BYTE* s = source.pixels;
  float* d = Data();
  // The comparison is strict, so a byte of 128 still counts as outside.
  for (int i = 0; i < pixelCount; ++i, s += source.bytesPerPixel) d[i] = s[0] > 128 ? 1.0f : 0.0f;
}

void CImageF::FromPackedRgb(const CImageRGB& source) {
  if (!source.pixels || channels != 1) return;
  Resize(source.width, source.height);
  const BYTE* s = source.pixels;
  float* d = Data();
  // The largest result, 16777215, fits a float's 24-bit significand, so distinct colours stay
  // distinct and can be compared exactly as labels.
  for (int i = 0; i < pixelCount; ++i, s += 3) d[i] = (float)(s[0] * 65536 + s[1] * 256 + s[2]);
}

void CImageF::NormalsFromXY(const CImageF& source) {
  if (!source.pixels || source.channels != 2 || channels != 3) return;
  Resize(source.width, source.height);
  const float* s = source.Data();
  float* d = Data();
  for (int i = 0; i < pixelCount; ++i, s += 2, d += 3) {
    d[0] = s[0];
    d[1] = s[1];
    // If x and y alone are longer than 1, the maximum keeps the root from becoming NaN; z is then
    // 0 and the vector is not rescaled.
    d[2] = (float)sqrt(std::max(0.0, 1.0 - (double)s[0] * s[0] - (double)s[1] * s[1]));
  }
}

// Multiplies the stored values in place. An empty image has a value count of 0, so its null data
// is not touched.
void CImageF::Fill(float factor) {
  float* d = Data();
  const int n = ValueCount();
  for (int i = 0; i < n; ++i) d[i] *= factor;
}

void CImageF::ClampMax(float limit) {
  float* d = Data();
  const int n = ValueCount();
  for (int i = 0; i < n; ++i)
    if (d[i] > limit) d[i] = limit;
}

// Pixels inside the mask keep their values; outside it, each channel is capped at 32 and lower
// values, negative ones included, stay.
void CImageF::ClampOutsideMask(const CImageF& mask) {
  if (!pixels || !IsMaskFor(mask, *this)) return;
  const float* m = mask.Data();
  for (int i = 0; i < pixelCount; ++i) {
    if (m[i] != 0) continue;
    float* d = Data() + (size_t)i * channels;
    for (int c = 0; c < channels; ++c)
      if (d[c] > 32) d[c] = 32;
  }
}

void CImageF::ResetMaskedNormals(const CImageF& mask) {
  if (!pixels || channels != 3 || !IsMaskFor(mask, *this)) return;
  const float* m = mask.Data();
  float* d = Data();
  for (int i = 0; i < pixelCount; ++i, d += 3) {
    if (m[i] != 0) continue;
    d[0] = 0;
    d[1] = 0;
    d[2] = 1;
  }
}

// Z is kept, so the vector's length does not change and a second call with the same mask restores
// the original.
void CImageF::FlipMaskedNormalsXY(const CImageF& mask) {
  if (!pixels || channels != 3 || !IsMaskFor(mask, *this)) return;
  const float* m = mask.Data();
  float* d = Data();
  for (int i = 0; i < pixelCount; ++i, d += 3) {
    if (m[i] != 0) continue;
    d[0] = -d[0];
    d[1] = -d[1];
  }
}

void CImageF::Max(const CImageF& a, const CImageF& b) {
  if (!a.pixels || !b.pixels || !a.SameSize(b) || a.channels != channels || b.channels != channels) return;
  Resize(a.width, a.height);
  const float *pa = a.Data(), *pb = b.Data();
  float* d = Data();
  const int n = ValueCount();
  for (int i = 0; i < n; ++i) d[i] = pa[i] > pb[i] ? pa[i] : pb[i];
}

void CImageF::Subtract(const CImageF& a, const CImageF& b) {
  if (!a.pixels || !b.pixels || !a.SameSize(b) || a.channels != channels || b.channels != channels) return;
  Resize(a.width, a.height);
  const float *pa = a.Data(), *pb = b.Data();
  float* d = Data();
  const int n = ValueCount();
  for (int i = 0; i < n; ++i) d[i] = pa[i] - pb[i];
}

// The shape supplies only the size, and its channel count is not checked. Pixels outside the mask
// become 0 rather than keeping their old value.
void CImageF::CopyMasked(const CImageF& shape, const CImageF& mask, const CImageF& source) {
  if (!shape.pixels || channels != 1 || !IsMaskFor(mask, shape) || !source.pixels || source.channels != 1 ||
      !source.SameSize(shape))
    return;
  Resize(shape.width, shape.height);
  const float *m = mask.Data(), *s = source.Data();
  float* d = Data();
  for (int i = 0; i < pixelCount; ++i) d[i] = m[i] != 0 ? s[i] : 0.0f;
}

void CImageF::RampRows(const CImageF& values, const CImageF& labels) {
  if (!values.pixels || values.channels != 1 || channels != 1 || !IsMaskFor(labels, values)) return;
  Resize(values.width, values.height);
  // Each row is built aside, so that the values may be this image.
  std::vector<float> row((size_t)width);
  // Within one label, values 0, 0, 4, 4 become 0, 2, 4, 4: the change at x = 2 ramps the first two
  // pixels, and the rest is held at 4.
  for (int y = 0; y < height; ++y) {
    const float* v = values.At(0, y);
    const float* l = labels.At(0, y);
    // Anchors are the start of a label stretch and every change of value
    // inside it; values ramp from one anchor to the next and are held after
    // the last anchor of the stretch.
    int anchor = 0;
    // Running x up to width closes the last stretch of the row. The test for x == width must come
    // first, since the labels have no entry there.
    for (int x = 1; x <= width; ++x) {
      bool stretchEnds = x == width || l[x] != l[x - 1];
      bool valueChanges = !stretchEnds && v[x] != v[x - 1];
      if (valueChanges) {
        const float v0 = v[anchor], v1 = v[x];
        const int len = x - anchor;
        for (int i = anchor; i < x; ++i) row[i] = v0 + (v1 - v0) * (float)(i - anchor) / (float)len;
        anchor = x;
      } else if (stretchEnds) {
        for (int i = anchor; i < x; ++i) row[i] = v[anchor];
        anchor = x;
      }
    }
    std::copy(row.begin(), row.end(), At(0, y));
  }
}

void CImageF::ShadePreview(CImageRGB& destination) const {
  if (!pixels || channels != 3) return;
  destination.Resize(width, height);
  const float* s = Data();
  BYTE* d = destination.pixels;
  for (int i = 0; i < pixelCount; ++i, s += 3, d += 3) EncodeNormalBytes(s, d);
}

namespace {

// Cell and weight along one axis: clamped to [0, n - 1 - 1e-9], the cell
// limited to n - 2 (a one-pixel axis uses its only pixel twice).
inline void AxisCell(double v, int n, int& c0, int& c1, double& f) {
  // Stopping just short of the last pixel keeps the right-hand neighbour inside the image: n = 4
  // and v = 3 give cells 2 and 3 with a weight of almost 1. For n = 1 the limit is slightly
  // negative, and the next test lifts it to 0; that test also turns NaN into 0.
  double hi = n - 1 - 1e-9;
  if (v > hi) v = hi;
  if (!(v >= 0)) v = 0;
  c0 = (int)floor(v);
  if (c0 > n - 2) c0 = n - 2 >= 0 ? n - 2 : 0;
  c1 = n > 1 ? c0 + 1 : c0;
  f = v - c0;
}

inline void Blend(const CImageF& img, int x0, int x1, int y0, int y1, double fx, double fy, float* out) {
  const int c = img.channels;
  const float *p00 = img.At(x0, y0), *p10 = img.At(x1, y0), *p01 = img.At(x0, y1), *p11 = img.At(x1, y1);
  for (int i = 0; i < c; ++i) {
    double top = p00[i] + (p10[i] - p00[i]) * fx;
    double bottom = p01[i] + (p11[i] - p01[i]) * fx;
    out[i] = (float)(top + (bottom - top) * fy);
  }
}

}  // namespace

// The caller provides room for one float per channel; an empty image yields zeros.
void CImageF::SampleBilinear(float x, float y, float* out) const {
  if (!pixels || width < 1 || height < 1) {
    for (int i = 0; i < channels; ++i) out[i] = 0;
    return;
  }
  int x0, x1, y0, y1;
  double fx, fy;
  AxisCell(x, width, x0, x1, fx);
  AxisCell(y, height, y0, y1, fy);
  Blend(*this, x0, x1, y0, y1, fx, fy, out);
}

void CImageF::SampleBilinearWrap(float x, float y, float* out) const {
  if (!pixels || width < 1 || height < 1) {
    for (int i = 0; i < channels; ++i) out[i] = 0;
    return;
  }
  double xd = x;
  if (xd > width - 1e-9) xd = width - 1e-9;
  // Positions are clamped to one pixel left of the image, not wrapped from any distance. NaN also
  // ends up at -1.
  if (!(xd >= -1)) xd = -1;
  int col = (int)floor(xd);
  if (col > width) col = width;
  double fx = xd - col;
  // Adding the width first keeps the remainder non-negative for column -1. With width 8, x = -0.25
  // gives column -1 and weight 0.75, blending pixels 7 and 0 across the seam.
  int x0 = (width + col) % width, x1 = (width + col + 1) % width;
  int y0, y1;
  double fy;
  AxisCell(y, height, y0, y1, fy);
  Blend(*this, x0, x1, y0, y1, fx, fy, out);
}

namespace {

// Hue in degrees, lightness and saturation in 0..1 to red, green, blue.
void HlsToRgb(double hue, double l, double s, float* rgb) {
  // Expects a non-negative hue. The chroma c is the spread between the largest and smallest
  // channel, and m below shifts all three to the wanted lightness: hue 0, lightness 0.65 and
  // saturation 0.5 give 0.825, 0.475, 0.475.
  double c = (1 - fabs(2 * l - 1)) * s;
  double h = fmod(hue, 360.0) / 60.0;
  double x = c * (1 - fabs(fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) r = c, g = x;
  else if (h < 2) r = x, g = c;
  else if (h < 3) g = c, b = x;
  else if (h < 4) g = x, b = c;
  else if (h < 5) r = x, b = c;
  else r = c, b = x;
  double m = l - c / 2;
  rgb[0] = (float)(r + m);
  rgb[1] = (float)(g + m);
  rgb[2] = (float)(b + m);
}

}  // namespace

void CImageF::VisualiseRange(CImageRGB& destination) const {
  if (!pixels) return;
  destination.Resize(width, height);
  double range = 0;
  // Only the first channel is shown. The largest magnitude becomes the scale, so the colours are
  // relative to this image and cannot be compared between images.
  for (int i = 0; i < pixelCount; ++i) range = std::max(range, (double)fabs(Data()[(size_t)i * channels]));
  for (int i = 0; i < pixelCount; ++i) {
    // An image without range shows as all zeros.
    double u = range > 0 ? Data()[(size_t)i * channels] / range : 0.0;
    // Lightness runs from 0.1 at zero to 0.65 at full magnitude; the sign picks the hue, red for
    // positive and near cyan for zero or negative.
    double l = std::min(1.0, 0.55 * fabs(u) + 0.1);
    float rgb[3];
    HlsToRgb(u > 0 ? 0.0 : 179.25, l, 0.5, rgb);
    EncodeVectorBytes(rgb, destination.pixels + (size_t)i * 3);
  }
}
