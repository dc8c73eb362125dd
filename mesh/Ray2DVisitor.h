#pragma once
#include "mesh/RayVisitor.h"

// Ray pick that also gives the texture coordinate at the nearest hit.
class Ray2DVisitor : public RayVisitor
{
public:
    Ray2DVisitor(PureMesh* mesh, const float* ray, CVec3* hit, float* distance, float* texelStretch);
    void Visit(int32_t face) override;

    float m_U = 0;
    float m_V = 0;

private:
    float* m_Stretch;
};
