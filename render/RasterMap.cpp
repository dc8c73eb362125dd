/*
 * Draws triangles into a depth-tested image on the CPU. A caller clears the map, projects its
 * vertices, passes the projected ones to the triangle or quad call, then reads or saves the
 * images. Triangles are split until a piece fits one pixel, and that piece is written if it beats
 * the stored depth. Images and bounds live in one shared map, so two exports cannot be drawn at
 * the same time.
 */
#include "render/RasterMap.h"

#include <algorithm>
#include <cmath>

#include "foundation/CImageF.h"
#include "foundation/CImageRGB.h"

namespace {

constexpr float kMaxFloat = 3.4028235e38f;

struct SRasterMap {
  CImageF colour{3};
  CImageF depth{1};
  // The box starts inside out, so the first projected point becomes both its minimum and its
  // maximum. Until then minimum is greater than maximum.
  CVec3 minimum{kMaxFloat, kMaxFloat, kMaxFloat};
  CVec3 maximum{-kMaxFloat, -kMaxFloat, -kMaxFloat};
};

SRasterMap& Map() {
  static SRasterMap map;
  return map;
}

SRasterVertex Midpoint(const SRasterVertex& a, const SRasterVertex& b) {
  return {(a.x + b.x) / 2,         (a.y + b.y) / 2,         (a.z + b.z) / 2,        (a.depth + b.depth) / 2,
          (a.nx + b.nx) / 2,       (a.ny + b.ny) / 2,       (a.nz + b.nz) / 2};
}

// Writes one piece at the pixel of its first corner, with the mean depth and the summed normal.
// The sum needs no division by three because it is normalised.
void WritePixel(const SRasterVertex& a, const SRasterVertex& b, const SRasterVertex& c) {
  SRasterMap& m = Map();
  // Before the first clear the images have no pixels, and drawing does nothing.
  if (!m.colour.pixels || !m.depth.pixels) return;
  // Clamping puts pieces beyond the map onto its border pixels instead of writing out of bounds.
  const int x = std::clamp(static_cast<int>(a.x), 0, m.depth.width - 1);
  const int y = std::clamp(static_cast<int>(a.y), 0, m.depth.height - 1);
  const float d = (a.depth + b.depth + c.depth) / 3;
  CVec3 n(a.nx + b.nx + c.nx, a.ny + b.ny + c.ny, a.nz + b.nz + c.nz);
  n.Normalise();
  float* stored = m.depth.At(x, y);
  // Larger depth wins, and equal depth keeps the earlier piece. The clear value of -1000 loses to
  // ordinary surfaces.
  if (d > *stored) {
    *stored = d;
    float* p = m.colour.At(x, y);
    p[0] = -n.x;
    p[1] = -n.y;
    p[2] = d;
  }
}

void Subdivide(const SRasterVertex& a, const SRasterVertex& b, const SRasterVertex& c, float size) {
  const bool samePixel = static_cast<int>(a.x) == static_cast<int>(b.x) &&
                         static_cast<int>(a.x) == static_cast<int>(c.x) &&
                         static_cast<int>(a.y) == static_cast<int>(b.y) && static_cast<int>(a.y) == static_cast<int>(c.y);
  // The size test ends the recursion even when a tiny piece straddles a pixel edge and samePixel
  // stays false. A size of 512 halves to 0.25 after 11 levels, and the limit of 2048 after 13.
  if (size < 0.5f || samePixel) {
    WritePixel(a, b, c);
    return;
  }
  const SRasterVertex ab = Midpoint(a, b), bc = Midpoint(b, c), ca = Midpoint(c, a);
  const float half = size / 2;
  // Three corner triangles and the middle one cover the parent exactly, each with half its extent.
  Subdivide(a, ab, ca, half);
  Subdivide(ab, b, bc, half);
  Subdivide(ca, bc, c, half);
  Subdivide(ab, bc, ca, half);
}

}  // namespace

CImageF& RasterColourImage() { return Map().colour; }
CImageF& RasterDepthImage() { return Map().depth; }

void GetRasterBounds(CVec3& minimum, CVec3& maximum) {
  minimum = Map().minimum;
  maximum = Map().maximum;
}

void ClearRasterImage() {
  SRasterMap& m = Map();
  if (m.colour.width != kRasterSize || m.colour.height != kRasterSize || !m.colour.pixels)
    m.colour.Resize(kRasterSize, kRasterSize);
  if (m.depth.width != kRasterSize || m.depth.height != kRasterSize || !m.depth.pixels)
    m.depth.Resize(kRasterSize, kRasterSize);
  float* c = m.colour.Data();
  for (int i = 0; i < m.colour.pixelCount; ++i, c += 3) {
    c[0] = 0.5f;
    c[1] = 0.5f;
    c[2] = -1.0f;
  }
  std::fill(m.depth.Data(), m.depth.Data() + m.depth.pixelCount, -1000.0f);
  m.minimum = CVec3(kMaxFloat, kMaxFloat, kMaxFloat);
  m.maximum = CVec3(-kMaxFloat, -kMaxFloat, -kMaxFloat);
}

bool SaveRasterImage(const char* fileName) {
  CImageRGB shaded;
  Map().colour.ShadePreview(shaded);
  return shaded.SaveBmp(fileName ? fileName : "iout.BMP");
}

SRasterVertex ProjectRasterVertex(const SRasterVertex& v) {
  SRasterVertex p = v;
  // For the input (2.56, 1, 0.5) the turned point is (0.5, 1, -2.56), which gives x = 306, y = 356
  // and depth 1.
  const float sx = v.z, sy = v.y, sz = -v.x;
  p.x = kRasterSize / 2 + 100 * sx;
  p.y = kRasterSize / 2 + 100 * sy;
  p.depth = -(100 * sz) / 256;
  // Depth is copied into z so that the box's third axis is in depth units. The normal passes
  // through unturned.
  p.z = p.depth;
  SRasterMap& m = Map();
  m.minimum = CVec3(std::min(m.minimum.x, p.x), std::min(m.minimum.y, p.y), std::min(m.minimum.z, p.z));
  m.maximum = CVec3(std::max(m.maximum.x, p.x), std::max(m.maximum.y, p.y), std::max(m.maximum.z, p.z));
  return p;
}

void RasterTriangle(const SRasterVertex& a, const SRasterVertex& b, const SRasterVertex& c) {
  const float w = std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x});
  const float h = std::max({a.y, b.y, c.y}) - std::min({a.y, b.y, c.y});
  const float size = std::max(w, h);
  // Far larger than the map (or not a number): nothing of it would be seen
  // that a subdivision could afford to find.
  if (!(size <= 4.0f * kRasterSize)) return;
  Subdivide(a, b, c, size);
}

void RasterQuad(const SRasterVertex& a, const SRasterVertex& b, const SRasterVertex& c, const SRasterVertex& d) {
  RasterTriangle(a, b, c);
  RasterTriangle(a, c, d);
}
