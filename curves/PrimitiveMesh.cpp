/*
 * Builds quad meshes of boxes, cylinders and spheres from a frame of centre, axes, sizes, bevel
 * and resolution. GeneratePrimitiveMesh picks the builder, which works out its segment counts,
 * sizes the mesh arrays through a MeshWriter and then fills them in order. The ring-shaped sphere
 * and cylinder only make a profile and leave the mesh to RevolveProfile. Faces refer to points by
 * the order of their writing, so a change to a loop that writes points, UV points or faces must be
 * matched in the count formulas and the index helpers.
 */
#include "curves/PrimitiveMesh.h"

#include <algorithm>
#include <cmath>

#include "mesh/QuadMesh.h"

namespace {
constexpr float kEps = 1e-9f;
constexpr double kPi = 3.14159265358979323846;
// Segment counts past this come only from damaged or absurd parameters.
constexpr int kMostSegments = 1024;

// The range is checked before the cast, because casting a double that does not fit an int is
// undefined. NaN and both infinities give lo, so even a positive infinity does not end at hi.
int SafeTrunc(double x, int lo, int hi) {
  if (!std::isfinite(x)) return lo;
  x = std::trunc(x);
  if (x < lo) return lo;
  if (x > hi) return hi;
  return static_cast<int>(x);
}

// Running cursors over the exactly sized arrays.
struct MeshWriter {
  QuadMesh& mesh;
  int32_t points = 0, uvs = 0, faces = 0;

  // The three counts must equal what the builder goes on to write, since the cursors run over the
  // arrays without growing them. UV points start with vertex -1, which marks them as tied to no
  // point yet.
  MeshWriter(QuadMesh& m, int32_t nPoints, int32_t nUVs, int32_t nFaces) : mesh(m) {
    mesh.Clear();
    mesh.m_Points.SetSize(nPoints);
    mesh.m_UVPoints.SetSize(nUVs);
    for (int32_t i = 0; i < nUVs; ++i) mesh.m_UVPoints[i] = QUVPoint{0.0f, 0.0f, -1, 0};
    mesh.m_Faces.SetSize(nFaces);
  }
  int32_t Point(const CVec3& p) {
    mesh.m_Points[points].pos = p;
    return points++;
  }
  int32_t UV(float u, float v, int32_t vertex) {
    QUVPoint& t = mesh.m_UVPoints[uvs];
    t.u = u;
    t.v = v;
    t.vertex = vertex;
    return uvs++;
  }
  // A point with a UV point of the same index.
  int32_t PointUV(const CVec3& p, float u, float v) {
    // The two indices agree only while both cursors stand level, so a builder that relies on this
    // must write its lone UV points after its last PointUV.
    const int32_t i = Point(p);
    UV(u, v, i);
    return i;
  }
  void Quad(int32_t a, int32_t b, int32_t c, int32_t d, int32_t ua, int32_t ub, int32_t uc, int32_t ud) {
    QFace& f = mesh.m_Faces[faces++];
    f.v[0] = a, f.v[1] = b, f.v[2] = c, f.v[3] = d;
    f.uv[0] = ua, f.uv[1] = ub, f.uv[2] = uc, f.uv[3] = ud;
  }
  // A triangle is stored as a quad whose last corner is repeated.
  void Tri(int32_t a, int32_t b, int32_t c, int32_t ua, int32_t ub, int32_t uc) { Quad(a, b, c, c, ua, ub, uc, uc); }
};

CVec3 Lerp(const CVec3& a, const CVec3& b, float t) { return a * (1.0f - t) + b * t; }
}  // namespace

// Places grid line i of n so that the first and last steps are as wide as the bevel and the rest
// are even. With n = 5, bevel 0.1 and length 1 the lines lie at 0, 0.1, 0.367, 0.633, 0.9 and 1. n
// must not be 2, where i = 1 would divide zero by zero; BoxSegmentCounts gives 1 or at least 3.
float BevelGridParameter(int i, int n, float bevel, float length) {
  if (i <= 0) return 0.0f;
  if (i >= n) return 1.0f;
  const float d = length < kEps ? 0.0f : bevel / length;
  return d + (1.0f - 2.0f * d) * static_cast<float>(i - 1) / static_cast<float>(n - 2);
}

bool GeneratePrimitiveMesh(int kind, const SPrimitiveFrame& frame, QuadMesh& mesh) {
  switch (kind) {
    case kPrimitiveCube:
      BuildBoxMesh(frame, mesh);
      return true;
    case kPrimitiveSphere:
      BuildSphereMesh(frame, mesh);
      return true;
    case kPrimitiveCylinder:
      BuildCylinderMesh(frame, mesh);
      return true;
    default:
      // An unknown kind empties the mesh, so what it held before is not mistaken for the result.
      mesh.Clear();
      return false;
  }
}

// ---- box ----

void BoxSegmentCounts(const SPrimitiveFrame& frame, int* nA, int* nB, int* nC) {
  const int res = frame.resolution;
  // One segment leaves no inner grid lines, so the bevel has no effect at this resolution.
  if (res < 16) {
    *nA = *nB = *nC = 1;
    return;
  }
  // Three segments are a bevel strip at both ends and one span between them.
  if (res <= 32) {
    *nA = *nB = *nC = 3;
    return;
  }
  const float* s = frame.size;
  const double area = 2.0 * (double(s[0]) * s[1] + double(s[0]) * s[2] + double(s[1]) * s[2]);
  // Scales the counts by the side of a cube with the same surface, so cells come out about square.
  // Sizes 2, 1, 1 have area 10; at resolution 42, k is 10 * sqrt(0.6) = 7.75 and the counts are
  // 15, 7 and 7.
  const double k = area > 0.0 ? (res - 32) * std::sqrt(6.0 / area) : 0.0;
  *nA = std::max(3, SafeTrunc(s[0] * k, 0, kMostSegments));
  *nB = std::max(3, SafeTrunc(s[1] * k, 0, kMostSegments));
  *nC = std::max(3, SafeTrunc(s[2] * k, 0, kMostSegments));
}

// Writes the corners first, then the inner points of the twelve edges, then those of the six
// faces. Neighbouring faces share corner and edge points, but each face writes a full UV grid of
// its own.
void BuildBoxMesh(const SPrimitiveFrame& frame, QuadMesh& mesh) {
  int nA, nB, nC;
  BoxSegmentCounts(frame, &nA, &nB, &nC);
  const CVec3 a = frame.axisA * frame.size[0];
  const CVec3 b = frame.axisB * frame.size[1];
  const CVec3 c = frame.axisC * frame.size[2];
  const CVec3 origin = frame.centre - (a + b + c) * 0.5f;
  const float bevel = frame.bevel;

  // With three segments on each axis this gives 56 points, 96 UV points and 54 faces.
  const int nPoints = 8 + 4 * (nA - 1) + 4 * (nB - 1) + 4 * (nC - 1) +
                      2 * ((nA - 1) * (nB - 1) + (nB - 1) * (nC - 1) + (nA - 1) * (nC - 1));
  const int nUVs = 2 * ((nA + 1) * (nB + 1) + (nB + 1) * (nC + 1) + (nA + 1) * (nC + 1));
  const int nFaces = 2 * (nA * nB + nB * nC + nA * nC);
  MeshWriter out(mesh, nPoints, nUVs, nFaces);

  CVec3 corner[8];
  for (int i = 0; i < 8; ++i) {
    // Bit 0 of the index steps along b, bit 1 along a and bit 2 along c, so corner 6 lies at
    // origin + a + c. The edge and face tables below depend on this numbering.
    corner[i] = origin + b * float(i & 1) + a * float((i >> 1) & 1) + c * float((i >> 2) & 1);
    out.Point(corner[i]);
  }
  // Edge runs from the lower to the higher corner, with the segment count
  // of the axis each runs along.
  struct Run {
    int from, to, n, first;
  };
  Run runs[12] = {{0, 1, nB, 0}, {1, 3, nA, 0}, {2, 3, nB, 0}, {0, 2, nA, 0}, {4, 5, nB, 0}, {1, 5, nC, 0},
                  {0, 4, nC, 0}, {2, 6, nC, 0}, {4, 6, nA, 0}, {3, 7, nC, 0}, {6, 7, nB, 0}, {5, 7, nA, 0}};
  for (Run& r : runs) {
    r.first = out.points;
    const float len = (corner[r.to] - corner[r.from]).Length();
    for (int k = 1; k < r.n; ++k)
      out.Point(Lerp(corner[r.from], corner[r.to], BevelGridParameter(k, r.n, bevel, len)));
  }
  // Point k steps from corner p towards corner q (0 < k < n).
  auto edgePoint = [&](int p, int q, int k) {
    for (const Run& r : runs) {
      if (r.from == p && r.to == q) return r.first + k - 1;
      // The run was stored from the other end, so the step is counted back: with n = 4, step 1
      // from the far corner is the third stored point.
      if (r.from == q && r.to == p) return r.first + (r.n - k) - 1;
    }
    return -1;
  };

  struct Face {
    int a, b, c, d, nab, nad;
  };
  // The corners go round the face; nab counts the steps from a to b and nad those from a to d.
  // They must match the counts of the runs along those sides, or edgePoint would land on wrong
  // points.
  const Face faceList[6] = {{0, 1, 3, 2, nB, nA}, {4, 5, 1, 0, nB, nC}, {2, 6, 4, 0, nC, nA},
                            {6, 7, 5, 4, nB, nA}, {2, 3, 7, 6, nB, nC}, {7, 3, 1, 5, nC, nA}};
  for (const Face& f : faceList) {
    const CVec3 &pa = corner[f.a], &pb = corner[f.b], &pc = corner[f.c], &pd = corner[f.d];
    const float lab = (pb - pa).Length(), lad = (pd - pa).Length();
    const int inner = out.points;
    for (int j = 1; j < f.nad; ++j) {
      const float v = BevelGridParameter(j, f.nad, bevel, lad);
      for (int i = 1; i < f.nab; ++i) {
        const float u = BevelGridParameter(i, f.nab, bevel, lab);
        out.Point(Lerp(Lerp(pa, pb, u), Lerp(pd, pc, u), v));
      }
    }
    // Maps a grid place to its shared point. Corners are tested before sides because edgePoint
    // holds only for steps strictly between two corners.
    auto vertexAt = [&](int i, int j) {
      if (i == 0 && j == 0) return f.a;
      if (i == f.nab && j == 0) return f.b;
      if (i == f.nab && j == f.nad) return f.c;
      if (i == 0 && j == f.nad) return f.d;
      if (j == 0) return edgePoint(f.a, f.b, i);
      if (j == f.nad) return edgePoint(f.d, f.c, i);
      if (i == 0) return edgePoint(f.a, f.d, j);
      if (i == f.nab) return edgePoint(f.b, f.c, j);
      return inner + (j - 1) * (f.nab - 1) + (i - 1);
    };
    const int firstUV = out.uvs;
    for (int j = 0; j <= f.nad; ++j) {
      const float v = BevelGridParameter(j, f.nad, bevel, lad);
      for (int i = 0; i <= f.nab; ++i) {
        const float u = BevelGridParameter(i, f.nab, bevel, lab);
        // The texture is laid a quarter turn round: corner a gets (0, 1), b (0, 0), c (1, 0) and d
        // (1, 1).
        out.UV(v, 1.0f - u, vertexAt(i, j));
      }
    }
    auto uvAt = [&](int i, int j) { return firstUV + j * (f.nab + 1) + i; };
    for (int j = 0; j < f.nad; ++j)
      for (int i = 0; i < f.nab; ++i)
        out.Quad(vertexAt(i, j), vertexAt(i + 1, j), vertexAt(i + 1, j + 1), vertexAt(i, j + 1), uvAt(i, j),
                 uvAt(i + 1, j), uvAt(i + 1, j + 1), uvAt(i, j + 1));
  }
}

// ---- cylinder ----

void CylinderCounts(const SPrimitiveFrame& frame, int* outN, int* outR, int* outW) {
  int n = std::max(3, frame.resolution - 1);
  int r = 1, w = 1;
  const float radius = frame.size[0], height = frame.size[1], b = frame.bevel;
  // Up to 64 segments round, the cap and the wall stay undivided along the profile. Beyond that
  // the surplus is also spent on cap rings and wall bands.
  if (n > 64 && radius > kEps && height >= kEps) {
    const double l = radius - b;
    const double m = height - 2.0 * b;
    const double o = 2.0 * kPi * l;
    const double p = 2.0 * l + m;
    int t = std::max(1, n - 64);
    // If the surplus asks for more bands than suit the columns, both are rebalanced while their
    // product stays near 64 * t. Radius 1, height 1, no bevel and resolution 257 start at n = 256
    // and t = 192, and end at n = 160 and t = 76.
    if (o > 0.0 && p > 0.0 && SafeTrunc(n * p / o, 0, 1 << 30) < t) {
      const double f = std::sqrt(64.0 * t / (o * p));
      t = SafeTrunc(f * p, 0, kMostSegments);
      n = std::max(3, SafeTrunc(f * o, 0, kMostSegments));
    }
    // The bands are shared between cap and wall in the ratio l to m; in the example above both get
    // 38.
    const int caps = (m + l) != 0.0 ? SafeTrunc(t * l / (m + l), 0, kMostSegments) : 0;
    r = std::max(1, caps);
    w = std::max(1, t - caps);
  }
  *outN = std::min(n, kMostSegments);
  *outR = r;
  *outW = std::min(w, kMostSegments);
}

void BuildCylinderMesh(const SPrimitiveFrame& frame, QuadMesh& mesh) {
  int n, r, w;
  CylinderCounts(frame, &n, &r, &w);
  if (frame.quadCap) BuildGridCappedCylinder(frame, n, w, mesh);
  else BuildRevolvedCylinder(frame, r, n, w, mesh);
}

// Closes the ends with square-like grids instead of fans. From the middle outwards come the cap
// grid, a rim at the inner radius, the edge at the full radius and then the wall. The wall runs
// from +height to -height, so size[1] is half the full height.
void BuildGridCappedCylinder(const SPrimitiveFrame& frame, int n, int w, QuadMesh& mesh) {
  const float radius = frame.size[0], height = frame.size[1], b = frame.bevel;
  const float inner = radius - b;
  const int half = (n + 1) / 2;
  const int S = std::max(1, half / 2);
  const int V = S > 4 ? S : std::max(1, half - half / 2);
  // U is the number of points on the grid's boundary and also the number of columns round, which
  // lets the two be joined one to one. n = 10 gives S = 2, V = 3 and U = 10, while n = 21 gives S
  // = V = 5 and U = 20.
  const int U = 2 * (S + V);
  const int Y = w + 3;
  const int G = (S + 1) * (V + 1);
  MeshWriter out(mesh, 2 * (G + U) + U * Y, 2 * G + 4 * U + U * Y, U * (w + 4) + 2 * (U + S * V));
  const CVec3 &O = frame.centre, &A = frame.axisA, &B = frame.axisB, &C = frame.axisC;

  const float span = static_cast<float>(std::max(S, V) + 2);
  for (int cap = 0; cap < 2; ++cap) {
    const CVec3 lift = B * (cap == 0 ? height : -height);
    for (int row = 0; row <= V; ++row) {
      for (int col = 0; col <= S; ++col) {
        const float x = 2.0f * (static_cast<float>(col) - static_cast<float>(S) / 2.0f) / span;
        const float y = 2.0f * (static_cast<float>(row) - static_cast<float>(V) / 2.0f) / span;
        const float q = static_cast<float>(std::sqrt(double(x) * x + double(y) * y)) / 2.2f;
        // Shrinks points more the farther out they lie, which rounds the square grid. With S = V =
        // 4 a corner ends at about 0.85 of the inner radius and the middle of a side at 0.67.
        const float f = 1.1f * (1.0f - q * q);
        out.PointUV(O + (A * x + C * y) * (inner * f) + lift, float(col) / float(S), float(row) / float(V));
      }
    }
  }
  float e = 0.0f;
  if (V != S) e = V == 2 ? -0.0836f : V == 3 ? -0.0505f : V == 4 ? -0.0355f : 0.0f;
  std::vector<float> sinT(static_cast<size_t>(U)), cosT(static_cast<size_t>(U));
  for (int k = 0; k < U; ++k) {
    // 5/4 pi points at grid corner (0, 0) of a square grid, where the boundary walk starts. On a
    // grid with unequal sides that corner lies off the diagonal, hence the extra turn e.
    const double theta = 2.0 * kPi * k / U + 5.0 * kPi / 4.0 + double(e) * kPi;
    sinT[size_t(k)] = static_cast<float>(std::sin(theta));
    cosT[size_t(k)] = static_cast<float>(std::cos(theta));
  }
  const int rim1 = out.points;
  for (int cap = 0; cap < 2; ++cap) {
    const CVec3 lift = B * (cap == 0 ? height : -height);
    for (int k = 0; k < U; ++k)
      out.PointUV(O + (A * sinT[size_t(k)] + C * cosT[size_t(k)]) * inner + lift, 0.5f + 0.5f * sinT[size_t(k)],
                  0.5f + 0.5f * cosT[size_t(k)]);
  }
  const int rim2 = rim1 + U;
  // The grid's boundary, walked from corner (0, 0).
  std::vector<int> boundary;
  boundary.reserve(size_t(U));
  // Each of the four loops leaves out its last corner, which the next loop begins with, so the
  // list has exactly U entries without repeats. It must turn the same way as theta, because entry
  // k is joined to rim point k.
  for (int row = 0; row < V; ++row) boundary.push_back(row * (S + 1));
  for (int col = 0; col < S; ++col) boundary.push_back(V * (S + 1) + col);
  for (int row = V; row > 0; --row) boundary.push_back(row * (S + 1) + S);
  for (int col = S; col > 0; --col) boundary.push_back(col);
  for (int cap = 0; cap < 2; ++cap) {
    for (int k = 0; k < U; ++k) {
      QPoint& p = mesh.m_Points[cap * G + boundary[size_t(k)]];
      // Draws the grid's boundary a third of the way to the rim to even out the cells between
      // them. This needs the rim points already written.
      p.pos = p.pos * 0.67f + mesh.m_Points[(cap == 0 ? rim1 : rim2) + k].pos * 0.33f;
    }
  }
  const int wall = out.points;
  for (int k = 0; k < U; ++k) {
    for (int i = 0; i < Y; ++i) {
      float h;
      // The second and the last but one heights lie a bevel away from the ends. With w = 2, height
      // 1 and bevel 0.1 a column has 1, 0.9, 0, -0.9 and -1.
      if (i == 0) h = height;
      else if (i == Y - 1) h = -height;
      else h = (height - b) + static_cast<float>(i - 1) / static_cast<float>(w) * ((b - height) - (height - b));
      out.PointUV(O + (A * sinT[size_t(k)] + C * cosT[size_t(k)]) * radius + B * h, 0.5f + 0.5f * sinT[size_t(k)],
                  0.5f + 0.5f * cosT[size_t(k)]);
    }
  }
  // Second UV points of the rims, used where a rim meets the wall.
  const int rimUV1 = out.uvs;
  // These come after the last PointUV, so that up to here a UV index equals its point index, which
  // `own` relies on.
  for (int k = 0; k < U; ++k) out.UV(0.5f + 0.5f * sinT[size_t(k)], 0.5f + 0.5f * cosT[size_t(k)], rim1 + k);
  const int rimUV2 = out.uvs;
  for (int k = 0; k < U; ++k) out.UV(0.5f + 0.5f * sinT[size_t(k)], 0.5f + 0.5f * cosT[size_t(k)], rim2 + k);

  auto own = [&](int a, int bb, int c, int d) { out.Quad(a, bb, c, d, a, bb, c, d); };
  for (int cap = 0; cap < 2; ++cap) {
    const int base = cap * G;
    for (int row = 0; row < V; ++row) {
      for (int col = 0; col < S; ++col) {
        const int p00 = base + row * (S + 1) + col, p10 = p00 + 1, p01 = p00 + S + 1, p11 = p01 + 1;
        // The lower cap lists its corners in the opposite order, so that both caps face outwards.
        if (cap == 0) own(p10, p00, p01, p11);
        else own(p11, p01, p00, p10);
      }
    }
  }
  for (int cap = 0; cap < 2; ++cap) {
    const int base = cap * G, rim = cap == 0 ? rim1 : rim2;
    for (int k = 0; k < U; ++k) {
      const int k1 = (k + 1) % U;
      const int bk = base + boundary[size_t(k)], bk1 = base + boundary[size_t(k1)];
      if (cap == 0) own(bk1, bk, rim + k, rim + k1);
      else own(bk, bk1, rim + k1, rim + k);
    }
  }
  auto wallAt = [&](int k, int i) { return wall + k * Y + i; };
  for (int k = 0; k < U; ++k) {
    const int k1 = (k + 1) % U;
    // The rim side takes the second UV points, so this strip shares points with the cap but not UV
    // points.
    out.Quad(rim1 + k1, rim1 + k, wallAt(k, 0), wallAt(k1, 0), rimUV1 + k1, rimUV1 + k, wallAt(k, 0), wallAt(k1, 0));
  }
  for (int k = 0; k < U; ++k) {
    const int k1 = (k + 1) % U;
    for (int i = 0; i + 1 < Y; ++i) own(wallAt(k1, i), wallAt(k, i), wallAt(k, i + 1), wallAt(k1, i + 1));
  }
  for (int k = 0; k < U; ++k) {
    const int k1 = (k + 1) % U;
    out.Quad(wallAt(k1, Y - 1), wallAt(k, Y - 1), rim2 + k, rim2 + k1, wallAt(k1, Y - 1), wallAt(k, Y - 1),
             rimUV2 + k, rimUV2 + k1);
  }
}

// The profile runs from the middle of the top cap, over the edge and down the wall, to the middle
// of the bottom cap. Extra points one bevel away on both sides of an edge keep a narrow band
// there. It has 2r + w + 5 points; the first and last lie on the axis and become the poles.
void BuildRevolvedCylinder(const SPrimitiveFrame& frame, int r, int n, int w, QuadMesh& mesh) {
  const float radius = frame.size[0], height = frame.size[1], b = frame.bevel;
  std::vector<CVec2> profile;
  profile.reserve(size_t(2 * r + w + 5));
  for (int i = 0; i <= r; ++i) profile.emplace_back((radius - b) * float(i) / float(r), height);
  profile.emplace_back(radius, height);
  for (int i = 0; i <= w; ++i)
    profile.emplace_back(radius, (height - b) + float(i) / float(w) * (-(height - b) - (height - b)));
  profile.emplace_back(radius, -height);
  for (int i = 0; i <= r; ++i) profile.emplace_back((radius - b) * (1.0f - float(i) / float(r)), -height);
  RevolveProfile(frame, profile, n, mesh);
}

// ---- sphere ----

void BuildSphereMesh(const SPrimitiveFrame& frame, QuadMesh& mesh) {
  const int res = frame.resolution;
  if (frame.quadCap) {
    BuildQuadSphere(frame, std::min(std::max(1, res / 4), kMostSegments), mesh);
    return;
  }
  const float radius = frame.size[0], squash = frame.size[1];
  // At least three profile points are kept, two poles and one ring, which also keeps m - 1 from
  // being zero. Resolution 16 gives 8 points, hence 6 rings, and 15 columns.
  const int m = std::min(res / 2 < 4 ? 3 : res / 2, kMostSegments);
  std::vector<CVec2> profile;
  profile.reserve(size_t(m));
  for (int i = 0; i < m; ++i) {
    const double a = kPi * i / (m - 1);
    profile.emplace_back(static_cast<float>(radius * std::sin(a)), static_cast<float>(radius * squash * std::cos(a)));
  }
  RevolveProfile(frame, profile, std::min(std::max(3, res - 1), kMostSegments), mesh);
}

// Builds a cube of side 1 round the origin with c by c quads on each side, then pushes its points
// out to the sphere. The positions stay cube coordinates until the last loop.
void BuildQuadSphere(const SPrimitiveFrame& frame, int c, QuadMesh& mesh) {
  c = std::max(1, c);
  const int capPoints = (c + 1) * (c + 1);
  // Two caps of (c + 1) squared points and 4c columns of c - 1 points add up to 6c² + 2; c = 1
  // gives the 8 corners of a cube.
  MeshWriter out(mesh, 6 * c * c + 2, 6 * c * c + 2, 6 * c * c);
  for (int cap = 0; cap < 2; ++cap) {
    const float z = cap == 0 ? 0.5f : -0.5f;
    for (int row = 0; row <= c; ++row)
      for (int col = 0; col <= c; ++col) {
        const float x = float(col) / float(c) - 0.5f, y = float(row) / float(c) - 0.5f;
        out.PointUV(CVec3(x, y, z), x, y);
      }
  }
  std::vector<int> boundary;
  boundary.reserve(size_t(4 * c));
  for (int row = 0; row < c; ++row) boundary.push_back(row * (c + 1));
  for (int col = 0; col < c; ++col) boundary.push_back(c * (c + 1) + col);
  for (int row = c; row > 0; --row) boundary.push_back(row * (c + 1) + c);
  for (int col = c; col > 0; --col) boundary.push_back(col);
  const int columns = 4 * c;
  const int innerBase = out.points;
  for (int k = 0; k < columns; ++k) {
    const CVec3 top = mesh.m_Points[boundary[size_t(k)]].pos;
    const CVec3 bottom = mesh.m_Points[capPoints + boundary[size_t(k)]].pos;
    for (int a = 1; a < c; ++a)
      out.PointUV(Lerp(top, bottom, float(a) / float(c)), float(k) / float(columns), float(a) / float(c));
  }
  auto own = [&](int a, int b, int cc, int d) { out.Quad(a, b, cc, d, a, b, cc, d); };
  for (int cap = 0; cap < 2; ++cap) {
    const int base = cap * capPoints;
    for (int row = 0; row < c; ++row)
      for (int col = 0; col < c; ++col) {
        const int p00 = base + row * (c + 1) + col, p10 = p00 + 1, p01 = p00 + c + 1, p11 = p01 + 1;
        if (cap == 0) own(p00, p10, p11, p01);
        else own(p01, p11, p10, p00);
      }
  }
  // Point a (0 on cap 1 .. c on cap 2) of side column k.
  auto columnPoint = [&](int k, int a) {
    // The ends of a side column are cap points, so caps and sides join without doubled points.
    if (a == 0) return boundary[size_t(k)];
    if (a == c) return capPoints + boundary[size_t(k)];
    return innerBase + k * (c - 1) + (a - 1);
  };
  for (int k = 0; k < columns; ++k) {
    const int k1 = (k + 1) % columns;
    for (int a = 0; a < c; ++a) own(columnPoint(k, a), columnPoint(k1, a), columnPoint(k1, a + 1), columnPoint(k, a + 1));
  }
  const CVec3 &O = frame.centre, &A = frame.axisA, &B = frame.axisB, &C = frame.axisC;
  const float radius = frame.size[0], squash = frame.size[1];
  for (int i = 0; i < out.points; ++i) {
    CVec3 p = mesh.m_Points[i].pos;
    if (p.Length() != 0.0f) p.Normalise();
    // The cube's z goes to -B, so the first cap ends up on the negative side of that axis; the
    // squash scales this axis alone. The step must follow the side columns, which are interpolated
    // between cube points.
    mesh.m_Points[i].pos = O + (A * p.x + C * p.y) * radius - B * (squash * radius * p.z);
  }
}

// ---- revolution ----

void RevolveProfile(const SPrimitiveFrame& frame, const std::vector<CVec2>& profile, int n, QuadMesh& mesh) {
  // The first and last profile points become single poles on the axis, with their x ignored; the
  // points between them become rings of n points.
  const int m = static_cast<int>(profile.size());
  if (m < 3 || n < 3) {
    mesh.Clear();
    return;
  }
  const int ring = m - 2;
  // A profile of 4 points with n = 3 gives 8 points, 10 UV points and 9 faces.
  MeshWriter out(mesh, n * ring + 2, (n + 1) * ring + 2, n * (m - 1));
  const CVec3 &O = frame.centre, &A = frame.axisA, &B = frame.axisB, &C = frame.axisC;
  // The poles take indices 0 and 1, so ring points start at 2; pt and the seam count on this.
  out.PointUV(O + B * profile[0].y, 0.5f, 0.0f);
  out.PointUV(O + B * profile[size_t(m - 1)].y, 0.5f, 1.0f);
  for (int j = 0; j < n; ++j) {
    const double phi = 2.0 * kPi * j / n;
    const float s = static_cast<float>(std::sin(phi)), c = static_cast<float>(std::cos(phi));
    for (int i = 1; i <= ring; ++i) {
      const CVec2& q = profile[size_t(i)];
      out.PointUV(O + (A * -s + C * c) * q.x + B * q.y, float(j) / float(n), float(i) / float(m - 1));
    }
  }
  // Seam UV points close the ring on the first column's points.
  const int seam = out.uvs;
  // The last column needs u = 1 where it meets the first. Using the first column's own u = 0 would
  // run the texture backwards across that strip.
  for (int i = 1; i <= ring; ++i) out.UV(1.0f, float(i) / float(m - 1), 2 + (i - 1));
  for (int j = 0; j < n; ++j) {
    const bool closing = j == n - 1;
    const int next = closing ? 0 : j + 1;
    auto pt = [&](int col, int i) { return 2 + col * ring + (i - 1); };
    auto uvNext = [&](int i) { return closing ? seam + (i - 1) : pt(next, i); };
    out.Tri(0, pt(next, 1), pt(j, 1), 0, uvNext(1), pt(j, 1));
    for (int i = 1; i < ring; ++i)
      out.Quad(pt(j, i), pt(next, i), pt(next, i + 1), pt(j, i + 1), pt(j, i), uvNext(i), uvNext(i + 1), pt(j, i + 1));
    // The order of j and next is swapped against the top fan, so both fans face the same way as
    // the quads between them.
    out.Tri(1, pt(j, ring), pt(next, ring), 1, pt(j, ring), uvNext(ring));
  }
}
