#include "mesh/SpatialVisitor.h"
#include "mesh/MeshItemHooks.h"
#include "mesh/MeshOctreeNode.h"
#include "mesh/PureMesh.h"
#include "mesh/TriangleDistance.h"
#include <algorithm>
#include <cmath>

void SpatialVisitor::SetQuery(PureMesh* mesh, const CVec3& centre, float radius)
{
    SetMesh(mesh);
    m_Centre = centre;
    m_Radius = radius;
}

void SpatialVisitor::VisitTriangle(int32_t face, int32_t a, int32_t b, int32_t c, bool& first)
{
    QPoint* pa = m_Mesh->Vertex(a);
    QPoint* pb = m_Mesh->Vertex(b);
    QPoint* pc = m_Mesh->Vertex(c);
    float d2;
    if (!PointTriangleWithin(m_Centre, m_Radius, pa->pos, pb->pos, pc->pos, nullptr, &d2))
        return;
    QFaceHead* f = m_Mesh->Face(face);
    f->flags = 1;
    float d = std::sqrt(d2);
    f->queryDist = first ? d : std::min(d, f->queryDist);
    first = false;
    pa->flags = pb->flags = pc->flags = 1;
}

void SpatialVisitor::Visit(int32_t face)
{
    int32_t a, b, c, d;
    bool first = true;
    int kind = m_Mesh->FaceVertices(face, a, b, c, d);
    VisitTriangle(face, a, b, c, first);
    if (kind == 2)
        VisitTriangle(face, a, c, d, first);
}

float SpatialVisitor::DistanceToTriangle(const CVec3& p0, const CVec3& p1, const CVec3& p2)
{
    float d2 = 0;
    PointTriangleWithin(m_Centre, m_Radius, p0, p1, p2, nullptr, &d2);
    return std::sqrt(d2);
}

void SpatialVisitor::Run()
{
    MeshOctreeNode* root = m_Mesh ? m_Mesh->SpatialIndex() : nullptr;
    if (!root)
        return;
    root->QuerySphere(this, m_Centre, m_Radius);
    if (MeshOptionOn(MISC_MIRROR_SCULPT_BRUSHES)) {
        CVec3 real = m_Centre;
        m_Centre.x = -m_Centre.x;
        root->QuerySphere(this, m_Centre, m_Radius);
        // Later distance calls measure against the real centre.
        m_Centre = real;
    }
}
