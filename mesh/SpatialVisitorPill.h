#pragma once
#include "mesh/DVisitor.h"

// Capsule region visitor: marks faces whose edges come within the radius of
// the segment.
class SpatialVisitorPill : public SpatialVisitorBase
{
public:
    void SetQuery(PureMesh* mesh, const CVec3& p0, const CVec3& p1, float radius);
    void Visit(int32_t face) override;
    float DistanceToTriangle(const CVec3& p0, const CVec3& p1, const CVec3& p2) override;
    void Run() override;

    float m_Radius = 0;
    CVec3 m_P0;
    CVec3 m_P1;
    float m_RadiusSq = 0;

protected:
    bool TriangleWithin(const CVec3& a, const CVec3& b, const CVec3& c, float& distSq) override;
};
