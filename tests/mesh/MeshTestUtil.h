#pragma once
#include "mesh/QuadMesh.h"
#include <cstdint>

// A grid of nx × ny quads in the z = 0 plane, corners at (i × step, j × step),
// wound counter-clockwise seen from +z, with one UV point per point.
void MakeGrid(QuadMesh& mesh, int nx, int ny, float step = 1.0f);
// The closed unit cube [0, 1]³ of six outward-facing quads.
void MakeCube(QuadMesh& mesh);
// n small random triangles scattered in [-10, 10]³, seeded.
void MakeRandomTriangles(QuadMesh& mesh, int n, uint32_t seed, float size = 0.2f);
int32_t AddTriangle(QuadMesh& mesh, int32_t a, int32_t b, int32_t c);
// Component-wise comparison within tol.
void ExpectNear(const CVec3& got, const CVec3& want, float tol = 1e-5f);
