// Generators that turn a primitive's frame and parameters into a quad mesh:
// a subdivided box with bevel-spaced grid lines, a grid-capped and a
// revolved cylinder, and a quad and a revolved sphere. Each sizes the
// point, UV-point and face arrays exactly first and then fills them.
#pragma once
#include <vector>

#include "foundation/Vec.h"

class QuadMesh;

enum PrimitiveKind { kPrimitiveCube = 0, kPrimitiveSphere = 1, kPrimitiveCylinder = 2 };

// Centre O, width axis A, height axis B = C x A, length axis C, the sizes
// (parameters 13 to 15), the clamped bevel and the resolution.
struct SPrimitiveFrame {
  CVec3 centre{0, 0, 0};
  CVec3 axisA{1, 0, 0};
  CVec3 axisB{0, 1, 0};
  CVec3 axisC{0, 0, 1};
  float size[3] = {1, 1, 1};
  float bevel = 0;
  int resolution = 32;
  bool quadCap = false;
};

// Parameter of grid line i of n on an edge of length `length` whose first
// and last segments are exactly `bevel` long.
float BevelGridParameter(int i, int n, float bevel, float length);

// The mesh of the kind; false (mesh emptied) for an unknown kind.
bool GeneratePrimitiveMesh(int kind, const SPrimitiveFrame& frame, QuadMesh& mesh);

// Segment counts of the box along A, B and C.
void BoxSegmentCounts(const SPrimitiveFrame& frame, int* nA, int* nB, int* nC);
void BuildBoxMesh(const SPrimitiveFrame& frame, QuadMesh& mesh);

// Cylinder: columns n, cap rings r and wall segments w.
void CylinderCounts(const SPrimitiveFrame& frame, int* n, int* r, int* w);
void BuildCylinderMesh(const SPrimitiveFrame& frame, QuadMesh& mesh);
void BuildGridCappedCylinder(const SPrimitiveFrame& frame, int n, int w, QuadMesh& mesh);
void BuildRevolvedCylinder(const SPrimitiveFrame& frame, int r, int n, int w, QuadMesh& mesh);

void BuildSphereMesh(const SPrimitiveFrame& frame, QuadMesh& mesh);
void BuildQuadSphere(const SPrimitiveFrame& frame, int c, QuadMesh& mesh);

// Revolves a profile of (radius, height) points, the first and last on the
// axis, with n columns about B through O.
void RevolveProfile(const SPrimitiveFrame& frame, const std::vector<CVec2>& profile, int n, QuadMesh& mesh);
