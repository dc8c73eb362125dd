#include "mesh/SpatialVisitorPill.h"
#include "mesh/MeshItemHooks.h"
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

void SpatialVisitorPill::VisitTriangle(int32_t face, int32_t a, int32_t b, int32_t c, bool& first)
{
    QPoint* pa = m_Mesh->Vertex(a);
    QPoint* pb = m_Mesh->Vertex(b);
    QPoint* pc = m_Mesh->Vertex(c);
    float d2 = SegmentTriangleEdgesDistanceSquared(m_P0, m_P1, pa->pos, pb->pos, pc->pos);
    if (!(d2 < m_RadiusSq))
        return;
    QFaceHead* f = m_Mesh->Face(face);
    f->flags = 1;
    float d = std::sqrt(d2);
    f->queryDist = first ? d : std::min(d, f->queryDist);
    first = false;
    pa->flags = pb->flags = pc->flags = 1;
}

void SpatialVisitorPill::Visit(int32_t face)
{
    int32_t a, b, c, d;
    bool first = true;
    int kind = m_Mesh->FaceVertices(face, a, b, c, d);
    VisitTriangle(face, a, b, c, first);
    if (kind == 2)
        VisitTriangle(face, a, c, d, first);
}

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
    if (MeshOptionOn(MISC_MIRROR_SCULPT_BRUSHES)) {
        CVec3 r0 = m_P0, r1 = m_P1;
        m_P0.x = -m_P0.x;
        m_P1.x = -m_P1.x;
        root->QueryCapsule(this, m_P0, m_P1, m_Radius);
        m_P0 = r0;
        m_P1 = r1;
    }
}
