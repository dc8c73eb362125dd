/*
 * Moves a mesh's vertices in place through a point mapping, and projects single points onto a
 * plane.
 */
#include "mesh/PureFilter.h"
#include "mesh/MeshVec.h"
#include "mesh/PureMesh.h"

void PureFilter::Apply(PureFilter* filter, PureMesh* mesh)
{
    if (!filter || !mesh)
        return;
    for (int32_t i = 0, n = mesh->VertexCount(); i < n; ++i) {
        QPoint* v = mesh->Vertex(i);
        float w = 1.0f;
        if (mesh->m_MaskActive) {
            w = v->mask;
            // Written negated so that a NaN weight is skipped too.
            if (!(w > 0))
                continue;
        }
        CVec3 f;
        filter->Filter(&f, v->pos);
        v->pos = v->pos * (1 - w) + f * w;
    }
}

CVec3 ProjectOntoPlane(const CVec3& planePoint, const CVec3& n, const CVec3& q)
{
    // Needs a unit normal: one of length 2 would move q four times too far.
    return q + n * Dot(planePoint - q, n);
}
