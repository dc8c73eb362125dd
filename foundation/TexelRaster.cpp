/*
 * Finds the grid cells that a textured triangle covers and hands each one to a callback with a
 * position and normal blended from the corners. Texture coordinates are scaled to whole texels and
 * joined into three edges, and the tallest edge is paired in turn with each of the other two. Each
 * pair is walked row by row, and every row inside the grid becomes a span filled from left to
 * right. Nothing is kept between calls.
 */
#include "foundation/TexelRaster.h"

#include <cmath>

namespace {

// Texel coordinates far outside any grid are pulled in so that the integer
// arithmetic cannot overflow; the grid clip below hides the difference.
constexpr float kCoordLimit = 1 << 22;

// Truncation gives 3 for 3.9 and 0 for -0.5.
int32_t TexelCoord(float f) {
  if (f > kCoordLimit) f = kCoordLimit;
  if (f < -kCoordLimit) f = -kCoordLimit;
  return static_cast<int32_t>(f);  // truncates towards zero
}

RasterVertex Lerp(const RasterVertex& a, const RasterVertex& b, float t) {
  RasterVertex r;
  r.u = a.u + (b.u - a.u) * t;
  r.v = a.v + (b.v - a.v) * t;
  r.x = a.x + (b.x - a.x) * t;
  r.y = a.y + (b.y - a.y) * t;
  r.z = a.z + (b.z - a.z) * t;
  // The blended normal is not rescaled, so between unit normals that differ it is shorter than
  // unit length.
  r.nx = a.nx + (b.nx - a.nx) * t;
  r.ny = a.ny + (b.ny - a.ny) * t;
  r.nz = a.nz + (b.nz - a.nz) * t;
  return r;
}

RasterEdge MakeEdge(const RasterVertex& a, int32_t ax, int32_t ay, const RasterVertex& b, int32_t bx, int32_t by) {
  RasterEdge e;
  if (ay < by) {
    e.top = a; e.topX = ax; e.topY = ay;
    e.bottom = b; e.bottomX = bx; e.bottomY = by;
  } else {  // equal y: the second end is the top
    e.top = b; e.topX = bx; e.topY = by;
    e.bottom = a; e.bottomX = ax; e.bottomY = ay;
  }
  return e;
}

// Not negative, because MakeEdge puts the smaller y on top.
int32_t Height(const RasterEdge& e) { return e.bottomY - e.topY; }

void DrawSpan(const RasterSpan& span, int32_t y, int width, STexelCallback* cb) {
  if (span.leftX == span.rightX) return;
  // Taken before clipping, so a clipped span keeps its blend: with leftX -2 and rightX 6, texel 0
  // gets k = 2/8 = 0.25.
  const int32_t w = span.rightX - span.leftX;
  const int32_t x0 = span.leftX < 0 ? 0 : span.leftX;
  const int32_t x1 = span.rightX > width ? width : span.rightX;
  for (int32_t x = x0; x < x1; ++x) {
    const float k = static_cast<float>(x - span.leftX) / static_cast<float>(w);
    const RasterVertex p = Lerp(span.left, span.right, k);
    const int xy[2] = {x, y};
    cb->Visit(cb, xy, CVec3(p.x, p.y, p.z), CVec3(p.nx, p.ny, p.nz));
  }
}

void ScanEdge(const RasterEdge& shortEdge, const RasterEdge& longEdge, int width, int height, STexelCallback* cb) {
  const int32_t hs = Height(shortEdge), hl = Height(longEdge);
  // A flat edge covers no rows, and its height would be a zero divisor below.
  if (hs == 0 || hl == 0) return;
  const float stepS = 1.0f / static_cast<float>(hs);
  const float stepL = 1.0f / static_cast<float>(hl);
  float ts = 0.0f;
  // The short edge may begin part way down the long one: tops at rows 4 and 0 with hl = 10 start
  // tl at 0.4.
  float tl = static_cast<float>(shortEdge.topY - longEdge.topY) / static_cast<float>(hl);
  const int32_t dxS = shortEdge.bottomX - shortEdge.topX, dxL = longEdge.bottomX - longEdge.topX;
  for (int32_t y = shortEdge.topY; y < shortEdge.bottomY && y < height; ++y, ts += stepS, tl += stepL) {
    // Rows above the grid are skipped inside the loop so that ts and tl still advance through
    // them.
    if (y < 0) continue;
    RasterSpan span;
    const int32_t xs = shortEdge.topX + static_cast<int32_t>(ts * static_cast<float>(dxS));
    const int32_t xl = longEdge.topX + static_cast<int32_t>(tl * static_cast<float>(dxL));
    const RasterVertex vs = Lerp(shortEdge.top, shortEdge.bottom, ts);
    const RasterVertex vl = Lerp(longEdge.top, longEdge.bottom, tl);
    if (xs < xl) {
      span.left = vs; span.leftX = xs;
      span.right = vl; span.rightX = xl;
    } else {  // equal x: the second end is the left
      span.left = vl; span.leftX = xl;
      span.right = vs; span.rightX = xs;
    }
    DrawSpan(span, y, width, cb);
  }
}

}  // namespace

void RasterizeTexelTriangle(const RasterVertex& c0, const RasterVertex& c1, const RasterVertex& c2, int width,
                            int height, STexelCallback* callback) {
  const RasterVertex* c[3] = {&c0, &c1, &c2};
  int32_t px[3], py[3];
  for (int i = 0; i < 3; ++i) {
    const float fx = c[i]->u * static_cast<float>(width), fy = c[i]->v * static_cast<float>(height);
    // Has to come before TexelCoord, whose two limit checks let a NaN through to the integer cast.
    if (!std::isfinite(fx) || !std::isfinite(fy)) return;
    px[i] = TexelCoord(fx);
    py[i] = TexelCoord(fy);
  }
  const RasterEdge edges[3] = {MakeEdge(c0, px[0], py[0], c1, px[1], py[1]),
                               MakeEdge(c1, px[1], py[1], c2, px[2], py[2]),
                               MakeEdge(c2, px[2], py[2], c0, px[0], py[0])};
  // The tallest edge spans all rows of the triangle, since its height is the sum of the other two.
  // Heights 3, 5 and 8 give two bands, 3 and 5 rows high, that share the edge of height 8. On a
  // tie the third edge is flat, and either tall edge serves.
  int longest;
  if (Height(edges[2]) > Height(edges[0]) && Height(edges[2]) > Height(edges[1]))
    longest = 2;
  else if (Height(edges[1]) > Height(edges[0]))
    longest = 1;
  else
    longest = 0;
  ScanEdge(edges[(longest + 1) % 3], edges[longest], width, height, callback);
  ScanEdge(edges[(longest + 2) % 3], edges[longest], width, height, callback);
}

void RasterizeTexelFace(const RasterVertex corners[4], bool isTriangle, int width, int height,
                        STexelCallback* callback) {
  RasterizeTexelTriangle(corners[1], corners[2], corners[0], width, height, callback);
  if (!isTriangle) RasterizeTexelTriangle(corners[3], corners[0], corners[2], width, height, callback);
}
