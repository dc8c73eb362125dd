#pragma once
#include "foundation/Vec.h"
#include <cstdint>

class PureMesh;

// Called by the octree traversals once per candidate face.
class DVisitor
{
public:
    virtual ~DVisitor() = default;
    virtual void Visit(int32_t face) = 0;
};

// Region visitors: mark the faces and vertices within a query shape.
class SpatialVisitorBase : public DVisitor
{
public:
    virtual float DistanceToTriangle(const CVec3& p0, const CVec3& p1, const CVec3& p2) = 0;
    virtual void SetMesh(PureMesh* mesh) { m_Mesh = mesh; }
    virtual void Run() = 0;
    PureMesh* Mesh() const { return m_Mesh; }

protected:
    PureMesh* m_Mesh = nullptr;
};

// Base of the adaptive mesh's own region visitors.
class SpatialVisitorDyna : public SpatialVisitorBase
{
};
