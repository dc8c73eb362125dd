// Outlines of the regions of equal value of a one-channel float image as
// closed pixel walks, the in-plane normal of a walk at one of its points,
// and normals painted along every walk from the key pixels of a key image.
#pragma once
#include <vector>

#include "foundation/Vec.h"

class CImageF;
class CImageRGB;

struct ContourPoint {
  int x, y;
  int pixel;         // y x width + x
  float arcLength;   // distance walked from the first point
};

using Contour = std::vector<ContourPoint>;

void TraceContours(std::vector<Contour>& contours, const CImageF& image);
// The normal of the walk at point k, from the shape of the walk around it.
CVec3 ContourNormalAt(const Contour& contour, int k);
// out = the key image with normals interpolated along every walk between
// its coloured key pixels; (-1, -1, -1) where no normal is known.
void PaintContourNormals(CImageF& out, const CImageF& key, const std::vector<Contour>& contours);
void ContoursToImage(CImageRGB& image, const std::vector<Contour>& contours);
