#pragma once
#include "mesh/DVisitor.h"
#include <vector>

// Nearest point of a mesh's faces to a query point, over the faces an octree
// query hands it.
class DistanceVisitor : public DVisitor
{
public:
    DistanceVisitor(const CVec3& point, float radius, PureMesh& mesh);
    void Visit(int32_t face) override;

    CVec3 m_Point;
    float m_Radius;
    PureMesh& m_Mesh;
    float m_Best = 1e14f;
    CVec3 m_Closest;
};

// Inside test by ray parity: counts the faces the ray crosses beyond 1e-4.
class InteriorVisitor : public DVisitor
{
public:
    // ray: origin then direction, six floats.
    InteriorVisitor(const float* ray, PureMesh& mesh);
    void Visit(int32_t face) override;
    bool IsInside();

    const float* m_Ray;
    std::vector<float> m_Hits;
    PureMesh& m_Mesh;
    BYTE m_Inside = 0;
};

// Where the ray from origin along dir crosses triangle abc (t in units of
// dir), decided so that a ray through an edge or corner that triangles share
// crosses one of them where a closed surface passes through it and an even
// number where the surface only touches the ray.
bool CrossRayTriangle(const CVec3& origin, const CVec3& dir, const CVec3& a, const CVec3& b, const CVec3& c, float* t);

// Runs the parity test for a point along a direction over the mesh's octree,
// which is built when missing.
bool PointInsideMesh(PureMesh& mesh, const CVec3& origin, const CVec3& direction);

// The signed distance from p to the nearest surface among the other selected
// mesh items (negative inside one), capped at 1.
float MeshSliceDistance(const CVec3& p);
// The same over the given meshes.
float MeshSliceDistanceTo(const std::vector<PureMesh*>& meshes, const CVec3& p);
