#include "curves/PrimitiveMesh.h"

#include "mesh/QuadMesh.h"

float BevelGridParameter(int i, int n, float bevel, float length) {
  if (i <= 0) return 0.0f;
  if (i >= n) return 1.0f;
  const float d = length < 1e-9f ? 0.0f : bevel / length;
  return d + (1.0f - 2.0f * d) * static_cast<float>(i - 1) / static_cast<float>(n - 2);
}

bool GeneratePrimitiveMesh(int kind, const SPrimitiveFrame& frame, QuadMesh& mesh) {
  mesh.Clear();
  return false;
}

void BoxSegmentCounts(const SPrimitiveFrame&, int* nA, int* nB, int* nC) { *nA = *nB = *nC = 1; }
void BuildBoxMesh(const SPrimitiveFrame&, QuadMesh& mesh) { mesh.Clear(); }
void CylinderCounts(const SPrimitiveFrame&, int* n, int* r, int* w) { *n = 3, *r = 1, *w = 1; }
void BuildCylinderMesh(const SPrimitiveFrame&, QuadMesh& mesh) { mesh.Clear(); }
void BuildGridCappedCylinder(const SPrimitiveFrame&, int, int, QuadMesh& mesh) { mesh.Clear(); }
void BuildRevolvedCylinder(const SPrimitiveFrame&, int, int, int, QuadMesh& mesh) { mesh.Clear(); }
void BuildSphereMesh(const SPrimitiveFrame&, QuadMesh& mesh) { mesh.Clear(); }
void BuildQuadSphere(const SPrimitiveFrame&, int, QuadMesh& mesh) { mesh.Clear(); }
void RevolveProfile(const SPrimitiveFrame&, const std::vector<CVec2>&, int, QuadMesh& mesh) { mesh.Clear(); }
