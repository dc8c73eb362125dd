/*
 * Splits flat polygons into triangles by clipping ears, and tests a triangle for contact with an
 * axis-aligned box. For a mesh face, FaceBasis supplies two in-plane axes, TriangulateFace
 * projects the corners onto them, and the 2D clipper does the cutting. Each projected point
 * carries its mesh index in the unused z, which is how the resulting triangles are turned back
 * into indices. The box test stands apart and looks for an axis that separates the two shapes.
 */
#include "foundation/Triangulate.h"

#include <cmath>
#include <cstring>

#include "foundation/VecMath.h"

// The index is stored as raw bits, not as a number, so z must only be copied and read back through
// OutlineIndex; arithmetic on it would destroy the index.
CVec3 OutlinePoint(float x, float y, int vertexIndex) {
  CVec3 p(x, y, 0.0f);
  std::memcpy(&p.z, &vertexIndex, sizeof(float));
  return p;
}

int OutlineIndex(const CVec3& p) {
  int index;
  std::memcpy(&index, &p.z, sizeof(int));
  return index;
}

// Half the sum of cross products of neighbouring points, positive for counterclockwise order with
// y up. The unit square (0,0), (1,0), (1,1), (0,1) sums to 2 and gives 1.
float PolygonArea2D(const CVec3* points, int n) {
  float sum = 0.0f;
  for (int i = 0; i < n; ++i) {
    const CVec3& prev = points[i == 0 ? n - 1 : i - 1];
    const CVec3& cur = points[i];
    sum += prev.x * cur.y - cur.x * prev.y;
  }
  return 0.5f * sum;
}

float PolygonArea2D(const std::vector<CVec3>& points) {
  return PolygonArea2D(points.data(), static_cast<int>(points.size()));
}

// Expects a, b, c counterclockwise. Points on an edge count as inside.
bool PointInTriangle2D(const CVec3& a, const CVec3& b, const CVec3& c, const CVec3& p) {
  const float ca = (c.x - b.x) * (p.y - b.y) - (c.y - b.y) * (p.x - b.x);
  const float cb = (a.x - c.x) * (p.y - c.y) - (a.y - c.y) * (p.x - c.x);
  const float cc = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
  return ca >= 0.0f && cb >= 0.0f && cc >= 0.0f;
}

// The positions u, v and w index `order`, the list of vertices still left, and not the outline
// itself.
bool CanClipEar(const CVec3* outline, int u, int v, int w, int n, const int* order) {
  const CVec3& a = outline[order[u]];
  const CVec3& b = outline[order[v]];
  const CVec3& c = outline[order[w]];
  // Clockwise or degenerate corner.
  if ((c.y - a.y) * (b.x - a.x) - (b.y - a.y) * (c.x - a.x) < 1e-10f) return false;
  const int ia = OutlineIndex(a), ib = OutlineIndex(b), ic = OutlineIndex(c);
  for (int p = 0; p < n; ++p) {
    const CVec3& q = outline[order[p]];
    const int iq = OutlineIndex(q);
    // A vertex that the outline visits twice (a hole's bridge) may touch the ear.
    if (iq == ia || iq == ib || iq == ic) continue;
    if (PointInTriangle2D(a, b, c, q)) return false;
  }
  return true;
}

// Success appends n - 2 triangles, counterclockwise whichever way the outline runs. On failure the
// triangles found so far stay in the output.
bool TriangulatePolygon2D(const CVec3* outline, int n, std::vector<CVec3>* triangles) {
  if (n < 3) return false;
  std::vector<int> order(n);
  const bool ccw = PolygonArea2D(outline, n) > 0.0f;
  for (int i = 0; i < n; ++i) order[i] = ccw ? i : n - 1 - i;

  int remaining = n;
  // Failed attempts allowed before giving up, two rounds of the remaining vertices. Each clipped
  // ear renews it, so an outline without a usable ear cannot loop forever.
  int budget = 2 * remaining;
  int v = n - 1;
  while (remaining > 2) {
    if (budget <= 0) return false;
    // After a clip, slot v holds the old w, or lies past the end and wraps to 0. A square
    // therefore starts with (3, 0, 1) and goes on with (1, 2, 3).
    int u = v;
    if (u >= remaining) u = 0;
    v = u + 1;
    if (v >= remaining) v = 0;
    int w = v + 1;
    if (w >= remaining) w = 0;
    if (CanClipEar(outline, u, v, w, remaining, order.data())) {
      triangles->push_back(outline[order[u]]);
      triangles->push_back(outline[order[v]]);
      triangles->push_back(outline[order[w]]);
      order.erase(order.begin() + v);
      --remaining;
      budget = 2 * remaining;
    } else {
      --budget;
    }
  }
  return true;
}

bool TriangulatePolygon2D(const std::vector<CVec3>& outline, std::vector<CVec3>* triangles) {
  return TriangulatePolygon2D(outline.data(), static_cast<int>(outline.size()), triangles);
}

bool SPointArray::Get(int index, CVec3* p) const {
  if (index < 0 || index >= count || !data) return false;
  float xyz[3];
  // The stride is in bytes, so points may sit inside larger vertex records, and the copy needs no
  // float alignment.
  std::memcpy(xyz, static_cast<const char*>(data) + static_cast<size_t>(index) * stride, sizeof(xyz));
  p->Set(xyz[0], xyz[1], xyz[2]);
  return true;
}

// The outputs are written only on success.
bool FaceBasis(const SPointArray& points, const int* indices, int n, CVec3* normal, CVec3* t, CVec3* b) {
  if (n <= 0) return false;
  std::vector<CVec3> p(n);
  for (int i = 0; i < n; ++i)
    if (!points.Get(indices[i], &p[i])) return false;
  // Summing over all edges gives a usable normal even when some neighbouring corners are collinear
  // or the face is concave.
  CVec3 nrm;
  for (int i = 0; i < n; ++i) {
    const CVec3& a = p[i];
    const CVec3& c = p[(i + 1) % n];
    nrm += CVec3((a.y - c.y) * (a.z + c.z), (a.z - c.z) * (a.x + c.x), (a.x - c.x) * (a.y + c.y));
  }
  nrm.Normalise();
  // An in-plane direction from corner 0 to the mean of three spread corners; n = 4 uses corners 0,
  // 1 and 2.
  const CVec3 d = (p[0] + p[n / 3] + p[2 * n / 3]) * 0.33333334f - p[0];
  CVec3 tt = Cross(d, nrm);
  tt.Normalise();
  // This makes Cross(t, b) point against the normal, so a face counterclockwise about its normal
  // projects as clockwise.
  CVec3 bb = Cross(tt, nrm);
  bb.Normalise();
  *normal = nrm;
  *t = tt;
  *b = bb;
  return true;
}

bool TriangulateFace(const SPointArray& points, const int* indices, int n, const CVec3& t, const CVec3& b,
                     std::vector<int>* triangleIndices) {
  std::vector<CVec3> outline(n > 0 ? n : 0);
  for (int i = 0; i < n; ++i) {
    CVec3 p;
    if (!points.Get(indices[i], &p)) return false;
    outline[i] = OutlinePoint(Dot(t, p), Dot(b, p), indices[i]);
  }
  std::vector<CVec3> tris;
  const bool ok = TriangulatePolygon2D(outline, &tris);
  // Runs even when the clipping failed, so a false result can come with a partial list.
  for (const CVec3& q : tris) triangleIndices->push_back(OutlineIndex(q));
  return ok;
}

// ---- triangle against box ---------------------------------------------------

bool PlaneBoxOverlap(const CVec3& normal, float d, const CVec3& halfSize) {
  // The box corners lying furthest against and along the normal, for a box centred on the origin.
  // With half size 1, normal (0,1,0) and d = -2 the sums are -3 and -1, both below the plane, so
  // there is no overlap.
  CVec3 vmin, vmax;
  for (int q = 0; q < 3; ++q) {
    const float h = halfSize[q];
    if (normal[q] > 0.0f) {
      vmin[q] = -h;
      vmax[q] = h;
    } else {
      vmin[q] = h;
      vmax[q] = -h;
    }
  }
  if (Dot(normal, vmin) + d > 0.0f) return false;
  return Dot(normal, vmax) + d >= 0.0f;
}

namespace {

// Projections of two corners on an axis against the box's radius on it.
bool Separated(float p0, float p1, float rad) {
  const float mn = p0 < p1 ? p0 : p1;
  const float mx = p0 < p1 ? p1 : p0;
  // Strict comparisons make touching count as overlap, and a zero-length edge, which projects
  // everything to 0, separates nothing.
  return mn > rad || mx < -rad;
}

void MinMax3(float a, float b, float c, float* mn, float* mx) {
  *mn = std::fmin(a, std::fmin(b, c));
  *mx = std::fmax(a, std::fmax(b, c));
}

}  // namespace

bool TriangleBoxOverlap(const CVec3& boxCentre, const CVec3& h, const CVec3& a, const CVec3& b, const CVec3& c) {
  const CVec3 v[3] = {a - boxCentre, b - boxCentre, c - boxCentre};
  const CVec3 e[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};

  // Nine axes: each edge crossed with each box axis. For edge i the two
  // corners to project are the edge's own start and the corner off the edge.
  for (int i = 0; i < 3; ++i) {
    const CVec3& ed = e[i];
    const float fx = std::fabs(ed.x), fy = std::fabs(ed.y), fz = std::fabs(ed.z);
    // Both ends of an edge project to the same value on an axis perpendicular to it, so one end is
    // enough.
    const CVec3& p = v[i];
    const CVec3& q = v[(i + 2) % 3];
    // axis x cross edge: (0, -ez, ey)
    if (Separated(ed.z * p.y - ed.y * p.z, ed.z * q.y - ed.y * q.z, fz * h.y + fy * h.z)) return false;
    // axis y cross edge: (ez, 0, -ex)
    if (Separated(-ed.z * p.x + ed.x * p.z, -ed.z * q.x + ed.x * q.z, fz * h.x + fx * h.z)) return false;
    // axis z cross edge: (-ey, ex, 0)
    if (Separated(ed.y * p.x - ed.x * p.y, ed.y * q.x - ed.x * q.y, fy * h.x + fx * h.y)) return false;
  }

  // The box's own axes.
  for (int q = 0; q < 3; ++q) {
    float mn, mx;
    MinMax3(v[0][q], v[1][q], v[2][q], &mn, &mx);
    if (mn > h[q] || mx < -h[q]) return false;
  }

  // The triangle's plane.
  CVec3 normal = Cross(e[0], e[1]);
  normal.Normalise();
  const float d = -Dot(normal, v[0]);
  return PlaneBoxOverlap(normal, d, h);
}
