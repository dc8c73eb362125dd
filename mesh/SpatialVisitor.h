#pragma once
#include "mesh/DVisitor.h"

// Sphere region visitor: marks faces and vertices within the radius.
class SpatialVisitor : public SpatialVisitorBase
{
public:
    void SetQuery(PureMesh* mesh, const CVec3& centre, float radius);
    void Visit(int32_t face) override;
    float DistanceToTriangle(const CVec3& p0, const CVec3& p1, const CVec3& p2) override;
    void Run() override;

    float m_Radius = 0;
    CVec3 m_Centre;

protected:
    bool TriangleWithin(const CVec3& a, const CVec3& b, const CVec3& c, float& distSq) override;
};
