// The brush operations the adaptive mesh adds: polish and curvature matching.
#include <cmath>

#include "meshitems/CEditDyna.h"
#include "meshitems/SculptBrushes.h"

using namespace Sculpt;

namespace {

// Works in two passes: the first stores every offset in the weight field while the surface is
// still untouched, the second moves the vertices, so no offset is measured against a neighbour
// that has already moved.
template <typename Offset>
void OffsetBrush(DynaMesh& m, const CVec3& q, const CVec3& direction, Offset offset) {
  const float R = WarpCursorSize();
  if (R <= 0) return;
  const bool masked = m.m_MaskActive != 0;
  m.ForFlaggedVertices([&](int32_t i) {
    DynaVertex& v = m.V(i);
    if (!(v.flags & 1)) return;
    const float g = masked ? v.mask : 1.0f;
    v.weight = g > 1e-9f ? offset(i) : 0.0f;
  });
  float record[4];
  BrushRecord(record);
  SetBrushFalloff(record[0], record[2]);
  DabDistance dist = SetDabCentre(q, &direction);
  m.ForFlaggedVertices([&](int32_t i) {
    DynaVertex& v = m.V(i);
    if (!(v.flags & 1) || v.weight == 0) return;
    const float d = dist(v.pos);
    // The distance is squared, so it is compared with R * R, and the negated test also rejects a
    // NaN. With R = 2 and d = 1 the falloff is read at 0.5.
    if (!(d < R * R)) return;
    float w = Falloff(std::sqrt(d) / R);
    if (masked) w *= v.mask;
    v.pos += v.normal * (w * v.weight);
  });
}

}  // namespace

void CEditDyna::PolishBrush(const CVec3& centre, const CVec3& direction) {
  OffsetBrush(m_Mesh, centre, direction, [this](int32_t v) { return m_Mesh.FairOffset(v); });
}

void CEditDyna::CurvatureBrush(const CVec3& centre, const CVec3& direction) {
  const int32_t nearest = m_Mesh.NearestVertex(centre);
  if (!m_Mesh.ValidVertex(nearest)) return;
  // K is taken once, before any vertex moves, so the whole dab aims at one curvature.
  const float K = m_Mesh.VertexCurvature(nearest, m_Mesh.V(nearest).pos);
  OffsetBrush(m_Mesh, centre, direction, [this, K](int32_t v) { return m_Mesh.CurvatureOffset(v, K); });
}
