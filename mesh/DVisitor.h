#pragma once
#include "foundation/Vec.h"
#include <cstdint>

class PureMesh;
class DynaMesh;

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
    // The squared distance from the query shape to a triangle, and whether
    // that distance lies within the shape.
    virtual bool TriangleWithin(const CVec3& a, const CVec3& b, const CVec3& c, float& distSq) = 0;
    // Marks the face, its query distance and the corners of each of its
    // triangles that lies within the shape.
    void MarkFace(int32_t face);

    PureMesh* m_Mesh = nullptr;
};

// Base of the adaptive mesh's own region visitors, which read the half-edge
// records directly.
class SpatialVisitorDyna : public SpatialVisitorBase
{
public:
    void SetMesh(PureMesh* mesh) override;
    DynaMesh* Dyna() const { return m_Dyna; }

    float m_Radius = 0;

protected:
    bool TriangleWithin(const CVec3&, const CVec3&, const CVec3&, float&) override { return false; }
    // Marks triangle t when the shape's squared distance to it passes; while
    // the mirrored pass runs, a triangle already reached keeps the nearer
    // distance.
    void MarkTriangle(int32_t t, bool within, float distSq);

    DynaMesh* m_Dyna = nullptr;
    bool m_MirrorPass = false;
};
