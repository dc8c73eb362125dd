/*
 * Extrudes the masked region of a mesh. Faces whose corners are all masked supply the border
 * edges, and each border vertex grows a ring of copies at its own position. Partly masked faces
 * are moved to the far end of the rings, quads join neighbouring rings into a wall, and a profile
 * spreads the copies apart. Finally all points still masked above 0.5 travel along the direction,
 * so the mask values given to the ring decide which part of the wall moves.
 */
#include "mesh/QuadRings.h"
#include "foundation/VecMath.h"
#include "render/CEditor.h"
#include "mesh/RailCurve.h"

// Steps 1 to n - 2 are consecutive new points. With n = 8 and firstNew = 100, step 1 is 100, step
// 6 is 105, and step 7 comes from last.
int32_t RingVertex(const RingRecord& r, int i, int n)
{
    if (i == 0)
        return r.border;
    if (i == n - 1)
        return r.last;
    return r.firstNew + i - 1;
}

CVec3 ViewDirection()
{
    float eye[3], at[3], up[3];
    if (!GetMainCamera(eye, at, up))
        return CVec3(0, 0, 0);
    return RailNormalise(CVec3(at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]));
}

int32_t AddPointLike(QuadMesh& mesh, const CVec3& pos, int32_t like)
{
    int32_t before = mesh.VertexCount();
    int32_t i = mesh.AddPoint(pos);
    // The colour is added only if the store matched the point count beforehand; otherwise the new
    // entry would land on the wrong index.
    if (mesh.m_Colours.count == before && before > 0 && like >= 0 && like < before)
        mesh.m_Colours.Append(mesh.m_Colours[like]);
    return i;
}

void ClassifyMaskedFaces(QuadMesh& mesh, FaceSet* full, FaceSet* partial)
{
    for (int32_t f = 0; f < mesh.FaceCount(); ++f) {
        const QFace& q = mesh.m_Faces[f];
        int n = q.CornerCount(), masked = 0;
        for (int k = 0; k < n; ++k)
            if (mesh.m_Points[q.v[k]].mask > 0.5f)
                ++masked;
        if (masked == n)
            full->insert(f);
        else if (masked > 0)
            partial->insert(f);
    }
}

namespace {
void AddFaceEdges(const QFace& q, MeshEdgeSet* edges)
{
    int n = q.CornerCount();
    // Edges are directed along the winding. Quads (0, 1, 2, 3) and (1, 4, 5, 2) contribute (1, 2)
    // and (2, 1), so their shared edge has its reverse in the set and is no border.
    for (int k = 0; k < n; ++k)
        edges->insert({q.v[k], q.v[(k + 1) % n]});
}
} // namespace

void CollectFaceEdges(QuadMesh& mesh, const FaceSet& faces, MeshEdgeSet* edges)
{
    for (int32_t f : faces)
        AddFaceEdges(mesh.m_Faces[f], edges);
}

void CollectAllEdges(QuadMesh& mesh, MeshEdgeSet* edges)
{
    for (int32_t f = 0; f < mesh.FaceCount(); ++f)
        AddFaceEdges(mesh.m_Faces[f], edges);
}

bool IsBorderEdge(const MeshEdgeSet& edges, const std::pair<int32_t, int32_t>& e)
{
    return edges.find({e.second, e.first}) == edges.end();
}

void AddRingVertex(int32_t p, const CVec3& edgeDir, QuadMesh& mesh, RingMap& rings, int n, bool makeLast)
{
    auto it = rings.find(p);
    // A vertex seen again only adds its edge direction; its copies are made once.
    if (it != rings.end()) {
        it->second.edgeDir += edgeDir;
        ++it->second.edgeCount;
        return;
    }
    RingRecord r;
    r.border = p;
    r.firstNew = mesh.VertexCount();
    r.last = -1;
    r.normal = mesh.m_Points[p].normal;
    r.edgeDir = edgeDir;
    r.edgeCount = 1;
    mesh.m_Points[p].mask = 1;
    // Without makeLast, last stays -1 and must be set before RingVertex is asked for the final
    // step.
    int copies = makeLast ? n - 1 : n - 2;
    CVec3 pos = mesh.m_Points[p].pos;
    for (int step = 1; step <= copies; ++step) {
        int32_t v = AddPointLike(mesh, pos, p);
        QPoint& q = mesh.m_Points[v];
        q.normalAcc = CVec3(0, 0, 0);
        // Steps 0 to 3 are masked and move with the region; later steps stay behind. With eight
        // steps that splits the ring in half.
        q.mask = step <= 3 ? 1.0f : 0.0f;
    }
    if (makeLast && n >= 1) {
        r.last = n == 1 ? p : r.firstNew + n - 2;
        mesh.m_Points[r.last].mask = 0;
    }
    rings.emplace(p, r);
}

void BuildRings(QuadMesh& mesh, const MeshEdgeSet& edges, RingMap& rings, int n, bool makeLast,
                const CVec3* referenceNormal)
{
    for (const auto& e : edges) {
        if (!IsBorderEdge(edges, e))
            continue;
        CVec3 dir = RailNormalise(mesh.m_Points[e.second].pos - mesh.m_Points[e.first].pos);
        AddRingVertex(e.first, dir, mesh, rings, n, makeLast);
        AddRingVertex(e.second, dir, mesh, rings, n, makeLast);
    }
    // The summed edge directions become an average heading at the vertex. If they cancel out, side
    // is zero and the profile cannot shift that ring sideways.
    for (auto& [v, r] : rings) {
        r.edgeDir = RailNormalise(r.edgeDir);
        r.side = RailNormalise(Cross(r.edgeDir, referenceNormal ? *referenceNormal : r.normal));
    }
}

// Moves the corners of partly masked faces from the border to the last ring step, which stays with
// the unmoved mesh. Fully masked faces keep the border vertices. All four slots are checked so
// that a triangle's repeated corner follows, and last must already be set.
void ReattachPartialFaces(QuadMesh& mesh, const FaceSet& faces, const RingMap& rings)
{
    for (int32_t f : faces) {
        QFace& q = mesh.m_Faces[f];
        for (int k = 0; k < 4; ++k) {
            auto it = rings.find(q.v[k]);
            if (it != rings.end())
                q.v[k] = it->second.last;
        }
    }
}

void BuildRingWalls(QuadMesh& mesh, const MeshEdgeSet& edges, const RingMap& rings, int n)
{
    for (const auto& e : edges) {
        if (!IsBorderEdge(edges, e))
            continue;
        const RingRecord& s = rings.at(e.first);
        const RingRecord& t = rings.at(e.second);
        // Makes n - 1 quads per border edge. Each begins from t to s, against the direction of the
        // masked face's edge, so the wall's winding matches its neighbour's.
        for (int i = 1; i < n; ++i)
            mesh.AddQuad(RingVertex(t, i - 1, n), RingVertex(s, i - 1, n), RingVertex(s, i, n), RingVertex(t, i, n));
    }
}

void ApplyProfile(QuadMesh& mesh, const RingMap& rings, const CVec3& direction, const ProfileStep* profile, int n)
{
    for (const auto& [v, r] : rings)
        for (int i = 0; i < n; ++i) {
            QPoint& p = mesh.m_Points[RingVertex(r, i, n)];
            p.pos += r.side * profile[i].a;
            p.pos -= direction * profile[i].b;
        }
}

void MoveMasked(QuadMesh& mesh, const CVec3& offset)
{
    for (int32_t i = 0; i < mesh.VertexCount(); ++i) {
        QPoint& p = mesh.m_Points[i];
        if (p.mask > 0.5f)
            p.pos += offset;
    }
}

void ExtrudeProfile(QuadMesh& mesh, const CVec3& direction, float distance, const ProfileStep* profile, int n)
{
    FaceSet full, partial;
    // Classification has to precede BuildRings, which changes the masks of border vertices and
    // adds points.
    ClassifyMaskedFaces(mesh, &full, &partial);
    MeshEdgeSet edges;
    CollectFaceEdges(mesh, full, &edges);
    RingMap rings;
    BuildRings(mesh, edges, rings, n, true, nullptr);
    ReattachPartialFaces(mesh, partial, rings);
    BuildRingWalls(mesh, edges, rings, n);
    ApplyProfile(mesh, rings, direction, profile, n);
    MoveMasked(mesh, direction * distance);
    mesh.FinishEdit();
}

void QuadMesh::Extrude(float distance, float bevel, bool invert)
{
    float d = invert ? -distance : distance;
    CVec3 v = ViewDirection();
    // Turning the direction round instead of keeping a negative distance makes the profile bevel
    // the same way for inward and outward pulls. Without a camera the direction is zero, and only
    // the sideways offsets remain.
    if (d < 0) {
        v = -v;
        d = -d;
    }
    const float b = bevel;
    // With distance 10 and bevel 1, steps 0 to 3 end at 10, 10, 9.5 and 9 along the direction, and
    // steps 4 to 7 at 1, 0.5, 0 and 0.
    const ProfileStep profile[8] = {{-b, 0},       {-0.5f * b, 0}, {0, 0.5f * b}, {0, b},
                                    {0, -b},       {0, -0.5f * b}, {0.5f * b, 0}, {b, 0}};
    ExtrudeProfile(*this, v, d, profile, 8);
}
