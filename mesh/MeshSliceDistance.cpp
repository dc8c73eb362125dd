#include "mesh/MeshSliceDistance.h"
#include "foundation/Geometry.h"
#include "meshitems/SelectedMeshes.h"
#include "mesh/MeshOctreeNode.h"
#include "mesh/PureMesh.h"
#include "mesh/TriangleDistance.h"
#include <cmath>
#include <utility>

namespace {
const int kTris[2][3] = {{0, 1, 2}, {0, 2, 3}};

// A corner seen along the ray: its offset from the ray origin sheared so that
// the ray runs along +z through (0, 0). Every triangle that shares the corner
// computes the same numbers for it.
struct Sheared
{
    double x, y, z;
};

// Side of the sheared origin relative to the edge from p to q. An origin on
// the edge line is taken as nudged by (e, e^2), e tending to 0: the sign of
// the edge function's change along that nudge decides. Swapping p and q
// negates every term exactly, so the two triangles of a shared edge, and the
// fan of a shared corner, always disagree about who holds the origin in the
// way that leaves exactly one of them holding it.
int EdgeSide(const Sheared& p, const Sheared& q)
{
    double e = p.x * q.y - p.y * q.x;
    if (e != 0)
        return e > 0 ? 1 : -1;
    double dx = p.y - q.y;
    if (dx != 0)
        return dx > 0 ? 1 : -1;
    double dy = q.x - p.x;
    if (dy != 0)
        return dy > 0 ? 1 : -1;
    return 0; // a zero-length edge
}
} // namespace

bool CrossRayTriangle(const CVec3& origin, const CVec3& dir, const CVec3& a, const CVec3& b, const CVec3& c, float* t)
{
    const double d[3] = {dir.x, dir.y, dir.z};
    int kz = 0;
    if (std::fabs(d[1]) > std::fabs(d[kz]))
        kz = 1;
    if (std::fabs(d[2]) > std::fabs(d[kz]))
        kz = 2;
    if (d[kz] == 0 || !std::isfinite(d[kz]))
        return false;
    int kx = (kz + 1) % 3, ky = (kx + 1) % 3;
    if (d[kz] < 0)
        std::swap(kx, ky); // keeps the winding of the sheared corners
    const double sx = d[kx] / d[kz], sy = d[ky] / d[kz], sz = 1.0 / d[kz];
    const double o[3] = {origin.x, origin.y, origin.z};
    auto shear = [&](const CVec3& v) {
        const double r[3] = {double(v.x) - o[0], double(v.y) - o[1], double(v.z) - o[2]};
        return Sheared{r[kx] - sx * r[kz], r[ky] - sy * r[kz], sz * r[kz]};
    };
    const Sheared A = shear(a), B = shear(b), C = shear(c);
    const int u = EdgeSide(C, B), v = EdgeSide(A, C), w = EdgeSide(B, A);
    if (u == 0 || u != v || v != w)
        return false;
    const double U = C.x * B.y - C.y * B.x, V = A.x * C.y - A.y * C.x, W = B.x * A.y - B.y * A.x;
    const double det = U + V + W;
    if (det == 0 || !std::isfinite(det))
        return false;
    *t = float((U * A.z + V * B.z + W * C.z) / det);
    return true;
}

DistanceVisitor::DistanceVisitor(const CVec3& point, float radius, PureMesh& mesh)
    : m_Point(point), m_Radius(radius), m_Mesh(mesh), m_Closest(point)
{
}

void DistanceVisitor::Visit(int32_t face)
{
    int32_t idx[4];
    int kind = m_Mesh.FaceVertices(face, idx[0], idx[1], idx[2], idx[3]);
    for (int t = 0; t < kind; ++t) {
        CVec3 q;
        ClosestPointOnTriangle(q, m_Point, m_Mesh.Vertex(idx[kTris[t][0]])->pos, m_Mesh.Vertex(idx[kTris[t][1]])->pos,
                               m_Mesh.Vertex(idx[kTris[t][2]])->pos);
        float d = (q - m_Point).Length();
        if (d < m_Best) {
            m_Best = d;
            m_Closest = q;
        }
    }
}

InteriorVisitor::InteriorVisitor(const float* ray, PureMesh& mesh) : m_Ray(ray), m_Mesh(mesh) {}

void InteriorVisitor::Visit(int32_t face)
{
    int32_t idx[4];
    int kind = m_Mesh.FaceVertices(face, idx[0], idx[1], idx[2], idx[3]);
    for (int t = 0; t < kind; ++t) {
        float dist;
        if (CrossRayTriangle(CVec3(m_Ray[0], m_Ray[1], m_Ray[2]), CVec3(m_Ray[3], m_Ray[4], m_Ray[5]),
                             m_Mesh.Vertex(idx[kTris[t][0]])->pos, m_Mesh.Vertex(idx[kTris[t][1]])->pos,
                             m_Mesh.Vertex(idx[kTris[t][2]])->pos, &dist) &&
            dist > 1e-4f)
            m_Hits.push_back(dist);
    }
}

bool InteriorVisitor::IsInside()
{
    m_Inside = (m_Hits.size() & 1) ? 1 : 0;
    return m_Inside != 0;
}

bool PointInsideMesh(PureMesh& mesh, const CVec3& origin, const CVec3& direction)
{
    if (!mesh.SpatialIndex())
        mesh.RebuildSpatialIndex();
    float ray[6] = {origin.x, origin.y, origin.z, direction.x, direction.y, direction.z};
    InteriorVisitor inside(ray, mesh);
    mesh.SpatialIndex()->QueryRay(&inside, ray);
    return inside.IsInside();
}

float MeshSliceDistance(const CVec3& p)
{
    return MeshSliceDistanceTo(OtherSelectedMeshes(), p);
}

float MeshSliceDistanceTo(const std::vector<PureMesh*>& meshes, const CVec3& p)
{
    float result = 1.0f;
    for (PureMesh* mesh : meshes) {
        bool inside = PointInsideMesh(*mesh, p, CVec3(0, 1, 0));
        DistanceVisitor dist(p, 1.0f, *mesh);
        mesh->SpatialIndex()->QuerySphere(&dist, p, 1.0f);
        float d = inside ? -dist.m_Best : dist.m_Best;
        if (!(d > result))
            result = d;
    }
    return result;
}
