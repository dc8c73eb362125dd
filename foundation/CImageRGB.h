// 8-bit colour image, three bytes per pixel (red, green, blue once loaded).
#pragma once
#include "foundation/CImage.h"

class CImageF;

class CImageRGB : public CImage {
 public:
  CImageRGB() : CImage(3) {}
  ~CImageRGB() override {}

  // 24-bit BMP; row 0 is the bottom row of the picture. Anything else, or a
  // name not ending in ".bmp", leaves the image as it was.
  bool LoadFile(const char* fileName);

  void AddSaturate(const CImageRGB& a, const CImageRGB& b);
  void Multiply(const CImageRGB& a, const CImageRGB& b);
  // All three bytes become the lightness on a 0..240 scale.
  void Lightness(const CImageRGB& source);
  void FromMask(const CImageF& mask);
  void FillRandom();
  // Interior pixels with a third byte above 250 take a direct neighbour's.
  void PatchSaturated(const CImageRGB& source);

  // Previews of normal images.
  void ShadeNormals(const CImageF& normals, const CImageRGB& sphere);
  void ShadeGrey(const CImageF& normals);
  void ShadeGlossy(const CImageF& normals);
  // Gradient of the first byte at an interior pixel, in out[0..2].
  void GradientAt(int x, int y, float* out) const;
};
