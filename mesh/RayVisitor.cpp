/*
 * Finds the nearest triangle hit by a ray as faces are passed to Visit one at a time. Each face
 * becomes one or two triangle tests, and the best distance so far carries over between them, so
 * the order of faces does not affect which distance wins.
 */
#include "mesh/RayVisitor.h"
#include "mesh/PureMesh.h"
#include <cmath>

RayVisitor::RayVisitor(PureMesh* mesh, const float* ray, CVec3* hit, float* distance)
    : m_Ray(ray), m_SRay(CVec3(ray[0], ray[1], ray[2]), CVec3(ray[3], ray[4], ray[5])), m_HitOut(hit),
      m_DistOut(distance), m_Mesh(mesh)
{
}

bool RayVisitor::TestTriangle(const CVec3& a, const CVec3& b, const CVec3& c, float& u, float& v)
{
    float t;
    if (!IntersectRayTriangle(m_SRay, a, b, c, &u, &v, &t))
        return false;
    // Written as a negation so that a NaN distance is rejected too. Outputs stay untouched on
    // rejection and keep describing the best hit.
    if (!(t > 0.0f && t < m_Best))
        return false;
    if (m_HitOut)
        *m_HitOut = a + (b - a) * u + (c - a) * v;
    if (m_DistOut)
        *m_DistOut = t;
    m_Best = t;
    m_Hit = 1;
    return true;
}

void RayVisitor::Visit(int32_t face)
{
    int32_t a, b, c, d;
    int kind = m_Mesh->FaceVertices(face, a, b, c, d);
    const CVec3& pa = m_Mesh->Vertex(a)->pos;
    const CVec3& pc = m_Mesh->Vertex(c)->pos;
    float u, v;
    TestTriangle(pa, m_Mesh->Vertex(b)->pos, pc, u, v);
    if (kind == 2)
        TestTriangle(pa, pc, m_Mesh->Vertex(d)->pos, u, v);
}
