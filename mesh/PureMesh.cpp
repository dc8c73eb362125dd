/*
 * Does the work both mesh kinds share: the lifetime of the shared stores, dirty flags, normals,
 * bounds, area, centroid and vertex colours. Generic loops reach records through the virtual
 * Vertex, Face and FaceVertices, while normals, bounds and triangle counting read a quad mesh's
 * stores directly. Flags on vertices and faces drive partial normal updates, so they must be set
 * before ComputeNormals runs without all. The colour writers size the store with ReserveColours
 * first, then index it by vertex.
 */
#include "mesh/PureMesh.h"
#include "mesh/DVisitor.h"
#include "curves/CSkinBinding.h"
#include "mesh/MeshOctreeNode.h"
#include "foundation/VecMath.h"
#include "mesh/MeshVec.h"
#include "mesh/QuadMesh.h"
#include <algorithm>
#include <cmath>

PureMesh::PureMesh() = default;

PureMesh::~PureMesh()
{
    // The mesh owns both its index and its skin binding.
    DeleteSpatialIndex();
    delete m_Skin;
    m_Skin = nullptr;
}

PureMesh& PureMesh::operator=(const PureMesh& src)
{
    if (this == &src)
        return *this;
    // The index was built over the faces held before the assignment, so it is dropped rather than
    // copied.
    DeleteSpatialIndex();
    m_MaskActive = src.m_MaskActive;
    m_Curvature = src.m_Curvature;
    m_Colours.CopyFrom(src.m_Colours);
    m_UVPoints.CopyFrom(src.m_UVPoints);
    return *this;
}

void PureMesh::Clear()
{
    FlagsChangedEverywhere();
    m_UVPoints.Free();
    m_Colours.Free();
}

void PureMesh::DeleteSpatialIndex()
{
    delete m_SpatialIndex;
    // Null is how PointInsideMesh knows that the index must be built again.
    m_SpatialIndex = nullptr;
}

void PureMesh::MarkAllDirty()
{
    // The loops below set flags directly, which the flag lists would not notice.
    FlagsChangedEverywhere();
    for (int32_t f = 0, n = FaceCount(); f < n; ++f)
        Face(f)->flags = 1;
    for (int32_t i = 0, n = VertexCount(); i < n; ++i)
        Vertex(i)->flags = 1;
}

namespace {
// Each flagged face's corner normal sum goes to its corners, and the flagged
// vertices keep their sums made unit (all: every face and vertex). Answers
// the triangles of all faces.
// pointAt serves the walks over every point, vertexAt the corners faces name.
template <class PointAt, class VertexAt, class FaceFlagged, class Corners>
int32_t WholeMeshNormals(bool all, int32_t nv, int32_t nf, PointAt pointAt, VertexAt vertexAt, FaceFlagged flagged,
                         Corners corners)
{
    // Three passes in fixed order: clear the sums, add up the faces, normalise. A flagged vertex
    // gets a full normal only if all the faces around it are flagged too, since its sum restarts
    // from zero and unflagged faces add nothing.
    int32_t total = 0;
    for (int32_t i = 0; i < nv; ++i) {
        QPoint* p = pointAt(i);
        if (all || p->flags)
            p->normalAcc = CVec3(0, 0, 0);
    }
    for (int32_t f = 0; f < nf; ++f) {
        int32_t idx[4];
        const int n = corners(f, idx);
        // Counted before the skip, so a partial update still answers the total for the whole mesh:
        // a triangle adds 1, a quad 2.
        total += n - 2;
        if (!all && !flagged(f))
            continue;
        CVec3 pos[4];
        for (int k = 0; k < n; ++k)
            pos[k] = vertexAt(idx[k])->pos;
        CVec3 sum = CornerNormalSum(pos, n);
        // Unflagged corners collect a sum as well, but their normal stays as it was, and the sum
        // is cleared before it is next used.
        for (int k = 0; k < n; ++k)
            vertexAt(idx[k])->normalAcc += sum;
    }
    for (int32_t i = 0; i < nv; ++i) {
        QPoint* p = pointAt(i);
        if (all || p->flags) {
            Vec3Normalize(p->normalAcc);
            p->normal = p->normalAcc;
        }
    }
    return total;
}
} // namespace

void PureMesh::ComputeNormals(CEditItem*, bool all)
{
    if (all)
        FlagsChangedEverywhere();
    // The lists describe flagged records only, so a full update cannot use them. The triangle
    // count is not touched on this path.
    if (!all && !AsQuadMesh() && FlaggedVertexList()) {
        // Only flagged faces and vertices take part: walk the lists.
        ForFlaggedVertices([&](int32_t i) {
            QPoint* p = Vertex(i);
            if (p->flags)
                p->normalAcc = CVec3(0, 0, 0);
        });
        ForFlaggedFaces([&](int32_t f) {
            // A list names records whose flags may be set, so each flag is still tested.
            if (!Face(f)->flags)
                return;
            int32_t idx[4];
            // FaceVertices answers 1 or 2 triangles; adding 2 gives 3 or 4 corners.
            int n = FaceVertices(f, idx[0], idx[1], idx[2], idx[3]) + 2;
            CVec3 pos[4];
            for (int k = 0; k < n; ++k)
                pos[k] = Vertex(idx[k])->pos;
            CVec3 sum = CornerNormalSum(pos, n);
            for (int k = 0; k < n; ++k)
                Vertex(idx[k])->normalAcc += sum;
        });
        ForFlaggedVertices([&](int32_t i) {
            QPoint* p = Vertex(i);
            if (p->flags) {
                Vec3Normalize(p->normalAcc);
                p->normal = p->normalAcc;
            }
        });
        return;
    }
    if (QuadMesh* q = AsQuadMesh()) {
        // The records reached directly: a surface rebuild comes here with
        // every point of its grid.
        // Corners go through the checked store: a face may name a point
        // that is not there.
        const QFace* faces = q->m_Faces.GetData();
        QPoint* points = q->m_Points.GetData();
        q->m_TriangleCount = WholeMeshNormals(
            all, q->m_Points.GetSize(), q->m_Faces.GetSize(), [points](int32_t i) { return points + i; },
            [q](int32_t i) { return &q->m_Points[i]; },
            [faces](int32_t f) { return faces[f].flags != 0; },
            [faces](int32_t f, int32_t* idx) {
                const QFace& face = faces[f];
                idx[0] = face.v[0], idx[1] = face.v[1], idx[2] = face.v[2], idx[3] = face.v[3];
                return face.v[2] == face.v[3] ? 3 : 4;
            });
    } else {
        WholeMeshNormals(
            all, VertexCount(), FaceCount(), [this](int32_t i) { return Vertex(i); }, [this](int32_t i) { return Vertex(i); },
            [this](int32_t f) { return Face(f)->flags != 0; },
            [this](int32_t f, int32_t* idx) { return FaceVertices(f, idx[0], idx[1], idx[2], idx[3]) + 2; });
    }
}

// Grows the box given, minimum in the first three floats and maximum in the last three. The caller
// must fill it beforehand; an empty mesh leaves it unchanged. A NaN coordinate fails each
// comparison and is passed over.
void PureMesh::GetBounds(float* box)
{
    // Kept in locals: through the pointer every store could change a point.
    auto grow = [box](int32_t n, auto point) {
        float b0 = box[0], b1 = box[1], b2 = box[2], b3 = box[3], b4 = box[4], b5 = box[5];
        for (int32_t i = 0; i < n; ++i) {
            const CVec3& p = point(i);
            b0 = std::min(b0, p.x);
            b1 = std::min(b1, p.y);
            b2 = std::min(b2, p.z);
            b3 = std::max(b3, p.x);
            b4 = std::max(b4, p.y);
            b5 = std::max(b5, p.z);
        }
        box[0] = b0, box[1] = b1, box[2] = b2, box[3] = b3, box[4] = b4, box[5] = b5;
    };
    // A quad mesh's records are read directly, without a call a point.
    if (QuadMesh* q = AsQuadMesh()) {
        const QPoint* points = q->m_Points.GetData();
        grow(q->m_Points.GetSize(), [points](int32_t i) -> const CVec3& { return points[i].pos; });
    } else {
        grow(VertexCount(), [this](int32_t i) -> const CVec3& { return Vertex(i)->pos; });
    }
}

float TriangleArea(const CVec3& p0, const CVec3& p1, const CVec3& p2)
{
    // The cross product's length is the parallelogram's area: legs of 3 and 4 at a right angle
    // give 12, halved to 6.
    return 0.5f * Cross(p1 - p0, p2 - p0).Length();
}

float PureMesh::SurfaceArea()
{
    float area = 0;
    for (int32_t f = 0, n = FaceCount(); f < n; ++f) {
        int32_t a, b, c, d;
        int kind = FaceVertices(f, a, b, c, d);
        area += TriangleArea(Vertex(a)->pos, Vertex(b)->pos, Vertex(c)->pos);
        // A quad is split along the diagonal from a to c, so a bent one is measured as those two
        // triangles.
        if (kind == 2)
            area += TriangleArea(Vertex(a)->pos, Vertex(c)->pos, Vertex(d)->pos);
    }
    return area;
}

void PureMesh::ReserveColours()
{
    const DWORD white = 0xFFFFFFFF;
    int32_t n = VertexCount();
    m_Colours.Reserve(n, AsDynaMesh() != nullptr, true, &white);
    // One colour per vertex, so the callers' loops up to VertexCount stay within the store.
    m_Colours.count = n;
}

void PureMesh::MaskToColours()
{
    FlagsChangedEverywhere();
    ReserveColours();
    for (int32_t i = 0, n = VertexCount(); i < n; ++i) {
        float w = Vertex(i)->mask * 255.0f;
        int g = (w >= 255.0f) ? 255 : (w > 0.0f ? int(w) : 0); // NaN gives 0
        // The multiplication copies the grey into all three channels and the old alpha stays: a
        // mask of 0.5 gives 127, or 0x7F7F7F.
        m_Colours[i] = (m_Colours[i] & 0xFF000000u) | (DWORD(g) * 0x010101u);
    }
}

void PureMesh::SetColourBits(DWORD mask, DWORD values)
{
    FlagsChangedEverywhere();
    ReserveColours();
    // Bits set in mask come from values, the rest stay: mask 0x00FF0000 with values 0x00800000
    // turns white into 0xFF80FFFF.
    for (int32_t i = 0, n = VertexCount(); i < n; ++i)
        m_Colours[i] = (mask & values) | (~mask & m_Colours[i]);
}

void PureMesh::UpdateTriangleCount()
{
    QuadMesh* q = AsQuadMesh();
    if (!q)
        return;
    // A quad whose last two corners meet is one triangle.
    int32_t total = 0;
    const QFace* faces = q->m_Faces.GetData();
    for (int32_t f = 0, n = q->m_Faces.GetSize(); f < n; ++f)
        total += faces[f].v[2] == faces[f].v[3] ? 1 : 2;
    q->m_TriangleCount = total;
}

// The plain mean of the vertices, not weighted by area, so densely divided parts pull it towards
// them.
CVec3 PureMesh::Centroid()
{
    int32_t n = VertexCount();
    CVec3 sum(0, 0, 0);
    if (n <= 0)
        return sum; // an empty mesh has no mean: the origin
    for (int32_t i = 0; i < n; ++i)
        sum += Vertex(i)->pos;
    return sum * (1.0f / float(n));
}

namespace {
struct SkinColourSum
{
    float r = 0, g = 0, b = 0;
};

// Called once per bone of a vertex, with ctx pointing at that vertex's SkinColourSum. The bone
// colour's alpha is ignored.
void AddBoneColour(void* ctx, DWORD argb, float weight)
{
    SkinColourSum* s = static_cast<SkinColourSum*>(ctx);
    s->r += float((argb >> 16) & 0xFF) / 255.0f * weight;
    s->g += float((argb >> 8) & 0xFF) / 255.0f * weight;
    s->b += float(argb & 0xFF) / 255.0f * weight;
}

DWORD ClampByte(float v)
{
    float s = v * 255.0f;
    // Limits are tested before the cast because converting an out-of-range float to int is
    // undefined; NaN fails both tests and gives 0.
    return s >= 255.0f ? 255u : (s > 0.0f ? DWORD(int(s)) : 0u);
}
} // namespace

void PureMesh::SkinWeightsToColours()
{
    FlagsChangedEverywhere();
    ReserveColours();
    for (int32_t i = 0, n = VertexCount(); i < n; ++i) {
        // Starts from zero for each vertex, so one without bones, or a mesh without a skin, comes
        // out opaque black.
        SkinColourSum sum;
        if (m_Skin)
            m_Skin->VisitVertexBones(i, &sum, AddBoneColour);
        // Red at weight 0.75 and blue at 0.25 give 191 and 63, packed as 0xFFBF003F.
        m_Colours[i] = 0xFF000000u | (ClampByte(sum.r) << 16) | (ClampByte(sum.g) << 8) | ClampByte(sum.b);
    }
}
