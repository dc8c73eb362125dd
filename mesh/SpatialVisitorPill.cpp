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
    m_RadiusSq = radius * radius;
}

bool SpatialVisitorPill::TriangleWithin(const CVec3& a, const CVec3& b, const CVec3& c, float& distSq)
{
    distSq = SegmentTriangleEdgesDistanceSquared(m_P0, m_P1, a, b, c);
    return distSq < m_RadiusSq;
}

void SpatialVisitorPill::Visit(int32_t face) { MarkFace(face); }

float SpatialVisitorPill::DistanceToTriangle(const CVec3& p0, const CVec3& p1, const CVec3& p2)
{
    return std::sqrt(SegmentTriangleEdgesDistanceSquared(m_P0, m_P1, p0, p1, p2));
}

void SpatialVisitorPill::Run()
{
    MeshOctreeNode* root = m_Mesh ? m_Mesh->SpatialIndex() : nullptr;
    if (!root)
        return;
    root->QueryCapsule(this, m_P0, m_P1, m_Radius);
    if (CMisc::Option(OPT_MIRROR_SCULPT_BRUSHES)) {
        CVec3 r0 = m_P0, r1 = m_P1;
        m_P0.x = -m_P0.x;
        m_P1.x = -m_P1.x;
        root->QueryCapsule(this, m_P0, m_P1, m_Radius);
        m_P0 = r0;
        m_P1 = r1;
    }
}
