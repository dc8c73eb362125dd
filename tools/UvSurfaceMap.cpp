/*
 * Rasterises a mesh into a grid over its texture space. Build turns each usable face into
 * triangles whose corners carry position, normal, texture coordinates and distance to the bounding
 * box centre. Subdivide splits them until they are small against a cell, then writes each centroid
 * to the cell it falls in.
 */
#include "tools/UvSurfaceMap.h"

#include <algorithm>
#include <cmath>

#include "mesh/PureMesh.h"

namespace {

// Marks a cell without a point, through position x alone. HasPoint compares with -1e13, leaving a
// wide margin above this value.
constexpr float kEmpty = -1e14f;

UvSurfaceMap::UvVertex Mid(const UvSurfaceMap::UvVertex& a, const UvSurfaceMap::UvVertex& b) {
  return {(a.pos + b.pos) * 0.5f, (a.normal + b.normal) * 0.5f, (a.u + b.u) * 0.5f, (a.v + b.v) * 0.5f,
          (a.distance + b.distance) * 0.5f};
}

float UvLength(const UvSurfaceMap::UvVertex& a, const UvSurfaceMap::UvVertex& b) {
  return std::sqrt((a.u - b.u) * (a.u - b.u) + (a.v - b.v) * (a.v - b.v));
}

}  // namespace

// Width and height are declared first, so they are already at least 1 when the threshold and array
// sizes use them. A 100 by 100 grid gets 0.0075, three quarters of a cell.
UvSurfaceMap::UvSurfaceMap(int w, int h)
    : width(std::max(w, 1)),
      height(std::max(h, 1)),
      threshold(0.75f / static_cast<float>(std::min(width, height))),
      position(static_cast<size_t>(width) * height, CVec3(kEmpty, 0, 0)),
      normal(static_cast<size_t>(width) * height, CVec3(0, 0, 0)) {}

void UvSurfaceMap::Build(PureMesh* mesh) {
  if (!mesh) return;
  float box[6];
  mesh->GetBounds(box);
  centre = CVec3((box[0] + box[3]) / 2, (box[1] + box[4]) / 2, (box[2] + box[5]) / 2);
  auto corner = [&](int32_t vertex, int32_t uv) {
    QPoint* p = mesh->Vertex(vertex);
    const QUVPoint& t = mesh->m_UVPoints[uv];
    return UvVertex{p->pos, p->normal, t.u, t.v, (p->pos - centre).Length()};
  };
  for (int32_t f = 0, n = mesh->FaceCount(); f < n; ++f) {
    int32_t a, b, c, d, ua, ub, uc, ud;
    const int kind = mesh->FaceVertices(f, a, b, c, d);
    mesh->FaceUVPoints(f, ua, ub, uc, ud);
    if (a < 0 || b < 0 || c < 0 || ua < 0 || ub < 0 || uc < 0) continue;
    Subdivide(corner(a, ua), corner(b, ub), corner(c, uc), 0);
    // A quad is split along its a-c diagonal; this is the second half.
    if (kind == 2 && d >= 0 && ud >= 0) Subdivide(corner(a, ua), corner(c, uc), corner(d, ud), 0);
  }
}

void UvSurfaceMap::Subdivide(const UvVertex& a, const UvVertex& b, const UvVertex& c, int depth) {
  // A face stretched across the texture without end must not recurse forever.
  if (depth > 24 || (UvLength(a, b) < threshold && UvLength(b, c) < threshold && UvLength(c, a) < threshold)) {
    const float third = 1.0f / 3.0f;
    const UvVertex m{(a.pos + b.pos + c.pos) * third, (a.normal + b.normal + c.normal) * third,
                     (a.u + b.u + c.u) * third, (a.v + b.v + c.v) * third, (a.distance + b.distance + c.distance) * third};
    if (!std::isfinite(m.u) || !std::isfinite(m.v)) return;
    // The inner clamp keeps the float within int range, since converting a larger one is
    // undefined. The outer clamp moves outside points to the border: u = 1 at width 100 gives 100,
    // stored in column 99.
    const int x = std::clamp(static_cast<int>(std::clamp(width * m.u, -1e6f, 1e6f)), 0, width - 1);
    const int y = std::clamp(static_cast<int>(std::clamp(height * m.v, -1e6f, 1e6f)), 0, height - 1);
    const size_t i = Index(x, y);
    if (position[i].x <= kEmpty || m.distance > (position[i] - centre).Length()) {
      position[i] = m.pos;
      normal[i] = m.normal;
    }
    return;
  }
  // Midpoints halve every texture edge: with threshold 0.0075, an edge of 0.04 needs three levels
  // (0.02, 0.01, 0.005).
  const UvVertex ab = Mid(a, b), bc = Mid(b, c), ca = Mid(c, a);
  Subdivide(a, ab, ca, depth + 1);
  Subdivide(ab, b, bc, depth + 1);
  Subdivide(ca, bc, c, depth + 1);
  Subdivide(ab, bc, ca, depth + 1);
}
