// Texture projections of the polygon mesh item and the thickening of a loft
// sheet into a closed slab.
#include <vector>

#include "meshitems/CEditQuad.h"
#include "render/CEditor.h"
#include "mesh/MeshVec.h"

namespace {

constexpr float kFloatMax = 3.4028235e38f;

// 1 / extent; a zero (or empty) extent maps every point to the low end
// instead of storing infinite coordinates.
float InverseExtent(float lo, float hi) {
  const float extent = hi - lo;
  return extent > 0 ? 1.0f / extent : 0.0f;
}

// Rewrites every face's UV indices through the per-side maps, appending a
// UV point the first time a side reaches a point.
template <class SideOf, class Project>
void Reproject(QuadMesh& mesh, int sides, SideOf sideOf, Project project) {
  mesh.m_UVPoints.Free();
  std::vector<std::vector<int32_t>> maps(static_cast<size_t>(sides),
                                         std::vector<int32_t>(static_cast<size_t>(mesh.m_Points.GetSize()), -1));
  for (int32_t f = 0; f < mesh.m_Faces.GetSize(); ++f) {
    QFace& q = mesh.m_Faces[f];
    const int side = sideOf(q);
    std::vector<int32_t>& map = maps[static_cast<size_t>(side)];
    const int corners = q.CornerCount();
    for (int k = 0; k < corners; ++k) {
      int32_t& mapped = map.at(static_cast<size_t>(q.v[k]));
      if (mapped < 0) {
        float u = 0, v = 0;
        project(mesh.m_Points[q.v[k]].pos, side, u, v);
        mapped = mesh.m_UVPoints.Append(QUVPoint{u, v, q.v[k], 0});
      }
      q.uv[k] = mapped;
    }
    if (corners == 3) q.uv[3] = q.uv[2];
  }
}

}  // namespace

void CEditQuad::UVProjectFrontBack() {
  float minX = kFloatMax, maxX = -kFloatMax, minY = kFloatMax, maxY = -kFloatMax;
  for (int32_t i = 0; i < m_Mesh.m_Points.GetSize(); ++i) {
    const CVec3& p = m_Mesh.m_Points[i].pos;
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  const float sx = InverseExtent(minX, maxX), sy = InverseExtent(minY, maxY);
  // The halves are stacked or side by side by comparing the minima.
  const bool stacked = minY < minX;
  const float su = stacked ? 1.0f : 0.5f, sv = stacked ? 0.5f : 1.0f;
  const float backU = stacked ? 0.0f : 0.5f, backV = stacked ? 0.5f : 0.0f;
  auto sideOf = [this](const QFace& q) {
    const CVec3& p0 = m_Mesh.m_Points[q.v[0]].pos;
    const CVec3 n = Cross(m_Mesh.m_Points[q.v[1]].pos - p0, m_Mesh.m_Points[q.v[2]].pos - p0);
    return n.z < 0 ? 1 : 0;
  };
  auto project = [&](const CVec3& p, int side, float& u, float& v) {
    float s = (p.x - minX) * sx;
    const float t = (p.y - minY) * sy;
    if (side) s = 1 - s;  // the back is seen mirrored
    u = su * s + (side ? backU : 0.0f);
    v = sv * (1 - t) + (side ? backV : 0.0f);
  };
  Reproject(m_Mesh, 2, sideOf, project);
  Rebuild(this, true);
}

void CEditQuad::UVProjectPerspective() {
  float eye[3] = {0, 0, 0}, at[3] = {0, 0, 1}, upIn[3] = {0, 1, 0};
  GetMainCamera(eye, at, upIn);
  const CVec3 upStored(upIn[0], upIn[1], upIn[2]);
  CVec3 up = upStored;
  if (up.Length() != 0) up.Normalise();
  CVec3 right = Cross(CVec3(at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]), upStored);
  if (right.Length() != 0) right.Normalise();
  float minA = kFloatMax, maxA = -kFloatMax, minB = kFloatMax, maxB = -kFloatMax;
  for (int32_t i = 0; i < m_Mesh.m_Points.GetSize(); ++i) {
    const CVec3& p = m_Mesh.m_Points[i].pos;
    const float a = Dot(right, p), b = Dot(up, p);
    minA = std::min(minA, a), maxA = std::max(maxA, a);
    minB = std::min(minB, b), maxB = std::max(maxB, b);
  }
  const float sa = InverseExtent(minA, maxA), sb = InverseExtent(minB, maxB);
  auto project = [&](const CVec3& p, int, float& u, float& v) {
    u = (Dot(right, p) - minA) * sa;
    v = 1 - (Dot(up, p) - minB) * sb;
  };
  Reproject(m_Mesh, 1, [](const QFace&) { return 0; }, project);
  Rebuild(this, true);
}

void CEditQuad::Thicken(const std::vector<int32_t>& loop, float t, float b) {
  const int32_t P = m_Mesh.m_Points.GetSize();
  const int32_t U = m_Mesh.m_UVPoints.count;
  const int32_t M = m_Mesh.m_Faces.GetSize();
  const int32_t L = static_cast<int32_t>(loop.size());
  std::vector<int32_t> p(loop.size());
  for (int32_t i = 0; i < L; ++i) {
    const int32_t uv = loop[static_cast<size_t>(i)];
    if (uv < 0 || uv >= U) return;  // a loop off the UV points leaves the sheet as it is
    p[static_cast<size_t>(i)] = m_Mesh.m_UVPoints[uv].vertex;
    if (p[static_cast<size_t>(i)] < 0 || p[static_cast<size_t>(i)] >= P) return;
  }
  // Border normal: the opposite of the loop's Newell normal.
  CVec3 n(0, 0, 0);
  for (int32_t i = 0; i < L; ++i) {
    const CVec3& qi = m_Mesh.m_Points[p[static_cast<size_t>(i)]].pos;
    const CVec3& qj = m_Mesh.m_Points[p[static_cast<size_t>((i + 1) % L)]].pos;
    n.x += (qi.z + qj.z) * (qj.y - qi.y);
    n.y += (qi.x + qj.x) * (qj.z - qi.z);
    n.z += (qj.x - qi.x) * (qi.y + qj.y);
  }
  if (n.Length() != 0) n.Normalise();

  m_Mesh.DeleteSpatialIndex();
  m_Mesh.m_Points.SetSize(2 * P);
  m_Mesh.m_UVPoints.SetSize(2 * U);
  m_Mesh.m_Faces.SetSize(2 * M + L);
  // The colour store doubles with the points so that the back layer keeps
  // the colours of the front.
  DuplicatePointColours(m_Mesh.m_Colours, P);
  const CVec3 half = n * (t * 0.5f);
  for (int32_t k = 0; k < P; ++k) {
    m_Mesh.m_Points[P + k] = m_Mesh.m_Points[k];
    m_Mesh.m_Points[k].pos += half;
    m_Mesh.m_Points[P + k].pos -= half;
  }
  const CVec3 inset = n * b;
  for (int32_t i = 0; i < L; ++i) {
    m_Mesh.m_Points[p[static_cast<size_t>(i)]].pos -= inset;
    m_Mesh.m_Points[P + p[static_cast<size_t>(i)]].pos += inset;
  }
  for (int32_t k = 0; k < U; ++k) {
    QUVPoint uv = m_Mesh.m_UVPoints[k];
    uv.vertex += P;
    m_Mesh.m_UVPoints[U + k] = uv;
  }
  for (int32_t f = 0; f < M; ++f) {
    const QFace src = m_Mesh.m_Faces[f];
    QFace& back = m_Mesh.m_Faces[M + f];
    back = QFace{};
    back.SetQuad(src.v[1] + P, src.v[0] + P, src.v[3] + P, src.v[2] + P, src.uv[1] + U, src.uv[0] + U,
                 src.uv[3] + U, src.uv[2] + U);
    back.queryDist = 0;
  }
  for (int32_t i = 0; i < L; ++i) {
    const int32_t a = loop[static_cast<size_t>(i)], c = loop[static_cast<size_t>((i + 1) % L)];
    const int32_t uvs[4] = {a, c, c + U, a + U};
    QFace& rim = m_Mesh.m_Faces[2 * M + i];
    rim = QFace{};
    rim.SetQuad(m_Mesh.m_UVPoints[uvs[0]].vertex, m_Mesh.m_UVPoints[uvs[1]].vertex, m_Mesh.m_UVPoints[uvs[2]].vertex,
                m_Mesh.m_UVPoints[uvs[3]].vertex, uvs[0], uvs[1], uvs[2], uvs[3]);
  }
  m_Mesh.ComputeNormals(this, true);
  m_Mesh.UpdateTriangleCount();
}
