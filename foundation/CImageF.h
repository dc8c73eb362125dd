// Float images: `channels` 32-bit floats per pixel.
#pragma once
#include "foundation/CImage.h"

class CImageRGB;

class CImageF : public CImage {
 public:
  explicit CImageF(int channelCount) : CImage(4 * channelCount), channels(channelCount) {}
  ~CImageF() override;

  float* Data() const { return reinterpret_cast<float*>(pixels); }
  float* At(int x, int y) const { return Data() + ((size_t)y * width + x) * channels; }
  int ValueCount() const { return pixelCount * channels; }

  // Conversions from byte images.
  void FromByteChannel(const CImage& source);
  void FromRgb(const CImageRGB& source);
  void ThresholdMask(const CImage& source);
  void FromPackedRgb(const CImageRGB& source);
  void NormalsFromXY(const CImageF& source);

  // Per-value operations; masks are one-channel images of the same size,
  // a pixel is outside where the mask is exactly 0.
  void Fill(float factor);
  void ClampMax(float limit);
  void ClampOutsideMask(const CImageF& mask);
  void ResetMaskedNormals(const CImageF& mask);
  void FlipMaskedNormalsXY(const CImageF& mask);
  void Max(const CImageF& a, const CImageF& b);
  void Subtract(const CImageF& a, const CImageF& b);
  void CopyMasked(const CImageF& shape, const CImageF& mask, const CImageF& source);
  void RampRows(const CImageF& values, const CImageF& labels);

  void ShadePreview(CImageRGB& destination) const;

  // Bilinear samples in pixel coordinates (centres at integers) into
  // out[0..channels-1]; the wrapping form wraps around horizontally.
  void SampleBilinear(float x, float y, float* out) const;
  void SampleBilinearWrap(float x, float y, float* out) const;

  // Smoothing, normals and previews over float images.
  void SolveHeights(const CImageF& source, const CImageF& radius, const CImageF* mask);
  void NormalsFromHeight(const CImageF& heights);
  void BlurInsideLabels(const CImageF& source, const CImageF& labels);
  void VisualiseRange(CImageRGB& destination) const;

  const int channels;
};

// Three floats to three bytes: v x 256, and (v + 1) x 128 for unit normals.
void EncodeVectorBytes(const float* v, BYTE* out);
void EncodeNormalBytes(const float* v, BYTE* out);
// Over-bright light spills into the other channels before the power curve.
void ToneMapPixel(float r, float g, float b, float exponent, BYTE* out);
void FloatImageToRgb8(CImageRGB& destination, const CImageF& source, float exponent);
