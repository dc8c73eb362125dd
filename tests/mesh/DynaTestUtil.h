#pragma once
#include "mesh/DynaMesh.h"
#include <string>
#include <vector>

// Builds a half-edge mesh from positions and counter-clockwise triangles, with
// boundary loops for the holes and one UV point per vertex (u = x, v = y).
// Answers false for input that cannot form a manifold half-edge mesh.
bool BuildDyna(DynaMesh& mesh, const std::vector<CVec3>& pos, const std::vector<int32_t>& tris);
// A flat grid of nx × ny squares, each cut into two triangles, in z = 0.
void MakeDynaGrid(DynaMesh& mesh, int nx, int ny, float step = 1.0f);
// A closed UV sphere of the given rings and segments (poles included).
void MakeDynaSphere(DynaMesh& mesh, int rings, int segments, float radius = 1.0f, CVec3 centre = CVec3(0, 0, 0));
// A closed icosphere subdivided `level` times.
void MakeDynaIcosphere(DynaMesh& mesh, int level, float radius = 1.0f);
// Positions and triangles of an icosphere, for references outside the mesh.
void IcosphereArrays(int level, float radius, std::vector<CVec3>& pos, std::vector<int32_t>& tris);

struct DynaCheckOptions
{
    bool compacted = false;   // no deleted element may remain
    bool manifold = true;     // every vertex fan closes
};
// Every invariant of the half-edge mesh; empty when all hold, else the first
// broken one.
std::string CheckDyna(DynaMesh& mesh, DynaCheckOptions options = {});
int32_t LiveTriangles(const DynaMesh& mesh);
int32_t BoundaryHalfEdges(const DynaMesh& mesh);
