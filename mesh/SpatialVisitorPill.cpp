/*
 * Selects the faces near a line segment, as for a brush moved from one point to another. SetQuery
 * stores the segment and radius, and Run walks the mesh's spatial index with them, then again
 * reflected in x when mirrored sculpting is on. The stored end points are changed during the
 * second walk and restored after it.
 */
#include "mesh/SpatialVisitorPill.h"
#include "exchange/CMisc.h"
#include "mesh/MeshOctreeNode.h"
#include "mesh/PureMesh.h"
#include "mesh/TriangleDistance.h"
#include <algorithm>
#include <cmath>

void SpatialVisitorPill::SetQuery(PureMesh* mesh, const CVec3& p0, const CVec3& p1, float radius)
{
    SetMesh(mesh);
    m_P0 = p0;
    m_P1 = p1;
    m_Radius = radius;
    // TriangleWithin uses only the square while Run passes the plain radius, so the two must
    // change together.
    m_RadiusSq = radius * radius;
}

bool SpatialVisitorPill::TriangleWithin(const CVec3& a, const CVec3& b, const CVec3& c, float& distSq)
{
    distSq = SegmentTriangleEdgesDistanceSquared(m_P0, m_P1, a, b, c);
    // The limit is exclusive: with radius 2, a squared distance of 3 passes and 4 does not. distSq
    // is written either way.
    return distSq < m_RadiusSq;
}

void SpatialVisitorPill::Visit(int32_t face) { MarkFace(face); }

float SpatialVisitorPill::DistanceToTriangle(const CVec3& p0, const CVec3& p1, const CVec3& p2)
{
    float d2 = SegmentTriangleEdgesDistanceSquared(m_P0, m_P1, p0, p1, p2);
    // With mirrored sculpting, the nearer of the real and the mirrored capsule.
    if (CMisc::Option(OPT_MIRROR_SCULPT_BRUSHES)) {
        CVec3 m0(-m_P0.x, m_P0.y, m_P0.z), m1(-m_P1.x, m_P1.y, m_P1.z);
        float m2 = SegmentTriangleEdgesDistanceSquared(m0, m1, p0, p1, p2);
        if (m2 < d2)
            d2 = m2;
    }
    return std::sqrt(d2);
}

void SpatialVisitorPill::Run()
{
    MeshOctreeNode* root = m_Mesh ? m_Mesh->SpatialIndex() : nullptr;
    if (!root)
        return;
    root->QueryCapsule(this, m_P0, m_P1, m_Radius);
    if (CMisc::Option(OPT_MIRROR_SCULPT_BRUSHES)) {
        CVec3 r0 = m_P0, r1 = m_P1;
        // Both ends are flipped in the fields because TriangleWithin reads them during the walk.
        m_P0.x = -m_P0.x;
        m_P1.x = -m_P1.x;
        root->QueryCapsule(this, m_P0, m_P1, m_Radius);
        m_P0 = r0;
        m_P1 = r1;
    }
}
