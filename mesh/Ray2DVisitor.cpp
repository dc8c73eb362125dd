/*
 * Extends the nearest-hit test with texture data: whenever the inherited triangle test accepts a
 * hit, the UV there, and the stretch if requested, replace the earlier values. Since acceptance
 * means nearer than everything before, the values left at the end belong to the nearest hit.
 */
#include "mesh/Ray2DVisitor.h"
#include "mesh/PureMesh.h"

Ray2DVisitor::Ray2DVisitor(PureMesh* mesh, const float* ray, CVec3* hit, float* distance, float* texelStretch)
    : RayVisitor(mesh, ray, hit, distance), m_Stretch(texelStretch)
{
}

void Ray2DVisitor::Visit(int32_t face)
{
    int32_t a, b, c, d, ua, ub, uc, ud;
    int kind = m_Mesh->FaceVertices(face, a, b, c, d);
    m_Mesh->FaceUVPoints(face, ua, ub, uc, ud);
    const CVec3& pa = m_Mesh->Vertex(a)->pos;
    const CVec3& pb = m_Mesh->Vertex(b)->pos;
    const CVec3& pc = m_Mesh->Vertex(c)->pos;
    float u, v, uv[2];
    if (TestTriangle(pa, pb, pc, u, v)) {
        m_Mesh->InterpolateUV(ua, ub, uc, u, v, uv);
        m_U = uv[0], m_V = uv[1];
        if (m_Stretch)
            *m_Stretch = m_Mesh->TexelStretch(ua, ub, uc, pa, pb, pc);
    }
    // The quad's second half reuses the a-c diagonal, so its UV corners must follow the same a, c,
    // d order. It overwrites the first half's result only when it is nearer.
    if (kind == 2) {
        const CVec3& pd = m_Mesh->Vertex(d)->pos;
        if (TestTriangle(pa, pc, pd, u, v)) {
            m_Mesh->InterpolateUV(ua, uc, ud, u, v, uv);
            m_U = uv[0], m_V = uv[1];
            if (m_Stretch)
                *m_Stretch = m_Mesh->TexelStretch(ua, uc, ud, pa, pc, pd);
        }
    }
}
