// Ear-clipping triangulation of planar outlines, face capping, and the
// triangle/box overlap test.
#pragma once
#include <cstddef>
#include <vector>

#include "foundation/Vec.h"

// Outline points carry 2D x, y and, in z, the source vertex index stored as
// the integer's bits (not converted to float).
CVec3 OutlinePoint(float x, float y, int vertexIndex);
int OutlineIndex(const CVec3& p);

// Signed shoelace area; positive for counter-clockwise outlines.
float PolygonArea2D(const CVec3* points, int n);
float PolygonArea2D(const std::vector<CVec3>& points);
// Inside or on the boundary of the counter-clockwise triangle ABC.
bool PointInTriangle2D(const CVec3& a, const CVec3& b, const CVec3& c, const CVec3& p);
// Whether the corner order[u], order[v], order[w] of the n remaining outline
// points is a convex ear with no other point (by vertex index) inside it.
bool CanClipEar(const CVec3* outline, int u, int v, int w, int n, const int* order);
// Appends three points per counter-clockwise triangle. False for fewer than
// three points or when no ear is found (a self-intersecting or degenerate
// outline); the triangles found before giving up stay in the output.
bool TriangulatePolygon2D(const CVec3* outline, int n, std::vector<CVec3>* triangles);
bool TriangulatePolygon2D(const std::vector<CVec3>& outline, std::vector<CVec3>* triangles);

// Mesh points are read from a strided array whose records start with the
// position's three floats.
struct SPointArray {
  const void* data = nullptr;
  size_t stride = 0;  // bytes from one record to the next
  int count = 0;

  // False when the index lies outside the array.
  bool Get(int index, CVec3* p) const;
};

// Plane of a face: unit Newell normal N and in-plane axes T, B. False (outputs
// untouched) for an empty list or an index outside the array.
bool FaceBasis(const SPointArray& points, const int* indices, int n, CVec3* normal, CVec3* t, CVec3* b);

// Triangulates the face projected on (T . p, B . p) and appends three vertex
// indices per triangle; each becomes the mesh face (a, b, c, c). False when
// an index lies outside the array or no triangulation is found (the
// triangles found before stay appended).
bool TriangulateFace(const SPointArray& points, const int* indices, int n, const CVec3& t, const CVec3& b,
                     std::vector<int>* triangleIndices);

// The capping form on a polygon mesh (any mesh whose m_Points hold records
// starting with the position and whose m_Faces hold faces with SetTriangle):
// writes each triangle (a, b, c, c), vertex and UV-point indices alike, into
// face slot faceCounter and advances the counter. Returns the number of
// triangles written; fewer than n - 2 means the outline could not be fully
// triangulated. A vertex index or face slot outside the mesh's arrays raises
// the arrays' std::invalid_argument.
template <class Mesh>
int TriangulateFace(Mesh& mesh, const int* indices, int n, int& faceCounter, const CVec3& t, const CVec3& b) {
  for (int i = 0; i < n; ++i) (void)mesh.m_Points[indices[i]];  // range check
  SPointArray points;
  points.data = mesh.m_Points.GetData();
  points.stride = sizeof(mesh.m_Points[0]);
  points.count = mesh.m_Points.GetSize();
  std::vector<int> tri;
  TriangulateFace(points, indices, n, t, b, &tri);
  int written = 0;
  for (size_t k = 0; k + 2 < tri.size(); k += 3) {
    mesh.m_Faces[faceCounter].SetTriangle(tri[k], tri[k + 1], tri[k + 2], tri[k], tri[k + 1], tri[k + 2]);
    ++faceCounter;
    ++written;
  }
  return written;
}

// Separating-axis overlap of triangle ABC with the axis-aligned box.
bool TriangleBoxOverlap(const CVec3& boxCentre, const CVec3& boxHalfSize, const CVec3& a, const CVec3& b,
                        const CVec3& c);
// Whether the plane n . p + d = 0 cuts the box of the given half-size about the origin.
bool PlaneBoxOverlap(const CVec3& normal, float d, const CVec3& halfSize);
