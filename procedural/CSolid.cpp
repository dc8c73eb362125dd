/*
 * Stores a voxel solid as one bit a cell, plus a map of entries (point, normal, colour) for
 * surface cells. ApplyPrimitive updates both together, while triangles are rasterised into wall
 * cells that FillInterior then closes into a full body. Set and Clear touch the bits alone, so
 * code that edits bits directly must bring the entries into line, as ErodeWithNoise does through
 * RebuildEntries and EstimateNormals. The surface colour, corner averaging switch, current box and
 * value images are globals shared by all solids.
 */
#include "procedural/CSolid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <climits>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/CImageF.h"
#include "foundation/GradientNoise.h"
#include "foundation/VecMath.h"

namespace {

// StoreEntry stamps this colour on every entry it writes. CPrimBar::SurfacePoint changes it as a
// side effect, so the colour in force depends on the last call.
CVec3 g_surfaceColour(1, 1, 1);
bool g_cornerAveraging = true;
// Read by the sphere and box functions and by CPrimBox, so SetCurrentBox must run before any of
// them is evaluated.
CVec3 g_boxCentre(0, 0, 0);
float g_boxSize = 0;

CVec3 Normalised(CVec3 v) {
  v.Normalise();
  return v;
}

}  // namespace

CVec3& CurrentSurfaceColour() { return g_surfaceColour; }
bool CornerAveraging() { return g_cornerAveraging; }
void SetCornerAveraging(bool on) { g_cornerAveraging = on; }

// ---- grid ----

CSolid::~CSolid() { FreeData(); }

// The dimensions are left as they were; null bits are the sign that there is no grid.
void CSolid::FreeData() {
  delete[] bits;
  bits = nullptr;
  entries.clear();
}

void CSolid::Resize(int x, int y, int z) {
  FreeData();
  x = std::max(x, 0), y = std::max(y, 0), z = std::max(z, 0);
  // Cell keys are 32-bit: at most INT32_MAX cells, checked without overflow.
  const int64_t row = (int64_t(x) + 7) >> 3;
  // The limit is in bytes, and eight cells a byte keep X * Y * Z within INT32_MAX. Dividing the
  // limit avoids forming a product that could overflow.
  const int64_t limit = INT32_MAX / 8;
  if ((y != 0 && row > limit / y) || (z != 0 && row * y > limit / z)) {
    X = Y = Z = rowStride = sliceStride = byteCount = 0;
    return;  // no bits: the callers report it
  }
  Z = z;
  rowStride = (x + 7) >> 3;
  // X is rounded up to whole bytes: a request for 100 gives rowStride 13 and X = 104. Code that
  // expands or clears rows bytewise relies on this.
  X = (x + 7) & ~7;
  Y = y;
  sliceStride = y * rowStride;
  byteCount = sliceStride * z;
  // At least one byte is requested, so an empty grid still has non-null bits. A failed allocation
  // leaves bits null with the dimensions set, so callers must test bits and not the size.
  bits = new (std::nothrow) uint8_t[std::max(byteCount, 1)];
  if (bits) std::memset(bits, 0, std::max(byteCount, 1));
}

void CSolid::Set(int x, int y, int z) {
  if (!Inside(x, y, z)) return;
  // The lowest bit is the lowest x: x = 13 is bit 5 of byte 1 in its row.
  bits[(size_t)z * sliceStride + (size_t)y * rowStride + (x >> 3)] |= uint8_t(1u << (x & 7));
}

void CSolid::Clear(int x, int y, int z) {
  if (!Inside(x, y, z)) return;
  bits[(size_t)z * sliceStride + (size_t)y * rowStride + (x >> 3)] &= uint8_t(~(1u << (x & 7)));
}

int CSolid::NeighbourCode(int x, int y, int z) const {
  if (!Inside(x, y, z)) return 0;
  const int self = IsSet(x, y, z) ? 1 : 0;
  // Cells on the grid's border report just their own bit, as if all neighbours were empty, so they
  // can never have the fully enclosed code 127.
  if (x == 0 || y == 0 || z == 0 || x == X - 1 || y == Y - 1 || z == Z - 1) return self;
  return self | (IsSet(x + 1, y, z) << 1) | (IsSet(x - 1, y, z) << 2) | (IsSet(x, y + 1, z) << 3) |
         (IsSet(x, y - 1, z) << 4) | (IsSet(x, y, z + 1) << 5) | (IsSet(x, y, z - 1) << 6);
}

// Keys run along x first, then y, then z. In a 128 cube, key 49409 gives x = 1, y = 2, z = 3. The
// lower limit of 1 prevents a division by zero on an empty grid.
void CSolid::DecodeKey(int32_t key, int& x, int& y, int& z) const {
  const uint32_t k = static_cast<uint32_t>(key);
  const uint32_t ux = static_cast<uint32_t>(std::max(X, 1)), uy = static_cast<uint32_t>(std::max(Y, 1));
  x = static_cast<int>(k % ux);
  y = static_cast<int>((k / ux) % uy);
  z = static_cast<int>(k / (ux * uy));
}

// The pointer refers into the map, so it must not be kept once the entry is removed or the grid is
// resized.
SolidEntry* CSolid::FindEntry(int x, int y, int z) {
  if (!Inside(x, y, z)) return nullptr;
  auto it = entries.find(Key(x, y, z));
  return it == entries.end() ? nullptr : &it->second;
}

void CSolid::StoreEntry(int x, int y, int z, const CVec3& point, const CVec3& normal) {
  if (!Inside(x, y, z)) return;
  // An entry already stored for the cell is replaced, including its colour.
  entries[Key(x, y, z)] = SolidEntry{point, normal, g_surfaceColour};
}

void CSolid::RemoveEntry(int x, int y, int z) {
  if (Inside(x, y, z)) entries.erase(Key(x, y, z));
}

SolidEntry CSolid::GetEntryOrDefault(int x, int y, int z) const {
  if (Inside(x, y, z)) {
    auto it = entries.find(Key(x, y, z));
    if (it != entries.end()) return it->second;
  }
  return SolidEntry{CVec3((float)x, (float)y, (float)z), CVec3(0, 0, 1), g_surfaceColour};
}

// The other solid must be a different object, since Resize frees this one's data first. If the
// allocation fails the entries are copied all the same, so the caller has to check bits.
void CSolid::CopyFrom(const CSolid& other) {
  Resize(other.X, other.Y, other.Z);
  if (bits && other.bits) std::memcpy(bits, other.bits, byteCount);
  entries = other.entries;
}

void InitDefaultSolidGrid(CSolid& solid) { solid.Resize(128, 128, 128); }

// ---- primitives ----

void SetCurrentBox(const CVec3& centre, float size) {
  g_boxCentre = centre;
  g_boxSize = size;
}

// The box size serves as the radius here; the result is negative inside.
float SphereDistance(const CVec3& p) { return (p - g_boxCentre).Length() - g_boxSize; }

// The largest axis offset decides, so g_boxSize is half the box's edge.
float BoxDistance(const CVec3& p) {
  const CVec3 d = p - g_boxCentre;
  return std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}) - g_boxSize;
}

CPrimBar::CPrimBar(const CVec3& a, const CVec3& b, float r, bool caps)
    : A(a), B(b), radius(r), roundCaps(caps ? 1 : 0) {
  hasBounds = true;
  // The margin keeps the bar's changes away from the edge of the clipped range, where
  // ApplyPrimitive does not recheck the neighbouring cells.
  const float m = radius + 2;
  boundsMin = CVec3(std::min(a.x, b.x) - m, std::min(a.y, b.y) - m, std::min(a.z, b.z) - m);
  boundsMax = CVec3(std::max(a.x, b.x) + m, std::max(a.y, b.y) + m, std::max(a.z, b.z) + m);
  direction = Normalised(b - a);
  length = (b - a).Length();
  halfLength = length / 2;
  // The slope of a line from the bar's middle to the rim of an end, by which SurfacePoint divides
  // side from cap beyond the ends.
  ratio = halfLength > 0 ? radius / halfLength : 0;
}

bool CPrimBar::Inside(const CVec3& p) {
  const CVec3 d = p - A;
  // Position along the axis, measured from A. For a bar from (0,0,0) to (10,0,0) with radius 2,
  // the point (11,1,0) has t = 11 and lies 1.41 from B: inside with round caps, outside with flat
  // ones.
  const float t = Dot(d, direction);
  float distance;
  if (t > length) {
    if (!roundCaps) return false;
    distance = (p - B).Length();
  } else if (t >= 0) {
    distance = (d - direction * t).Length();
  } else {
    if (!roundCaps) return false;
    distance = d.Length();
  }
  return radius >= distance;
}

void CPrimBar::SurfacePoint(const CVec3& p, CVec3& point, CVec3& normal) {
  const CVec3 d = p - A;
  const float t = Dot(d, direction);
  const CVec3 r = d - direction * t;
  const float s = t - halfLength;
  g_surfaceColour = CVec3(0, 0, 1);
  // Between the ends the second test always picks the side, so the slope matters just beyond them.
  // With half length 5 and radius 2 the ratio is 0.4: at s = 6 a point more than 2.4 from the axis
  // belongs to the side, a nearer one to the cap.
  if (ratio * std::fabs(s) < r.Length() || std::fabs(s) < halfLength) {
    normal = r;
    normal.Normalise();
    const float w = length > 0 ? t / length : 0;
    point = A * (1 - w) + B * w + normal * radius;
    g_surfaceColour = s > 0 ? CVec3(0, 1, 1) : CVec3(1, 0, 0);
  } else if (s <= 0) {
    if (roundCaps) {
      normal = Normalised(d);
      point = A + normal * radius;
      g_surfaceColour = CVec3(0, 0, 1);
    } else {
      normal = -direction;
      // A flat cap keeps the offset from the axis and moves the point along the axis into the end
      // plane.
      point = A + r;
      g_surfaceColour = CVec3(0, 1, 0);
    }
  } else {
    if (roundCaps) {
      normal = Normalised(p - B);
      point = B + normal * radius;
      g_surfaceColour = CVec3(1, 1, 0);
    } else {
      normal = direction;
      point = B + r;
      g_surfaceColour = CVec3(1, 0, 1);
    }
  }
}

bool CPrimBox::Inside(const CVec3& p) {
  const CVec3 d = p - g_boxCentre;
  return std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}) <= g_boxSize;
}

void CPrimBox::SurfacePoint(const CVec3& p, CVec3& point, CVec3& normal) {
  const CVec3 d = p - g_boxCentre;
  const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
  point = p;
  normal = CVec3(0, 0, 0);
  // The axis with the largest offset chooses the face, and only that coordinate moves. With centre
  // 0 and size 4, (3, 1, -2) goes to (4, 1, -2) with normal +x. Ties prefer x, then z, then y.
  if (ax >= ay && ax >= az) {
    const float sign = d.x >= 0 ? 1.f : -1.f;
    normal.x = sign;
    point.x = g_boxCentre.x + sign * g_boxSize;
  } else if (az >= ay) {
    const float sign = d.z >= 0 ? 1.f : -1.f;
    normal.z = sign;
    point.z = g_boxCentre.z + sign * g_boxSize;
  } else {
    const float sign = d.y >= 0 ? 1.f : -1.f;
    normal.y = sign;
    point.y = g_boxCentre.y + sign * g_boxSize;
  }
}

void CPrimV::SurfacePoint(const CVec3& p, CVec3& point, CVec3& normal) {
  const float f0 = Value(p);
  // Forward differences over 1.5 units approximate the gradient, which points towards growing
  // values, that is, outward for a function that is negative inside.
  CVec3 g(Value(p + CVec3(1.5f, 0, 0)) - f0, Value(p + CVec3(0, 1.5f, 0)) - f0, Value(p + CVec3(0, 0, 1.5f)) - f0);
  const float length = g.Length();
  // A flat spot has no usable direction; the point then stays where it is and takes its direction
  // from the origin.
  if (length < 1e-6f) {
    normal = Normalised(p);
    point = p;
  } else {
    normal = g / length;
    // For a distance-like function -f0 is the way to the surface: -0.6 moves the point by 0.6,
    // while -5 is held to 1.414 so that it stays near its cell.
    point = p + normal * std::min(1.414f, -f0);
  }
}

bool CPrimSolid::Inside(const CVec3& p) { return other->IsSetAt((p - offset) * scale); }

void CPrimSolid::SurfacePoint(const CVec3& p, CVec3& point, CVec3& normal) {
  // The mapped position can fall on a cell without an entry right beside the surface, so its six
  // neighbours are tried after it.
  static const int kProbe[7][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
  const CVec3 q = (p - offset) * scale;
  for (const auto& o : kProbe) {
    const CVec3 c = q + CVec3((float)o[0], (float)o[1], (float)o[2]);
    if (SolidEntry* e = other->FindEntry((int)c.x, (int)c.y, (int)c.z)) {
      // Undoes the mapping from target to source coordinates, in reverse order.
      point = e->point / scale + offset;
      normal = e->normal;
      return;
    }
  }
  point = p;
  normal = CVec3(0, 1, 0);
}

bool ApplySphere(CSolid& solid, const CVec3& centre, float radius, SolidOp op) {
  // The distance function reads the globals, so they must be set before ApplyPrimitive evaluates
  // it.
  SetCurrentBox(centre, radius);
  CPrimFn sphere(SphereDistance);
  sphere.hasBounds = true;
  sphere.boundsMin = centre - CVec3(radius + 2, radius + 2, radius + 2);
  sphere.boundsMax = centre + CVec3(radius + 2, radius + 2, radius + 2);
  solid.ApplyPrimitive(sphere, op);
  return true;
}

bool ApplyBox(CSolid& solid, const CVec3& centre, float halfSize, SolidOp op) {
  SetCurrentBox(centre, halfSize);
  CPrimBox box;
  box.hasBounds = true;
  box.boundsMin = centre - CVec3(halfSize + 2, halfSize + 2, halfSize + 2);
  box.boundsMax = centre + CVec3(halfSize + 2, halfSize + 2, halfSize + 2);
  solid.ApplyPrimitive(box, op);
  return true;
}

// ---- passes ----

void CSolid::ApplyPrimitive(CPrim& primitive, SolidOp op) {
  if (!bits) return;
  int x0 = 0, y0 = 0, z0 = 0, x1 = X, y1 = Y, z1 = Z;
  if (primitive.hasBounds) {
    // Limits are only tightened, so the range stays within the grid. Clamping to 2e9 keeps the
    // conversion to int defined, and a NaN bound compares false and changes nothing.
    auto clipLow = [](int& limit, float b) {
      if (b > (float)limit) limit = (int)std::min(b, 2e9f);
    };
    auto clipHigh = [](int& limit, float b) {
      if (b < (float)limit) limit = (int)std::max(b, -2e9f);
    };
    clipLow(x0, primitive.boundsMin.x), clipLow(y0, primitive.boundsMin.y), clipLow(z0, primitive.boundsMin.z);
    clipHigh(x1, primitive.boundsMax.x), clipHigh(y1, primitive.boundsMax.y), clipHigh(z1, primitive.boundsMax.z);
  }
  if (x0 >= x1 || y0 >= y1 || z0 >= z1) return;

  // Three slice windows over [x0 - 1, x1] x [y0 - 1, y1], one byte a cell:
  // the occupancy of z - 1, z and z - 2 before this pass changed them.
  const int w = x1 - x0 + 2, h = y1 - y0 + 2;
  std::vector<uint8_t> window[3];
  for (auto& s : window) s.assign((size_t)w * h, 0);
  auto load = [&](std::vector<uint8_t>& s, int z) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s[(size_t)y * w + x] = IsSet(x0 - 1 + x, y0 - 1 + y, z) ? 1 : 0;
  };
  // Windows begin one cell before the range, hence the + 1; x from x0 - 1 to x1 is valid.
  auto at = [&](const std::vector<uint8_t>& s, int x, int y) -> int {
    return s[(size_t)(y - y0 + 1) * w + (x - x0 + 1)];
  };
  load(window[2], z0 - 2);
  load(window[0], z0 - 1);
  int i = 0;
  // Surface codes are settled one slice behind the edits, because a cell's code also depends on
  // the slice above. The extra round at z1 edits nothing and finishes slice z1 - 1; the first
  // round rechecks the slice under the range.
  for (int z = z0; z <= z1; ++z) {
    // Must precede the edits below, or the old occupancy of this slice would be lost.
    load(window[(i + 1) % 3], z);
    if (z < z1) {
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          const CVec3 p((float)x, (float)y, (float)z);
          if (op == kSolidUnion) {
            if (primitive.Inside(p)) Set(x, y, z);
          } else if (IsSet(x, y, z)) {
            const bool inside = primitive.Inside(p);
            // Subtraction clears what lies inside the primitive; the remaining operation clears
            // what lies outside and so keeps the intersection.
            if ((op == kSolidSubtract) == inside) Clear(x, y, z);
          }
        }
    }
    const auto& self = window[i];
    const auto& above = window[(i + 1) % 3];
    const auto& below = window[(i + 2) % 3];
    const int cz = z - 1;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const int oldCode = at(self, x, y) | at(self, x + 1, y) << 1 | at(self, x - 1, y) << 2 |
                            at(self, x, y + 1) << 3 | at(self, x, y - 1) << 4 | at(above, x, y) << 5 |
                            at(below, x, y) << 6;
        // Only a change of status touches the map. A cell that stays on the surface keeps its
        // earlier point, normal and colour.
        const bool wasSurface = IsSurfaceCode(oldCode);
        const bool isSurface = IsSurfaceCode(NeighbourCode(x, y, cz));
        if (wasSurface && !isSurface) {
          RemoveEntry(x, y, cz);
        } else if (isSurface && !wasSurface) {
          CVec3 point, normal;
          primitive.SurfacePoint(CVec3((float)x, (float)y, (float)cz), point, normal);
          // The wall of a cut faces into the removed shape, opposite to the primitive's own
          // outward normal.
          if (op == kSolidSubtract) normal = -normal;
          StoreEntry(x, y, cz, point, normal);
        }
      }
    // The slice above becomes the current one and the current one the slice below; the oldest
    // window is loaded over next.
    i = (i + 1) % 3;
  }
}

void CSolid::RasteriseTriangle(const CVec3& a, const CVec3& b, const CVec3& c) {
  // MarkTriangleCell reads this plane for every cell of the triangle, so it has to be set before
  // the subdivision.
  m_planeNormal = Cross(b - a, c - a);
  m_planeNormal.Normalise();
  m_planePoint = a;
  const float extent = std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x}) + std::max({a.y, b.y, c.y}) -
                       std::min({a.y, b.y, c.y}) + std::max({a.z, b.z, c.z}) - std::min({a.z, b.z, c.z});
  // An infinite coordinate makes the extent infinite or NaN; halving such an edge would not bring
  // it down to cell size.
  if (!std::isfinite(extent)) return;
  SubdivideTriangle(a, b, c);
}

// Halving the longest edge until a piece is below half a cell or within one
// cell: the pieces stay about as wide as the triangle, so the work follows its
// area in cells (and its length), not the square of its longest edge. A piece
// within two cells a side whose cells are all set already can mark nothing
// more and is not split further; that spares most of the work along a
// surface that earlier pieces have covered.
void CSolid::SubdivideTriangle(const CVec3& a, const CVec3& b, const CVec3& c) {
  struct Piece {
    CVec3 a, b, c;
  };
  // Kept between calls to avoid allocating for each triangle. The live pieces are the first top
  // elements; the vector's size is just its capacity for them.
  thread_local std::vector<Piece> stack(64);
  size_t top = 0;
  stack[top++] = Piece{a, b, c};
  while (top > 0) {
    // The counter runs on across triangles, so the check comes every 65536 pieces even when each
    // triangle is small. Cells marked before an abort stay marked.
    if ((++m_subdivisionSteps & 0xFFFF) == 0 && m_abortCheck && m_abortCheck()) {
      m_subdivisionAborted = true;
      return;
    }
    const Piece p = stack[--top];
    const CVec3 lo(std::min({p.a.x, p.b.x, p.c.x}), std::min({p.a.y, p.b.y, p.c.y}), std::min({p.a.z, p.b.z, p.c.z}));
    const CVec3 hi(std::max({p.a.x, p.b.x, p.c.x}), std::max({p.a.y, p.b.y, p.c.y}), std::max({p.a.z, p.b.z, p.c.z}));
    const float s = std::max({hi.x - lo.x, hi.y - lo.y, hi.z - lo.z});
    const int ax = (int)p.a.x, ay = (int)p.a.y, az = (int)p.a.z;
    // The longest edge, as (from, to, opposite).
    const float ab = Dot(p.b - p.a, p.b - p.a), bc = Dot(p.c - p.b, p.c - p.b), ca = Dot(p.a - p.c, p.a - p.c);
    // The corners are rotated, not swapped, so the pieces keep the triangle's winding.
    const Piece e = ab >= bc && ab >= ca ? Piece{p.a, p.b, p.c} : bc >= ca ? Piece{p.b, p.c, p.a} : Piece{p.c, p.a, p.b};
    const CVec3 m = (e.a + e.b) * 0.5f;
    const bool leaf = s < 0.5f || (ax == (int)p.b.x && ay == (int)p.b.y && az == (int)p.b.z && ax == (int)p.c.x &&
                                   ay == (int)p.c.y && az == (int)p.c.z);
    // A midpoint that rounds onto an end cannot split any further.
    if (leaf || m == e.a || m == e.b) {
      // The first piece to reach a cell defines its entry; later ones leave it alone. The cell is
      // that of the piece's first corner, while the centroid only helps to place the point.
      if (!IsSet(ax, ay, az)) MarkTriangleCell(ax, ay, az, (p.a + p.b + p.c) / 3.f);
      continue;
    }
    // Every piece below marks a cell of this piece's box, if one not yet set.
    if (s < 2.0f && AllSetIn((int)lo.x, (int)lo.y, (int)lo.z, (int)hi.x, (int)hi.y, (int)hi.z)) continue;
    if (top + 2 > stack.size()) stack.resize(stack.size() * 2);
    stack[top++] = Piece{e.a, m, e.c};
    stack[top++] = Piece{m, e.b, e.c};
  }
}

// Both ends of each range are included.
bool CSolid::AllSetIn(int x0, int y0, int z0, int x1, int y1, int z1) const {
  for (int z = z0; z <= z1; ++z)
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (!IsSet(x, y, z)) return false;
  return true;
}

void CSolid::MarkTriangleCell(int x, int y, int z, const CVec3& centroid) {
  if (!Inside(x, y, z)) return;
  Set(x, y, z);
  const CVec3 k(x + 0.5f, y + 0.5f, z + 0.5f);
  CVec3 point = k;
  if (g_cornerAveraging) {
    const CVec3& n = m_planeNormal;
    // Drops the cell centre onto the triangle's plane. For the plane z = 2.2 and cell (4, 5, 2),
    // the centre (4.5, 5.5, 2.5) lands on (4.5, 5.5, 2.2); with a centroid of (4.7, 5.3, 2.2) the
    // stored point is (4.6, 5.4, 2.2).
    const CVec3 projected = k + n * Dot(m_planePoint - k, n);
    point = (projected + centroid) * 0.5f;
  }
  StoreEntry(x, y, z, point, m_planeNormal);
}

void CSolid::FillInterior() {
  if (!bits || X == 0 || Y == 0 || Z == 0) return;
  // Every cell set, then the two outer layers cleared; the flood starts from
  // the second layer. The outer layer stays clear, so the flood never steps
  // across the grid's edge.
  std::memset(bits, 0xFF, byteCount);
  auto row = [this](int y, int z) { return bits + (size_t)z * sliceStride + (size_t)y * rowStride; };
  // True for rows lying wholly in the two outer layers; other rows touch those layers at their two
  // end cells on each side.
  auto shellRow = [this](int y, int z) { return z <= 1 || y <= 1 || z >= Z - 2 || y >= Y - 2; };
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < Y; ++y) {
      if (shellRow(y, z)) {
        std::memset(row(y, z), 0, rowStride);
      } else {
        for (int x : {0, 1, X - 2, X - 1}) Clear(x, y, z);
      }
    }
  int x, y, z;
  // The wall is taken from the entries, since the bits were overwritten. Wall cells are clear
  // during the flood and stop it; a gap between them would let it in and empty the interior.
  for (const auto& [key, entry] : entries) {
    DecodeKey(key, x, y, z);
    Clear(x, y, z);
  }
  // The flood by runs along x: a run of set cells is cleared whole, then the
  // set cells beside it in the four neighbouring rows start runs of their own.
  auto test = [](const uint8_t* r, int i) { return (r[i >> 3] >> (i & 7)) & 1; };
  // The first cell from i up to end (not included) whose bit is `want`, or end.
  auto find = [](const uint8_t* r, int i, int end, bool want) {
    while (i < end) {
      // Shifting drops the cells before i, and the lowest remaining bit is the nearest match. For
      // the byte 0xF0 and i = 2, the shift gives 0x3C with two trailing zeros, so the result is 4.
      const unsigned byte = (want ? r[i >> 3] : ~r[i >> 3] & 0xFFu) >> (i & 7);
      if (byte) return std::min(end, i + __builtin_ctz(byte));
      // Goes to the start of the next byte, for example from 13 to 16.
      i = (i | 7) + 1;
    }
    return end;
  };
  struct Cell {
    int x, y, z;
  };
  std::vector<Cell> stack;
  // Run [from, to] of row (y, z) was cleared: queue what touches it.
  auto spread = [&](int y, int z, int from, int to) {
    const uint8_t* r = row(y, z);
    if (test(r, from - 1)) stack.push_back({from - 1, y, z});
    if (test(r, to + 1)) stack.push_back({to + 1, y, z});
    const int sides[4][2] = {{y - 1, z}, {y + 1, z}, {y, z - 1}, {y, z + 1}};
    for (const auto& s : sides) {
      const uint8_t* n = row(s[0], s[1]);
      // One cell for each set run is enough, since it is extended to the whole run when taken from
      // the stack.
      for (int i = find(n, from, to + 1, true); i <= to; i = find(n, find(n, i, to + 1, false), to + 1, true))
        stack.push_back({i, s[0], s[1]});
    }
  };
  // The second layer's cells are the flood's seeds.
  for (int z = 1; z + 1 < Z; ++z)
    for (int y = 1; y + 1 < Y; ++y) {
      if (shellRow(y, z)) {
        spread(y, z, 1, X - 2);
      } else {
        spread(y, z, 1, 1);
        spread(y, z, X - 2, X - 2);
      }
    }
  while (!stack.empty()) {
    const Cell c = stack.back();
    stack.pop_back();
    uint8_t* r = row(c.y, c.z);
    // A run can be queued from several sides; whoever comes later finds it already cleared.
    if (!test(r, c.x)) continue;
    int from = c.x, to = c.x;
    while (test(r, from - 1)) --from;
    // Both ends are found before anything is cleared, because the search follows the set bits.
    to = find(r, c.x, X, false) - 1;
    for (int i = from; i <= to; ++i) r[i >> 3] &= uint8_t(~(1u << (i & 7)));
    spread(c.y, c.z, from, to);
  }
  // What the flood could not reach is still set; putting the wall back completes the solid.
  for (const auto& [key, entry] : entries) {
    DecodeKey(key, x, y, z);
    Set(x, y, z);
  }
  for (auto it = entries.begin(); it != entries.end();) {
    DecodeKey(it->first, x, y, z);
    // A wall cell whose six neighbours are all set is no longer on the surface, so its entry goes
    // while its bit stays.
    if (NeighbourCode(x, y, z) == 127)
      it = entries.erase(it);
    else
      ++it;
  }
}

void CSolid::RebuildEntries() {
  // All stored points, normals and colours are lost. The new points are plain cell coordinates,
  // and the normals are placeholders until EstimateNormals runs.
  entries.clear();
  if (!bits) return;
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < Y; ++y)
      for (int x = 0; x < X; ++x)
        if (IsSurfaceCode(NeighbourCode(x, y, z))) {
          // Small values in 0..1 that only break ties in EstimateNormals.
          const float k = 1.f / float(RAND_MAX);
          StoreEntry(x, y, z, CVec3((float)x, (float)y, (float)z),
                     CVec3(std::rand() * k, std::rand() * k, std::rand() * k));
        }
}

void CSolid::EstimateNormals() {
  struct Offset {
    int dx, dy, dz;
    CVec3 v;
  };
  std::vector<Offset> offsets;
  for (int dz = -3; dz <= 3; ++dz)
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) {
        if (!dx && !dy && !dz) continue;
        const float d = std::sqrt(float(dx * dx + dy * dy + dz * dz));
        // A unit direction weighted by nearness: 0.8 at distance 1, 0.4 at distance 3.
        offsets.push_back({dx, dy, dz, CVec3((float)dx, (float)dy, (float)dz) / d * ((5 - d) / 5)});
      }
  int x, y, z;
  for (auto& [key, entry] : entries) {
    DecodeKey(key, x, y, z);
    // The old normal has almost no weight and decides only where the neighbours cancel out, as in
    // a symmetric sheet.
    CVec3 s = entry.normal * 0.001f;
    for (const Offset& o : offsets)
      if (IsSet(x + o.dx, y + o.dy, z + o.dz)) s += o.v;
    s.Normalise();
    // The sum points towards the solid's mass, so its opposite faces outward.
    entry.normal = -s;
  }
}

void CSolid::ErodeWithNoise(ErosionMode mode) {
  if (!bits) return;
  NeighbourOffsetList list;
  OctahedralShellOffsets(list, 4);
  // Neighbours are counted in an untouched copy; otherwise cells changed earlier in the scan would
  // affect later ones. If the copy cannot be allocated, the solid is left unchanged.
  CSolid copy;
  copy.CopyFrom(*this);
  if (!copy.bits) return;
  entries.clear();
  // Rebuilding only ever sets cells, so it has to start from an empty grid.
  if (mode == kErosionRebuild) std::fill_n(bits, byteCount, uint8_t(0));
  GradientNoise noise;
  const int count = (int)list.offsets.size();
  for (int z = 0; z < Z; ++z)
    for (int y = 0; y < Y; ++y)
      for (int x = 0; x < X; ++x) {
        // Eroding looks at the set cells, growing at the empty ones,
        // rebuilding at all of them.
        const bool set = copy.IsSet(x, y, z);
        if ((mode == kErosionErode && !set) || (mode == kErosionGrow && set)) continue;
        int l = 0;
        for (const auto& o : list.offsets) l += copy.IsSet(x + o[0], y + o[1], z + o[2]);
        // Noise is needed just where the neighbourhood is mixed. With no set neighbour the count 0
        // is below 1, and with all set it passes.
        int threshold = 1;
        if (l > 0 && l < count) {
          const float m = noise.Marble(CVec3((float)x, (float)y, (float)z));
          // Marble values of 1, 0 and -1 give thresholds of 33, 65 and 97, so the noise shifts the
          // surface from place to place.
          threshold = int(((1 - m) * 0.5f + 0.5f) * 64 + 1);
        }
        if (mode == kErosionErode) {
          if (l < threshold) Clear(x, y, z);
        } else if (l >= threshold) {
          Set(x, y, z);
        }
      }
  // The order matters: EstimateNormals works on existing entries and uses their placeholder
  // normals.
  RebuildEntries();
  EstimateNormals();
}

// ---- colouring passes ----

CVec3 DefaultColourFunction(int x, int y, int z) { return CVec3(x / 128.f, y / 128.f, z / 128.f); }

CVec3 SwapNegateAxes(const CVec3& p) { return CVec3(-p.y, -p.z, -p.x); }

void CSolid::ShadeOcclusion() {
  struct Offset {
    int dx, dy, dz;
    float weight;
  };
  std::vector<Offset> offsets;
  float total = 0;
  for (int dz = -2; dz <= 2; ++dz)
    for (int dy = -2; dy <= 2; ++dy)
      for (int dx = -2; dx <= 2; ++dx) {
        const int d2 = dx * dx + dy * dy + dz * dz;
        if (d2 > 4) continue;
        // The cell itself weighs 1, a direct neighbour 0.75 and a cell at distance 2 weighs 0.5.
        const float w = (4 - std::sqrt((float)d2)) / 4;
        offsets.push_back({dx, dy, dz, w});
        total += w;
      }
  int x, y, z;
  for (auto& [key, entry] : entries) {
    DecodeKey(key, x, y, z);
    float set = 0;
    for (const Offset& o : offsets)
      if (IsSet(x + o.dx, y + o.dy, z + o.dz)) set += o.weight;
    // The more solid around a cell, the darker it gets. The weights total about 20.8, so a lone
    // cell gets about 0.95 and a fully surrounded one 0. Earlier colours are replaced.
    const float c = 1 - set / total;
    entry.colour = CVec3(c, c, c);
  }
}

void CSolid::SmoothEntries(int flags) {
  // Averages read this copy, so the result does not depend on the order in which entries are
  // visited.
  const EntryMap copy = entries;
  int x, y, z;
  for (auto& [key, entry] : entries) {
    DecodeKey(key, x, y, z);
    CVec3 normal = entry.normal, colour = entry.colour;
    int neighbours = 0;
    for (int dz = -1; dz <= 1; ++dz)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          // The range test must come before Key: x = -1 would otherwise yield the key of a cell in
          // the previous row.
          if ((!dx && !dy && !dz) || !Inside(x + dx, y + dy, z + dz)) continue;
          auto it = copy.find(Key(x + dx, y + dy, z + dz));
          if (it == copy.end()) continue;
          normal += it->second.normal;
          colour += it->second.colour;
          ++neighbours;
        }
    if (!neighbours) continue;
    // Bit 2 selects normals and bit 1 colours. A normal needs no division because it is
    // renormalised; the colour sum includes the cell's own, hence the + 1.
    if (flags & 2) {
      normal.Normalise();
      entry.normal = normal;
    }
    if (flags & 1) entry.colour = colour / float(neighbours + 1);
  }
}

void CSolid::SetColours(ColourFunction function) {
  int x, y, z;
  for (auto& [key, entry] : entries) {
    DecodeKey(key, x, y, z);
    entry.colour = function(x, y, z);
  }
}

void CSolid::MultiplyColours(ColourFunction function) {
  int x, y, z;
  for (auto& [key, entry] : entries) {
    DecodeKey(key, x, y, z);
    // The function receives the cell's coordinates, not the entry's surface point.
    const CVec3 f = function(x, y, z);
    entry.colour = CVec3(entry.colour.x * f.x, entry.colour.y * f.y, entry.colour.z * f.z);
  }
}

// The starting cell is not tested, and -1 means that nothing is set within 63 cells above it.
int CSolid::DistanceAbove(int x, int y, int z) const {
  for (int d = 1; d <= 63; ++d)
    if (IsSet(x, y, z + d)) return d;
  return -1;
}

// ---- value functions over images ----

namespace {

// Borrowed pointers: the images must stay alive as long as the functions below are evaluated.
const CImageF* g_valueImages[3] = {nullptr, nullptr, nullptr};

float SampleOrZero(const CImageF* image, float x, float y) {
  // A missing image counts as 0 everywhere.
  if (!image || !image->pixels) return 0;
  float value[4] = {0, 0, 0, 0};
  image->SampleBilinear(x, y, value);
  return value[0];
}

}  // namespace

void SetValueFunctionImages(const CImageF* first, const CImageF* second, const CImageF* third) {
  g_valueImages[0] = first, g_valueImages[1] = second, g_valueImages[2] = third;
}

// Negative where the image exceeds 0.5, whatever the height: a sample of 1 gives -0.5 and a sample
// of 0 gives 0.5.
float ImageHeightFunction(const CVec3& p) { return 0.5f - SampleOrZero(g_valueImages[0], p.x, p.y); }

float SilhouetteFunction(const CVec3& p) {
  // Each image is looked up along a different axis pair. With samples of 0 or 1, all three must
  // cover the point: 3 gives -0.9, while 2 still gives 0.1.
  return 2.1f - (SampleOrZero(g_valueImages[0], p.x, p.z) + SampleOrZero(g_valueImages[1], p.y, p.z) +
                 SampleOrZero(g_valueImages[2], p.x, p.y));
}
