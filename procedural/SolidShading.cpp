// Offset lists over a solid's neighbourhood, the directional shading and
// contour colouring of surface entries, the bit-run images and the splat
// rendering of entries into depth, normal and colour images.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/CImageF.h"
#include "foundation/CImageRGB.h"
#include "foundation/VecMath.h"
#include "procedural/CSolid.h"

// ---- offset lists ----

void NeighbourOffsetList::Init(int r) {
  radius = std::max(r, 0);
  const size_t side = 2 * (size_t)radius + 1;
  offsets.clear();
  offsets.reserve(side * side * side);
  divisor = 1;
  mode = 0;
}

void NeighbourOffsetList::Add(int dx, int dy, int dz) {
  offsets.push_back({dx, dy, dz});
  divisor = (float)offsets.size();
}

// Takes the offsets whose absolute parts add up to r: 6 for r = 1, 18 for r = 2, and the centre
// alone for r = 0.
void OctahedralShellOffsets(NeighbourOffsetList& list, int r) {
  list.Init(r);
  list.mode = 1;
  for (int dz = -r; dz <= r; ++dz)
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx)
        if (std::abs(dx) + std::abs(dy) + std::abs(dz) == r) list.Add(dx, dy, dz);
}

void SphereShellOffsets(NeighbourOffsetList& list, int r) {
  list.Init(r);
  list.mode = 1;
  const int inner = 3 * (r - 1) * (r - 1), outer = 3 * r * r;
  for (int dz = -r; dz <= r; ++dz)
    for (int dy = -r; dy <= r; ++dy)
      for (int dx = -r; dx <= r; ++dx) {
        const int d2 = dx * dx + dy * dy + dz * dz;
        if (d2 >= inner && d2 <= outer) list.Add(dx, dy, dz);
      }
}

void CubeShellOffsets(NeighbourOffsetList& list, int r) {
  list.Init(r);
  list.mode = 2;
  // Strides of 8 thin the shell out: r = 8 leaves -8, 0 and 8 on each axis, 26 offsets in all. The
  // positive faces are reached only if 2r is a multiple of 8.
  for (int dz = -r; dz <= r; dz += 8)
    for (int dy = -r; dy <= r; dy += 8)
      for (int dx = -r; dx <= r; dx += 8)
        if (std::abs(dx) == r || std::abs(dy) == r || std::abs(dz) == r) list.Add(dx, dy, dz);
}

void CircleOffsets(NeighbourOffsetList& list, int r) {
  list.Init(r);
  list.mode = 2;
  const int count = r * r + 1;
  for (int i = 0; i < count; ++i) {
    const double a = 2 * M_PI * i / count;
    list.Add(0, (int)(12 * std::cos(a)), (int)(12 * std::sin(a)));
  }
}

float CSolid::NeighbourFraction(int x, int y, int z, const NeighbourOffsetList& list) const {
  int set = 0;
  for (const auto& o : list.offsets) set += IsSet(x + o[0], y + o[1], z + o[2]) ? 1 : 0;
  return list.divisor != 0 ? set / list.divisor : 0.f;
}

// ---- shading of entries ----

int CSolid::MarchUntilSet(const CVec3& start, const CVec3& step, int steps) const {
  for (int k = 0; k < steps; ++k)
    if (IsSetAt(start + step * (float)k)) return k;
  return -1;
}

void CSolid::ShadeDirectional() {
  std::vector<CVec3> directions;
  for (int dz = -1; dz <= 1; ++dz)
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (dx || dy || dz) directions.emplace_back((float)dx, (float)dy, (float)dz);
  std::vector<CVec3> units(directions);
  for (CVec3& u : units) u.Normalise();
  const int kSteps = 16;
  int x, y, z;
  for (auto& [key, entry] : entries) {
    DecodeKey(key, x, y, z);
    const CVec3& n = entry.normal;
    const CVec3 cell((float)x, (float)y, (float)z);
    // Starting two cells out along the normal helps the march clear the surface the entry sits on.
    const CVec3 s0 = cell + n * 2.f;
    // Truncated to the cell the march starts in.
    const CVec3 start((float)(int)s0.x, (float)(int)s0.y, (float)(int)s0.z);
    double weighted = 0, total = 0;
    for (size_t qi = 0; qi < directions.size(); ++qi) {
      const float m = Dot(units[qi], n);
      // Only directions on the outer side of the surface count. A zero normal leaves total at 0
      // and the colour unchanged.
      if (m <= 0) continue;
      const CVec3& q = directions[qi];
      for (size_t si = 0; si < directions.size(); ++si) {
        // Among these 26 directions only the exact opposite falls below -0.95; the next closest
        // reach about -0.82.
        if (Dot(units[si], units[qi]) <= -0.95f) continue;
        const CVec3& s = directions[si];
        // Height matters: with q.z and s.z both 1 the factor is 9 / 9, with both -1 it is 1 / 9,
        // so openness towards +z weighs up to nine times as much.
        const double w = (3 * q.z + s.z + 5) * m / 9;
        const int k = MarchUntilSet(start, q * 3.f + s, kSteps);
        // A ray that meets nothing counts 1, one stopped at step 4 counts 4 / 16 = 0.25.
        const double open = k < 0 ? 1.0 : (double)k / kSteps;
        weighted += w * open;
        total += w;
      }
    }
    const float f = total > 0 ? (float)(weighted / total) : 1.f;
    // With f, the open share, at 0.5, red keeps 0.525 of its value, green 0.55 and blue 0.575, so
    // shade turns bluish. The colours are multiplied in place, so a second call darkens them
    // again.
    entry.colour.x *= (1 - f) * 0.05f + f;
    entry.colour.y *= (1 - f) * 0.1f + f;
    entry.colour.z *= (1 - f) * 0.15f + f;
  }
}

void CSolid::ColourContours() {
  if (!bits || Y <= 0) return;
  // Four-neighbours first so that a walk follows the outline rather than
  // cutting its corners.
  static const int kSteps[8][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
  const int middle = Y / 2;
  std::vector<uint8_t> visited((size_t)X * Y);
  std::vector<int32_t> walk;
  for (int z = 0; z < Z; ++z) {
    // The walk starts at the first set cell of the middle row; a slice with none there is skipped.
    int x0 = -1;
    for (int x = 0; x < X && x0 < 0; ++x)
      if (IsSet(x, middle, z)) x0 = x;
    if (x0 < 0) continue;
    std::fill(visited.begin(), visited.end(), 0);
    walk.clear();
    int x = x0, y = middle;
    visited[(size_t)y * X + x] = 1;
    walk.push_back(Key(x, y, z));
    for (;;) {
      bool moved = false;
      // The first free neighbour in the order of kSteps is taken and there is no stepping back, so
      // cells off this single path keep their colour.
      for (const auto& s : kSteps) {
        const int nx = x + s[0], ny = y + s[1];
        if (!Inside(nx, ny, z) || visited[(size_t)ny * X + nx] || !HasEntry(nx, ny, z)) continue;
        x = nx, y = ny;
        visited[(size_t)y * X + x] = 1;
        walk.push_back(Key(x, y, z));
        moved = true;
        break;
      }
      if (!moved) break;
    }
    // The start is pushed unconditionally, so walk is not empty and the subtraction cannot wrap.
    const size_t last = walk.size() - 1;
    for (size_t i = 0; i < walk.size(); ++i) {
      auto it = entries.find(walk[i]);
      if (it == entries.end()) continue;
      // Red fades to green along the walk: five cells get t = 0, 0.25, 0.5, 0.75 and 1, while a
      // single cell stays red.
      const float t = last ? (float)i / (float)last : 0.f;
      it->second.colour = CVec3(1 - t, t, 0);
    }
  }
}

// ---- bit runs ----

int FirstSetBit(const uint8_t* run, int bitCount) {
  for (int i = 0; i < bitCount; ++i)
    if ((run[i >> 3] >> (i & 7)) & 1) return i;
  return -1;
}

namespace {
// Sizes `out` and hands `put` each pixel's first set bit of its run (the
// run's length when none is set) and that length.
template <class Image, class Put>
void ForEachRunStart(const uint8_t* runs, int runBytes, int width, int height, Image& out, Put put) {
  out.Resize(width, height);
  const int length = runBytes * 8;
  if (!out.pixels || length <= 0) return;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int i = FirstSetBit(runs + ((size_t)y * width + x) * runBytes, length);
      put(x, y, i < 0 ? length : i, length);
    }
}
}  // namespace

void RunDepthImage(const uint8_t* runs, int runBytes, int width, int height, CImageRGB& out) {
  ForEachRunStart(runs, runBytes, width, height, out, [&](int x, int y, int start, int length) {
    BYTE* p = out.PixelAt(x, y);
    // Without a set bit start equals length and the value would be 256, hence the cap. In a run of
    // 32 bits a start of 8 gives 64.
    p[0] = p[1] = p[2] = (BYTE)std::min(255, start * 256 / length);
  });
}

// Stores how many bits remain from the first set one to the run's end: 24 for a run of 32 first
// set at bit 8, and 0 when none is set.
void RunGapImage(const uint8_t* runs, int runBytes, int width, int height, CImageF& out) {
  ForEachRunStart(runs, runBytes, width, height, out,
                  [&](int x, int y, int start, int length) { out.At(x, y)[0] = (float)(length - start); });
}

// ---- splats ----

void RenderEntrySplats(const CSolid& solid, const D3DXMATRIX& transform, CImageF& depth, CImageF& normals,
                       CImageRGB& colours) {
  const int kSize = 256;
  depth.Resize(kSize, kSize);
  normals.Resize(kSize, kSize);
  colours.Resize(kSize, kSize);
  if (!depth.pixels || !normals.pixels || !colours.pixels) return;
  // The buffers are filled by plain index, so depth must come with one channel and normals with
  // three.
  for (int i = 0; i < kSize * kSize; ++i) {
    depth.Data()[i] = 1e32f;
    float* n = normals.Data() + (size_t)i * 3;
    n[0] = 0, n[1] = 0, n[2] = -1;
    BYTE* c = colours.pixels + (size_t)i * 3;
    c[0] = c[1] = c[2] = 64;
  }
  const auto& m = transform.m;
  // How many pixels one cell covers at w = 1.
  const float cellScale = std::sqrt(m[0][0] * m[0][0] + m[0][1] * m[0][1] + m[0][2] * m[0][2]);
  for (const auto& [key, entry] : solid.entries) {
    const CVec3& p = entry.point;
    const float w = p.x * m[0][3] + p.y * m[1][3] + p.z * m[2][3] + m[3][3];
    // Refuses points at or behind the viewer's plane, and NaN, before the divisions by w.
    if (!(w > 1e-9f)) continue;
    const CVec3 q = Vec3Transform(p, transform);
    CVec3 n(entry.normal.x * m[0][0] + entry.normal.y * m[1][0] + entry.normal.z * m[2][0],
            entry.normal.x * m[0][1] + entry.normal.y * m[1][1] + entry.normal.z * m[2][1],
            entry.normal.x * m[0][2] + entry.normal.y * m[1][2] + entry.normal.z * m[2][2]);
    n.Normalise();
    // Entries facing well away are dropped, so splat normals keep z at -0.25 or more while the
    // untouched background has -1.
    if (n.z < -0.25f) continue;
    // No viewport step follows, so the transform itself has to deliver pixel coordinates from 0 to
    // 256.
    const float sx = q.x / w, sy = q.y / w, sz = q.z / w;
    const float scale = cellScale / w;
    // The splat grows with the cell so that neighbours close up: a scale up to 1 gives one pixel,
    // up to 2 gives 3 x 3, and above that 5 x 5.
    const int r = scale > 2 ? 2 : scale > 1 ? 1 : 0;
    const int px = (int)std::floor(sx), py = (int)std::floor(sy);
    const BYTE rgb[3] = {(BYTE)std::clamp((int)(entry.colour.x * 255), 0, 255),
                         (BYTE)std::clamp((int)(entry.colour.y * 255), 0, 255),
                         (BYTE)std::clamp((int)(entry.colour.z * 255), 0, 255)};
    for (int y = py - r; y <= py + r; ++y)
      for (int x = px - r; x <= px + r; ++x) {
        if (x < 0 || y < 0 || x >= kSize || y >= kSize) continue;
        float& d = depth.At(x, y)[0];
        if (sz >= d) continue;
        d = sz;
        float* o = normals.At(x, y);
        o[0] = n.x, o[1] = n.y, o[2] = n.z;
        std::memcpy(colours.PixelAt(x, y), rgb, 3);
      }
  }
  // One-pixel pits left between splats take the nearer neighbour.
  auto copyPixel = [&](int tx, int ty, int sx, int sy) {
    depth.At(tx, ty)[0] = depth.At(sx, sy)[0];
    std::memcpy(normals.At(tx, ty), normals.At(sx, sy), 3 * sizeof(float));
    std::memcpy(colours.PixelAt(tx, ty), colours.PixelAt(sx, sy), 3);
  };
  for (int pass = 0; pass < 2; ++pass)
    for (int y = 1; y < kSize - 1; ++y)
      for (int x = 1; x < kSize - 1; ++x) {
        const float d = depth.At(x, y)[0];
        const float l = depth.At(x - 1, y)[0], rr = depth.At(x + 1, y)[0];
        const float u = depth.At(x, y - 1)[0], b = depth.At(x, y + 1)[0];
        // A pixel must lie more than 2 behind both neighbours of a pair. A background pixel with a
        // splat on one side only fails this, so outlines do not grow into empty space.
        if (d > l + 2 && d > rr + 2)
          copyPixel(x, y, l <= rr ? x - 1 : x + 1, y);
        else if (d > u + 2 && d > b + 2)
          copyPixel(x, y, x, u <= b ? y - 1 : y + 1);
      }
}
