/*
 * Selects the part of a mesh inside a sphere. SetQuery only stores the sphere; Run then walks the
 * mesh's spatial index, a second time with the sphere reflected in x when mirrored sculpting is
 * on. The triangle tests read the stored centre, so its value during a walk decides which side is
 * measured.
 */
#include "mesh/SpatialVisitor.h"
#include "exchange/CMisc.h"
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

bool SpatialVisitor::TriangleWithin(const CVec3& a, const CVec3& b, const CVec3& c, float& distSq)
{
    return PointTriangleWithin(m_Centre, m_Radius, a, b, c, nullptr, &distSq);
}

void SpatialVisitor::Visit(int32_t face) { MarkFace(face); }

float SpatialVisitor::DistanceToTriangle(const CVec3& p0, const CVec3& p1, const CVec3& p2)
{
    float d2 = 0;
    PointTriangleWithin(m_Centre, m_Radius, p0, p1, p2, nullptr, &d2);
    // With mirrored sculpting, the nearer of the real and the mirrored sphere.
    if (CMisc::Option(OPT_MIRROR_SCULPT_BRUSHES)) {
        float m2 = 0;
        PointTriangleWithin(CVec3(-m_Centre.x, m_Centre.y, m_Centre.z), m_Radius, p0, p1, p2, nullptr, &m2);
        d2 = std::min(d2, m2);
    }
    return std::sqrt(d2);
}

void SpatialVisitor::Run()
{
    MeshOctreeNode* root = m_Mesh ? m_Mesh->SpatialIndex() : nullptr;
    // Without a mesh or an index the query marks nothing.
    if (!root)
        return;
    root->QuerySphere(this, m_Centre, m_Radius);
    if (CMisc::Option(OPT_MIRROR_SCULPT_BRUSHES)) {
        CVec3 real = m_Centre;
        // The field itself is flipped, not just the argument, because TriangleWithin measures from
        // m_Centre: a centre of (3,1,0) is queried again as (-3,1,0).
        m_Centre.x = -m_Centre.x;
        root->QuerySphere(this, m_Centre, m_Radius);
        // Later distance calls measure against the real centre and its mirror.
        m_Centre = real;
    }
}
