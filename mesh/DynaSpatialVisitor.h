#pragma once
#include "mesh/DVisitor.h"

// Sphere query of the adaptive mesh.
class DynaSpatialVisitor : public SpatialVisitorDyna
{
public:
    void SetQuery(PureMesh* mesh, const CVec3& centre, float radius);
    void Visit(int32_t face) override;
    // With mirrored sculpting on, the distance to the nearer of the real and
    // the mirrored sphere.
    float DistanceToTriangle(const CVec3& p0, const CVec3& p1, const CVec3& p2) override;
    void Run() override;

    CVec3 m_Centre;
};

// Capsule query of the adaptive mesh: distances are to the triangle's edges.
class DynaSpatialVisitorPill : public SpatialVisitorDyna
{
public:
    void SetQuery(PureMesh* mesh, const CVec3& p0, const CVec3& p1, float radius);
    void Visit(int32_t face) override;
    float DistanceToTriangle(const CVec3& p0, const CVec3& p1, const CVec3& p2) override;
    void Run() override;

    CVec3 m_P0;
    CVec3 m_P1;
    float m_RadiusSq = 0;
};
