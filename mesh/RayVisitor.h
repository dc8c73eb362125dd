#pragma once
#include "foundation/Geometry.h"
#include "mesh/DVisitor.h"

// Keeps the nearest hit in front of the ray's origin.
class RayVisitor : public DVisitor
{
public:
    RayVisitor(PureMesh* mesh, const float* ray, CVec3* hit, float* distance);
    void Visit(int32_t face) override;
    bool Hit() const { return m_Hit != 0; }

protected:
    // Tests one triangle; on an accepted hit writes the outputs and answers
    // true with the barycentric u and v.
    bool TestTriangle(const CVec3& a, const CVec3& b, const CVec3& c, float& u, float& v);

    const float* m_Ray;
    SRay m_SRay;
    CVec3* m_HitOut;
    float* m_DistOut;
    PureMesh* m_Mesh;
    float m_Best = 1e14f;
    BYTE m_Hit = 0;
};
