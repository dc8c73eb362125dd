// The software raster map of the developer map export: a 512 x 512 colour
// image of 3 floats a pixel (the negated surface normal's x and y, and the
// depth) and a depth image, filled by drawing triangles with recursive
// subdivision, and written as a shaded BMP.
#pragma once
#include "foundation/Vec.h"

class CImageF;

constexpr int kRasterSize = 512;

// A vertex as the map takes it: position, a depth value (not used by the
// projection) and a normal.
struct SRasterVertex {
  float x, y, z;
  float depth;
  float nx, ny, nz;
};

// The two images and the box of the projected points.
CImageF& RasterColourImage();
CImageF& RasterDepthImage();
void GetRasterBounds(CVec3& minimum, CVec3& maximum);

// (Re)sizes both images to 512 x 512 when they are another size, then
// clears them: colour (0.5, 0.5, -1), depth -1000, an empty box.
void ClearRasterImage();
// The colour image, shaded, as a 24-bit BMP; "iout.BMP" in the current
// folder when no name is given. False when the file cannot be written.
bool SaveRasterImage(const char* fileName);

// The projected vertex: (x, y, z) turned to (z, y, -x), 100 pixels a unit
// about the image centre, depth -(100 z) / 256; the box grows to hold it.
SRasterVertex ProjectRasterVertex(const SRasterVertex& v);
void RasterTriangle(const SRasterVertex& a, const SRasterVertex& b, const SRasterVertex& c);
// (a, b, c) and (a, c, d).
void RasterQuad(const SRasterVertex& a, const SRasterVertex& b, const SRasterVertex& c, const SRasterVertex& d);
