// A quad mesh hashed field by field (FNV-1a over the bytes of every point and
// normal, uv point and face corner), for tests that pin a mesh a faster
// routine must still make byte for byte.
#pragma once
#include <cstddef>
#include <cstdint>

#include "mesh/QuadMesh.h"

// faceUVs: the faces' uv corners count too, besides their vertex corners.
inline uint64_t HashQuadMesh(const QuadMesh& m, bool faceUVs) {
  uint64_t h = 1469598103934665603ull;
  auto add = [&h](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) {
    add(&m.m_Points[i].pos, sizeof(CVec3));
    add(&m.m_Points[i].normal, sizeof(CVec3));
  }
  for (int32_t i = 0; i < m.m_UVPoints.count; ++i) {
    add(&m.m_UVPoints[i].u, sizeof(float));
    add(&m.m_UVPoints[i].v, sizeof(float));
    add(&m.m_UVPoints[i].vertex, sizeof(int32_t));
  }
  for (int32_t i = 0; i < m.m_Faces.GetSize(); ++i) {
    add(m.m_Faces[i].v, sizeof(m.m_Faces[i].v));
    if (faceUVs) add(m.m_Faces[i].uv, sizeof(m.m_Faces[i].uv));
  }
  return h;
}
