// Scan-line walk of the texels that a mesh face covers in texture space.
// Rows and columns are half-open: a triangle's top row and left column are
// covered, its bottom row and right column are not.
#pragma once
#include <cstdint>

#include "foundation/Vec.h"

struct RasterVertex {
  float u = 0, v = 0;     // texture coordinates
  float x = 0, y = 0, z = 0;  // position
  float nx = 0, ny = 0, nz = 0;  // normal
};

struct RasterEdge {
  RasterVertex top;
  RasterVertex bottom;
  int32_t topX = 0, topY = 0, bottomX = 0, bottomY = 0;
};

struct RasterSpan {
  RasterVertex left;
  RasterVertex right;
  int32_t leftX = 0, rightX = 0;
};

// Called once per covered texel with the interpolated position and normal.
// Derive from it to carry the walker's own data.
struct STexelCallback {
  void (*Visit)(STexelCallback* self, const int xy[2], const CVec3& position, const CVec3& normal) = nullptr;
};

// Texels outside the width x height grid are never visited; a corner with
// non-finite texture coordinates leaves the triangle out.
void RasterizeTexelTriangle(const RasterVertex& c0, const RasterVertex& c1, const RasterVertex& c2, int width,
                            int height, STexelCallback* callback);
// A face's corners in UV-point order: the triangle (1, 2, 0) and, for a quad,
// (3, 0, 2), that is split along the diagonal 0-2.
void RasterizeTexelFace(const RasterVertex corners[4], bool isTriangle, int width, int height,
                        STexelCallback* callback);
