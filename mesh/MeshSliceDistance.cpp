#include "mesh/MeshSliceDistance.h"
#include "foundation/Geometry.h"
#include "mesh/MeshItemHooks.h"
#include "mesh/MeshOctreeNode.h"
#include "mesh/PureMesh.h"
#include "mesh/TriangleDistance.h"

namespace {
const int kTris[2][3] = {{0, 1, 2}, {0, 2, 3}};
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
        float u, v, dist;
        SRay ray(CVec3(m_Ray[0], m_Ray[1], m_Ray[2]), CVec3(m_Ray[3], m_Ray[4], m_Ray[5]));
        if (IntersectRayTriangle(ray, m_Mesh.Vertex(idx[kTris[t][0]])->pos, m_Mesh.Vertex(idx[kTris[t][1]])->pos,
                                 m_Mesh.Vertex(idx[kTris[t][2]])->pos, &u, &v, &dist) &&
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
    struct Ctx
    {
        CVec3 p;
        float result = 1.0f;
    } ctx{p};
    const MeshItemHooks& hooks = GetMeshItemHooks();
    if (!hooks.visitOtherSelectedMeshes)
        return ctx.result;
    hooks.visitOtherSelectedMeshes(&ctx, [](void* c, PureMesh* mesh) {
        Ctx& x = *static_cast<Ctx*>(c);
        if (!mesh)
            return true;
        bool inside = PointInsideMesh(*mesh, x.p, CVec3(0, 1, 0));
        DistanceVisitor dist(x.p, 1.0f, *mesh);
        mesh->SpatialIndex()->QuerySphere(&dist, x.p, 1.0f);
        float d = inside ? -dist.m_Best : dist.m_Best;
        if (!(d > x.result))
            x.result = d;
        return true;
    });
    return ctx.result;
}
