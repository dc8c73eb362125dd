// Sources of triangles for building an adaptive mesh: a borrowed index list
// with its welding table, or the faces of a polygon mesh split into triangles.
#pragma once
#include <cstdint>

class PureMesh;

class TriInds {
 public:
  virtual ~TriInds() = default;
  // Vertex and UV-point indices of the triangle's three corners.
  virtual void GetTriangle(int32_t index, int32_t& a, int32_t& b, int32_t& c, int32_t& ua, int32_t& ub,
                           int32_t& uc) = 0;
  virtual int32_t GetCount() = 0;
};

// Triangles as UV-point triples; the table gives each UV point's vertex.
class TriIndsBuf : public TriInds {
 public:
  TriIndsBuf(const int32_t* triangles, const int32_t* uvVertices, int32_t count)
      : m_Triangles(triangles), m_UVVertices(uvVertices), m_Count(count) {}
  void GetTriangle(int32_t index, int32_t& a, int32_t& b, int32_t& c, int32_t& ua, int32_t& ub,
                   int32_t& uc) override;
  int32_t GetCount() override { return m_Count; }

 private:
  const int32_t* m_Triangles;
  const int32_t* m_UVVertices;
  int32_t m_Count;
};

// The faces of a polygon mesh, quads as (a, b, c) and (a, c, d). A cursor:
// called once per triangle, in order.
class TriIndsQuad : public TriInds {
 public:
  explicit TriIndsQuad(PureMesh* mesh) : m_Mesh(mesh) {}
  void GetTriangle(int32_t index, int32_t& a, int32_t& b, int32_t& c, int32_t& ua, int32_t& ub,
                   int32_t& uc) override;
  int32_t GetCount() override;

 private:
  PureMesh* m_Mesh;
  int32_t m_Face = 0;
  int32_t m_SecondHalf = 0;
};
