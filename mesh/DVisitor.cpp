/*
 * Turns the shape test of a derived visitor into flags and a query distance on the mesh, one
 * triangle at a time, and passes each hit on to the adaptive mesh if there is one.
 */
#include "mesh/DVisitor.h"
#include "mesh/DynaMesh.h"
#include <algorithm>
#include <cmath>

void SpatialVisitorBase::MarkFace(int32_t face)
{
    int32_t idx[4];
    int kind = m_Mesh->FaceVertices(face, idx[0], idx[1], idx[2], idx[3]);
    bool first = true;
    // Triangles (a, b, c) and, for a quad, (a, c, d).
    const int tris[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < kind; ++t) {
        QPoint* p0 = m_Mesh->Vertex(idx[tris[t][0]]);
        QPoint* p1 = m_Mesh->Vertex(idx[tris[t][1]]);
        QPoint* p2 = m_Mesh->Vertex(idx[tris[t][2]]);
        float d2;
        if (!TriangleWithin(p0->pos, p1->pos, p2->pos, d2))
            continue;
        QFaceHead* f = m_Mesh->Face(face);
        f->flags = 1;
        float d = std::sqrt(d2);
        // The first hit overwrites the old value; a quad's second hit keeps the nearer.
        f->queryDist = first ? d : std::min(d, f->queryDist);
        first = false;
        p0->flags = p1->flags = p2->flags = 1;
        if (DynaMesh* d = m_Mesh->AsDynaMesh())
            d->NoteFlaggedTriangle(face, idx[tris[t][0]], idx[tris[t][1]], idx[tris[t][2]]);
    }
}
