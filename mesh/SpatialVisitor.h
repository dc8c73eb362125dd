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
    void VisitTriangle(int32_t face, int32_t a, int32_t b, int32_t c, bool& first);
};
