// Border edges of a mesh or of its masked region, and boundary spreading.
#include "mesh/MeshVec.h"
#include "mesh/PureMesh.h"
#include "foundation/Geometry.h"
#include <algorithm>
#include <cmath>

// A face counts as masked only when each corner is above 0.5; exactly 0.5 is not enough.
bool PureMesh::IsFaceMasked(int32_t f)
{
    int32_t idx[4];
    // The return value plus 2 is the corner count, so 1 means a triangle and 2 a quad.
    int n = FaceVertices(f, idx[0], idx[1], idx[2], idx[3]) + 2;
    for (int k = 0; k < n; ++k)
        if (!(Vertex(idx[k])->mask > 0.5f))
            return false;
    return true;
}

namespace {
// Collects directed edges and keeps those whose reverse is absent. Faces (0, 1, 2) and (2, 1, 3)
// share 1-2 and 2-1, which cancel, leaving four border edges. Neighbours must therefore be wound
// alike. With maskedOnly, skipped faces add no edges, so the rim of the masked region counts as
// border. Results are added to the caller's sets, and either may be null.
void CollectBorder(PureMesh* mesh, bool maskedOnly, MeshVertexSet* vertices, MeshEdgeSet* edges)
{
    MeshEdgeSet all;
    for (int32_t f = 0, nf = mesh->FaceCount(); f < nf; ++f) {
        if (maskedOnly && !mesh->IsFaceMasked(f))
            continue;
        int32_t idx[4];
        int n = mesh->FaceVertices(f, idx[0], idx[1], idx[2], idx[3]) + 2;
        for (int k = 0; k < n; ++k)
            all.insert(std::make_pair(idx[k], idx[(k + 1) % n]));
    }
    for (const auto& e : all) {
        if (all.count(std::make_pair(e.second, e.first)))
            continue;
        if (vertices) {
            vertices->insert(e.first);
            vertices->insert(e.second);
        }
        if (edges)
            edges->insert(e);
    }
}
} // namespace

void CollectBoundaryEdges(PureMesh* mesh, MeshVertexSet* vertices, MeshEdgeSet* edges)
{
    CollectBorder(mesh, true, vertices, edges);
}

void CollectBoundaryEdgesByFaces(PureMesh* mesh, MeshVertexSet* vertices, MeshEdgeSet* edges)
{
    CollectBorder(mesh, false, vertices, edges);
}

// With no edges the result is 1e14 and the nearest point is p itself.
float NearestBoundaryPoint(const CVec3& p, PureMesh* mesh, const MeshEdgeSet& edges, CVec3* nearest)
{
    float best = 1e14f;
    CVec3 q = p;
    for (const auto& e : edges) {
        CVec3 c;
        float d = ClosestPointOnSegment(mesh->Vertex(e.first)->pos, mesh->Vertex(e.second)->pos, p, nullptr, &c);
        if (d < best) {
            best = d;
            q = c;
        }
    }
    if (nearest)
        *nearest = q;
    return best;
}

// Slides vertices near the border of the masked region away from it, along the surface. Border
// vertices stay put, so the edges measured against do not change during the loop.
void PureMesh::ExpandBounds(float x)
{
    MeshVertexSet border;
    MeshEdgeSet edges;
    CollectBoundaryEdges(this, &border, &edges);
    float range = 2 * x;
    for (int32_t i = 0, n = VertexCount(); i < n; ++i) {
        if (border.count(i))
            continue;
        QPoint* v = Vertex(i);
        CVec3 q;
        float d = NearestBoundaryPoint(v->pos, this, edges, &q);
        if (!(range > d))
            continue;
        // The shift grows from 0 at the border towards x at the range. With x = 1 and d = 0.5, c
        // is 0.75 and the amount 0.4375.
        float c = (range - d) / range;
        float amount = (1 - c * c) * x;
        CVec3 u = v->pos - q;
        float len = u.Length();
        if (len != 0)
            u /= len;
        // Removing the part along the normal keeps the move in the tangent plane.
        CVec3 t = u - v->normal * Dot(v->normal, u);
        v->pos += t * amount;
    }
}
