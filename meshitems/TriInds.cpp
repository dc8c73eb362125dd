/*
 * Hands out triangles as vertex and UV-point indices, either by position in an index list or by a
 * cursor that walks a mesh's faces and ignores the index.
 */
#include "meshitems/TriInds.h"

#include "mesh/PureMesh.h"

void TriIndsBuf::GetTriangle(int32_t index, int32_t& a, int32_t& b, int32_t& c, int32_t& ua, int32_t& ub,
                             int32_t& uc) {
  // Widened first, since three times a large index can overflow 32 bits.
  const int32_t* t = m_Triangles + 3 * static_cast<int64_t>(index);
  ua = t[0];
  ub = t[1];
  uc = t[2];
  a = m_UVVertices[ua];
  b = m_UVVertices[ub];
  c = m_UVVertices[uc];
}

// Gives -1 in all six outputs past the last face.
void TriIndsQuad::GetTriangle(int32_t, int32_t& a, int32_t& b, int32_t& c, int32_t& ua, int32_t& ub, int32_t& uc) {
  a = b = c = ua = ub = uc = -1;
  if (m_Face >= m_Mesh->FaceCount()) return;
  int32_t v[4], u[4];
  const int kind = m_Mesh->FaceVertices(m_Face, v[0], v[1], v[2], v[3]);
  m_Mesh->FaceUVPoints(m_Face, u[0], u[1], u[2], u[3]);
  const int i1 = m_SecondHalf ? 2 : 1, i2 = m_SecondHalf ? 3 : 2;
  a = v[0], b = v[i1], c = v[i2];
  ua = u[0], ub = u[i1], uc = u[i2];
  // A quad keeps the cursor for a second call, which returns corners 0, 2, 3.
  if (m_SecondHalf || kind != 2) {
    ++m_Face;
    m_SecondHalf = 0;
  } else {
    m_SecondHalf = 1;
  }
}

int32_t TriIndsQuad::GetCount() {
  int32_t n = 0;
  for (int32_t f = 0; f < m_Mesh->FaceCount(); ++f) {
    int32_t a, b, c, d;
    n += m_Mesh->FaceVertices(f, a, b, c, d) == 2 ? 2 : 1;
  }
  return n;
}
