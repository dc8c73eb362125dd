// Region queries of the adaptive mesh.
#include "mesh/DynaMesh.h"
#include "exchange/CMisc.h"
#include "mesh/DynaSpatialVisitor.h"
#include "mesh/MeshOctreeNode.h"
#include "mesh/TriangleDistance.h"
#include <algorithm>
#include <cmath>

namespace {
// Reflects a point across the plane x = 0, which is the symmetry plane of mirrored sculpting.
CVec3 MirrorX(const CVec3& p) { return CVec3(-p.x, p.y, p.z); }
} // namespace

// m_Dyna ends null for a null mesh, and Visit and Run test it before they touch any triangle.
void SpatialVisitorDyna::SetMesh(PureMesh* mesh)
{
    m_Mesh = mesh;
    m_Dyna = mesh ? mesh->AsDynaMesh() : nullptr;
}

// Records a hit by flagging the triangle and its three corners and storing the root of the squared
// distance. In the mirror pass a triangle already flagged keeps the smaller distance: 0.5 from the
// real pass and 0.2 from the mirrored one leave 0.2. This relies on the triangle flags being zero
// before Run, since a leftover 1 would bring an old queryDist into the minimum.
void SpatialVisitorDyna::MarkTriangle(int32_t t, bool within, float distSq)
{
    if (!within)
        return;
    DynaMesh& m = *m_Dyna;
    DynaTriangle& tri = m.T(t);
    float d = std::sqrt(distSq);
    if (m_MirrorPass && (tri.flags & 1))
        d = std::min(d, tri.queryDist);
    // Plain assignment drops bit 2, so the spreading to neighbours has to come after the visitor
    // has run.
    tri.flags = 1;
    tri.queryDist = d;
    int32_t a, b, c, e;
    m.FaceVertices(t, a, b, c, e);
    m.V(a).flags = m.V(b).flags = m.V(c).flags = 1;
    m.NoteFlaggedTriangle(t, a, b, c);
}

void DynaSpatialVisitor::SetQuery(PureMesh* mesh, const CVec3& centre, float radius)
{
    SetMesh(mesh);
    m_Centre = centre;
    m_Radius = radius;
}

// The octree passes on whole buckets, so the exact test is made here. Entries that are out of
// range or whose triangle has a negative first are skipped before their corners are read.
void DynaSpatialVisitor::Visit(int32_t face)
{
    if (!m_Dyna || !m_Dyna->ValidTri(face) || m_Dyna->T(face).first < 0)
        return;
    int32_t a, b, c, d;
    m_Dyna->FaceVertices(face, a, b, c, d);
    float d2 = 0;
    bool within = PointTriangleWithin(m_Centre, m_Radius, m_Dyna->V(a).pos, m_Dyna->V(b).pos, m_Dyna->V(c).pos, nullptr, &d2);
    MarkTriangle(face, within, d2);
}

float DynaSpatialVisitor::DistanceToTriangle(const CVec3& p0, const CVec3& p1, const CVec3& p2)
{
    float d = PointTriangleDistance(m_Centre, p0, p1, p2);
    if (CMisc::Option(OPT_MIRROR_SCULPT_BRUSHES))
        d = std::min(d, PointTriangleDistance(MirrorX(m_Centre), p0, p1, p2));
    return d;
}

// The real pass goes first, because only the mirror pass merges its distance with what is already
// stored. Without a mesh, an index or an adaptive mesh nothing gets flagged.
void DynaSpatialVisitor::Run()
{
    MeshOctreeNode* root = m_Mesh ? m_Mesh->SpatialIndex() : nullptr;
    if (!root || !m_Dyna)
        return;
    m_MirrorPass = false;
    root->QuerySphere(this, m_Centre, m_Radius);
    if (CMisc::Option(OPT_MIRROR_SCULPT_BRUSHES)) {
        CVec3 real = m_Centre;
        // Visit measures from m_Centre, so the mirrored centre has to sit in the member and not
        // just be passed to the query.
        m_Centre = MirrorX(real);
        m_MirrorPass = true;
        root->QuerySphere(this, m_Centre, m_Radius);
        m_MirrorPass = false;
        // Distances asked later measure to the nearer of both shapes.
        m_Centre = real;
    }
}

void DynaSpatialVisitorPill::SetQuery(PureMesh* mesh, const CVec3& p0, const CVec3& p1, float radius)
{
    SetMesh(mesh);
    m_P0 = p0;
    m_P1 = p1;
    m_Radius = radius;
    m_RadiusSq = radius * radius;
}

// Compares squares, so a root is taken only for hits: with radius 0.5 the limit is 0.25, and a d2
// of 0.16 is flagged with distance 0.4. A triangle at exactly the radius stays out.
void DynaSpatialVisitorPill::Visit(int32_t face)
{
    if (!m_Dyna || !m_Dyna->ValidTri(face) || m_Dyna->T(face).first < 0)
        return;
    int32_t a, b, c, d;
    m_Dyna->FaceVertices(face, a, b, c, d);
    float d2 = SegmentTriangleEdgesDistanceSquared(m_P0, m_P1, m_Dyna->V(a).pos, m_Dyna->V(b).pos, m_Dyna->V(c).pos);
    MarkTriangle(face, m_RadiusSq > d2, d2);
}

float DynaSpatialVisitorPill::DistanceToTriangle(const CVec3& p0, const CVec3& p1, const CVec3& p2)
{
    float d2 = SegmentTriangleEdgesDistanceSquared(m_P0, m_P1, p0, p1, p2);
    if (CMisc::Option(OPT_MIRROR_SCULPT_BRUSHES)) {
        float m2 = SegmentTriangleEdgesDistanceSquared(MirrorX(m_P0), MirrorX(m_P1), p0, p1, p2);
        if (m2 < d2)
            d2 = m2;
    }
    return std::sqrt(d2);
}

// Both ends are mirrored together for the second pass, then put back, because DistanceToTriangle
// does its own mirroring from the real ends.
void DynaSpatialVisitorPill::Run()
{
    MeshOctreeNode* root = m_Mesh ? m_Mesh->SpatialIndex() : nullptr;
    if (!root || !m_Dyna)
        return;
    m_MirrorPass = false;
    root->QueryCapsule(this, m_P0, m_P1, m_Radius);
    if (CMisc::Option(OPT_MIRROR_SCULPT_BRUSHES)) {
        CVec3 r0 = m_P0, r1 = m_P1;
        m_P0 = MirrorX(r0);
        m_P1 = MirrorX(r1);
        m_MirrorPass = true;
        root->QueryCapsule(this, m_P0, m_P1, m_Radius);
        m_MirrorPass = false;
        m_P0 = r0;
        m_P1 = r1;
    }
}

// Only prepares the visitor; flags change when its Run is called.
SpatialVisitorBase* DynaMesh::SphereQuery(const CVec3& centre, float radius)
{
    DynaSpatialVisitor& v = QueryVisitor<DynaSpatialVisitor>(kDynaSphereQuery);
    v.SetQuery(this, centre, radius);
    return &v;
}

SpatialVisitorBase* DynaMesh::PillQuery(const CVec3& p0, const CVec3& p1, float radius)
{
    // A segment shorter than about 0.00003 has no usable direction and is answered as a sphere
    // around p0.
    CVec3 e = p1 - p0;
    if (e.x * e.x + e.y * e.y + e.z * e.z < 1e-9f)
        return SphereQuery(p0, radius);
    DynaSpatialVisitorPill& v = QueryVisitor<DynaSpatialVisitorPill>(kDynaPillQuery);
    v.SetQuery(this, p0, p1, radius);
    return &v;
}

// Rebuilds the flags from zero over the whole mesh. Bit 1 is a visitor's hit and bit 2 marks a
// triangle with a flagged corner, so a hit triangle ends at 3 and an unhit neighbour at 2. A null
// visitor just clears everything.
void DynaMesh::MarkFacesWholeMesh(SpatialVisitorBase* visitor)
{
    m_ListsExact = false;
    for (int32_t i = 0; i < m_VertCount; ++i)
        m_Verts[i].flags = 0;
    for (int32_t t = 0; t < m_TriCount; ++t)
        m_Tris[t].flags = 0;
    if (visitor)
        visitor->Run();
    for (int32_t t = 0; t < m_TriCount; ++t) {
        if (m_Tris[t].first < 0)
            continue;
        int32_t a, b, c, d;
        FaceVertices(t, a, b, c, d);
        if ((m_Verts[a].flags | m_Verts[b].flags | m_Verts[c].flags) & 1)
            m_Tris[t].flags |= 2;
    }
}

// Gives the flags of MarkFacesWholeMesh but clears and spreads only through the lists of flagged
// vertices and triangles. That holds only while the lists name everything flagged, hence the full
// pass whenever they may not.
void DynaMesh::MarkFacesByVisitor(SpatialVisitorBase* visitor)
{
    // Only the adaptive mesh's own visitors report what they flag.
    const bool reports = !visitor || dynamic_cast<SpatialVisitorDyna*>(visitor) != nullptr;
    if (!m_ListsExact || !reports || !IncrementalPaths()) {
        MarkFacesWholeMesh(visitor);
        if (reports && IncrementalPaths())
            ArmFlagLists();
        return;
    }
    SortFlagLists();
    LogListsForConsumers();
    // The weights of the old list stay until the next relaxation clears them.
    m_WeightVerts.insert(m_WeightVerts.end(), m_FlagVerts.begin(), m_FlagVerts.end());
    // Appending list after list piles up duplicates, and sorting each time would be wasteful. With
    // 1000 flagged vertices the duplicates are removed once there are more than 8096 entries.
    if (m_WeightVerts.size() > 4 * m_FlagVerts.size() + 4096) {
        std::sort(m_WeightVerts.begin(), m_WeightVerts.end());
        m_WeightVerts.erase(std::unique(m_WeightVerts.begin(), m_WeightVerts.end()), m_WeightVerts.end());
    }
    // The old lists are the only record of which flags to clear, so this comes before they are
    // emptied.
    for (int32_t v : m_FlagVerts)
        m_Verts[v].flags = 0;
    for (int32_t t : m_FlagTris)
        m_Tris[t].flags = 0;
    ClearFlagLists();
    if (visitor)
        visitor->Run();
    SortFlagLists();
    // Triangles with a flagged corner: on a clean manifold, the fans of the
    // flagged vertices.
    for (int32_t v : m_FlagVerts) {
        if (!(m_Verts[v].flags & 1))
            continue;
        // A triangle with two flagged corners is reached twice, which the OR makes harmless; it
        // also keeps the visitor's bit 1.
        WalkRing(v, m_HECount + 1, [&](int32_t h) {
            int32_t t = m_HE[h].tri;
            if (t >= 0 && m_Tris[t].first >= 0) {
                m_Tris[t].flags |= 2;
                ListTri(t);
            }
            return true;
        });
    }
    SortFlagLists();
}
