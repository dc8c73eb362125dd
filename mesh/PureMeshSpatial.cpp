// The spatial index, region queries and ray picks of PureMesh.
#include "mesh/MeshOctreeNode.h"
#include "mesh/MeshVec.h"
#include "mesh/PureMesh.h"
#include "mesh/Ray2DVisitor.h"
#include "mesh/SpatialVisitor.h"
#include "mesh/SpatialVisitorPill.h"
#include <algorithm>
#include <cfloat>
#include <memory>

// Keeps an octree over the faces and answers region queries and ray picks. A rebuild creates a
// root around the mesh and inserts the faces one by one; each face remembers its leaf, so an
// update can move just the flagged ones. A face that no longer fits the root triggers another
// rebuild. Region queries prepare a visitor for the caller to run, while ray picks build a missing
// index themselves and run their visitor at once.
void PureMesh::RebuildSpatialIndex()
{
    // The flag is cleared even when a face's indices raise.
    struct Flag
    {
        bool& on;
        explicit Flag(bool& f) : on(f) { on = true; }
        ~Flag() { on = false; }
    } flag(m_RebuildingIndex);
    DeleteSpatialIndex();
    float box[6] = {1e14f, 1e14f, 1e14f, -1e14f, -1e14f, -1e14f};
    GetBounds(box);
    // The box starts inverted, so a mesh that sets no bounds arrives here with -1..1 on each axis
    // as the result. A mesh flat in x is widened the same way.
    if (!(box[3] > box[0])) {
        for (int i = 0; i < 3; ++i) {
            box[i] = std::min(box[i], -1.0f);
            box[i + 3] = std::max(box[i + 3], 1.0f);
        }
    }
    CVec3 centre((box[0] + box[3]) * 0.5f, (box[1] + box[4]) * 0.5f, (box[2] + box[5]) * 0.5f);
    float extent = std::max(std::max(box[3] - box[0], box[4] - box[1]), box[5] - box[2]);
    // The root is sized at three times the longest side, leaving room for faces to move before
    // they force a rebuild.
    m_SpatialIndex = new MeshOctreeNode(centre, 3.0f * extent);
    for (int32_t f = 0, n = FaceCount(); f < n; ++f)
        InsertFace(f, false);
}

// Returns true only when the call led to a full rebuild, which has already placed this face along
// with the rest.
bool PureMesh::InsertFace(int32_t f, bool reinsert)
{
    int32_t idx[4];
    int n = FaceVertices(f, idx[0], idx[1], idx[2], idx[3]) + 2;
    CVec3 lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    for (int k = 0; k < n; ++k) {
        const CVec3& p = Vertex(idx[k])->pos;
        lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y), lo.z = std::min(lo.z, p.z);
        hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y), hi.z = std::max(hi.z, p.z);
    }
    CVec3 centre = (lo + hi) * 0.5f;
    // Half the longest side of the face's box, the measure compared with a node's m_Half.
    float size = 0.5f * std::max(std::max(hi.x - lo.x, hi.y - lo.y), hi.z - lo.z);

    QFaceHead* face = Face(f);
    MeshOctreeNode* old = reinsert ? face->leaf : nullptr;
    MeshOctreeNode* start;
    // Small edits usually leave a face near its old leaf, so the search starts there when it still
    // fits and saves the descent from the root.
    if (old && old->m_Half >= size && old->Contains(centre))
        start = old;
    else if (m_SpatialIndex && size <= m_SpatialIndex->m_Half && m_SpatialIndex->Contains(centre))
        start = m_SpatialIndex;
    else if (!m_RebuildingIndex || !m_SpatialIndex) {
        // Only a face outside the root gets here. During a rebuild this branch is skipped and the
        // root takes the face anyway; otherwise the two methods would call each other without end.
        RebuildSpatialIndex();
        return true;
    } else
        start = m_SpatialIndex;

    MeshOctreeNode* leaf = MeshOctreeNode::FindOrCreateLeaf(start, centre, size, 1);
    if (old) {
        if (leaf == old)
            return false;
        // The face leaves its old bucket before joining the new one, so it is never listed twice.
        old->BucketRemove(f);
    }
    leaf->BucketAppend(f);
    face->leaf = leaf;
    return false;
}

void PureMesh::UpdateSpatialIndex()
{
    // A missing index is not created here, because ray picks do that on demand.
    if (!m_SpatialIndex)
        return;
    // The list, when there is one, saves scanning all faces. Its entries are still checked for
    // flags before being inserted again.
    if (const std::vector<int32_t>* list = FlaggedFaceList()) {
        // A rebuild from within InsertFace holds every face: stop there.
        for (int32_t f : *list)
            if (Face(f)->flags && InsertFace(f, true))
                return;
        return;
    }
    for (int32_t f = 0, n = FaceCount(); f < n; ++f)
        if (Face(f)->flags && InsertFace(f, true))
            return;
}

int32_t PureMesh::WalkSpatialIndex()
{
    if (m_SpatialIndex)
        m_SpatialIndex->Walk();
    return FaceCount();
}

SpatialVisitorBase* PureMesh::SphereQuery(const CVec3& centre, float radius)
{
    SpatialVisitor& v = QueryVisitor<SpatialVisitor>(kSphereQuery);
    // This only stores the query; nothing is visited until the visitor is run, for example by
    // MarkFacesByVisitor.
    v.SetQuery(this, centre, radius);
    return &v;
}

SpatialVisitorBase* PureMesh::PillQuery(const CVec3& p0, const CVec3& p1, float radius)
{
    const CVec3 edge = p1 - p0;
    // Below a length of about 0.00003 the pill has no usable axis, so a sphere around p0 stands
    // in.
    if (Dot(edge, edge) < 1e-9f)
        return SphereQuery(p0, radius);
    SpatialVisitorPill& v = QueryVisitor<SpatialVisitorPill>(kPillQuery);
    v.SetQuery(this, p0, p1, radius);
    return &v;
}

void PureMesh::MarkFacesByVisitor(SpatialVisitorBase* visitor)
{
    FlagsChangedEverywhere();
    // Old flags would look like hits of this query, so they are cleared before the run. A null
    // visitor therefore just clears the marks.
    for (int32_t i = 0, n = VertexCount(); i < n; ++i)
        Vertex(i)->flags = 0;
    for (int32_t f = 0, n = FaceCount(); f < n; ++f)
        Face(f)->flags = 0;
    if (visitor)
        visitor->Run();
    for (int32_t f = 0, n = FaceCount(); f < n; ++f) {
        int32_t idx[4];
        int k = FaceVertices(f, idx[0], idx[1], idx[2], idx[3]) + 2;
        for (int c = 0; c < k; ++c)
            if (Vertex(idx[c])->flags & 1) {
                // One touched corner is enough to mark the face; the bit is added so that other
                // face bits survive.
                Face(f)->flags |= 2;
                break;
            }
    }
}

namespace {
void PrepareRay(const CVec3& origin, const CVec3& direction, float* ray)
{
    CVec3 d = direction;
    float len = d.Length();
    // A zero direction is kept as it is, avoiding a division by zero.
    if (len != 0.0f)
        d /= len;
    ray[0] = origin.x, ray[1] = origin.y, ray[2] = origin.z;
    ray[3] = d.x, ray[4] = d.y, ray[5] = d.z;
}
} // namespace

bool PureMesh::IntersectRay(const CVec3& origin, const CVec3& direction, CVec3* hit, float* distance)
{
    float ray[6];
    PrepareRay(origin, direction, ray);
    if (!m_SpatialIndex)
        RebuildSpatialIndex();
    // The visitor gets the caller's output pointers, and the tree walk feeds it through QueryRay.
    RayVisitor visitor(this, ray, hit, distance);
    m_SpatialIndex->QueryRay(&visitor, ray);
    return visitor.Hit();
}

bool PureMesh::IntersectRay2D(const CVec3& origin, const CVec3& direction, CVec3* hit, float* distance, float* uv,
                              float* texelStretch)
{
    float ray[6];
    PrepareRay(origin, direction, ray);
    if (!m_SpatialIndex)
        RebuildSpatialIndex();
    Ray2DVisitor visitor(this, ray, hit, distance, texelStretch);
    m_SpatialIndex->QueryRay(&visitor, ray);
    if (uv) {
        uv[0] = visitor.m_U;
        uv[1] = visitor.m_V;
    }
    return visitor.Hit();
}

void PureMesh::InterpolateUV(int32_t a, int32_t b, int32_t c, float u, float v, float* out)
{
    auto at = [this](int32_t i) {
        if (i < 0 || i >= m_UVPoints.count)
            return CVec3(0, 0, 0); // a face without valid UV points reads (0, 0)
        return CVec3(m_UVPoints[i].u, m_UVPoints[i].v, 0);
    };
    CVec3 A = at(a), B = at(b), C = at(c);
    // u leads from a toward b and v from a toward c: (0, 0) gives a, and u = v = 0.5 gives the
    // midpoint of b and c.
    out[0] = A.x + (B.x - A.x) * u + (C.x - A.x) * v;
    out[1] = A.y + (B.y - A.y) * u + (C.y - A.y) * v;
}

float PureMesh::TexelStretch(int32_t a, int32_t b, int32_t c, const CVec3& p0, const CVec3& p1, const CVec3& p2)
{
    auto at = [this](int32_t i) {
        if (i < 0 || i >= m_UVPoints.count)
            return CVec3(0, 0, 0);
        return CVec3(m_UVPoints[i].u, m_UVPoints[i].v, 0);
    };
    CVec3 A = at(a), B = at(b), C = at(c);
    float uvLen = (B - A).Length() + (C - B).Length() + (A - C).Length();
    float len = (p1 - p0).Length() + (p2 - p1).Length() + (p0 - p2).Length();
    // Ratio of the two perimeters: 1.2 in texture space over 12 in the mesh gives 0.1. A triangle
    // collapsed to a point gives 0 instead of a division by zero.
    return len < 1e-9f ? 0.0f : uvLen / len;
}
