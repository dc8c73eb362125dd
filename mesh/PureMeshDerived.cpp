// Derived vertices (displacement, skinning), tangent frames and masked transforms.
#include "app/CEditItem.h"
#include "app/CTextureLibrary.h"
#include "exchange/CMisc.h"
#include "curves/CSkinBinding.h"
#include "mesh/MeshOctreeNode.h"
#include "foundation/VecMath.h"
#include "mesh/MeshVec.h"
#include "mesh/PureMesh.h"
#include "platform/d3d9/d3d9.h"
#include "render/CRecentPaths.h"
#include <cmath>
#include <string>

namespace {

// Builds the vertex data that follows from the mesh and the item's material: displaced and skinned
// copies in m_Derived, and tangent frames in m_Tangents. Displacement has to run before skinning,
// because skinning a displaced item deforms the records that displacement left there. Both end by
// recomputing the derived normals, using normalAcc of the mesh vertices as scratch space. Tangents
// are built separately from the base positions and the mapped texture coordinates. The masked
// transform then moves base vertices, derived records and tangents together, so they stay in step
// without a rebuild.
constexpr int kDisplacementLayer = 4;
constexpr int kBumpLayer = 5;

// The texture in one of the item's material layers, or none when the layer
// holds the neutral map (or nothing loaded). The neutral map's slot is the
// one a new material takes, also when its file could not be read.
IDirect3DTexture9* LayerMap(const CEditItem* item, int layer)
{
    if (!item)
        return nullptr;
    const CMaterial* material = const_cast<CEditItem*>(item)->GetEffectiveMaterial();
    if (!material)
        return nullptr;
    CTextureLibrary& library = GetTextureLibrary();
    const int32_t slot = material->textureSlots[layer];
    const std::string neutral = GetDefaultPath(6);
    if (slot == library.GetOrLoad(neutral, neutral))
        return nullptr;
    return library.GetTexture(slot);
}

// Read-only lock of the top level of a map of 4-byte texels.
bool LockMap(IDirect3DTexture9* texture, TexelView& view)
{
    D3DSURFACE_DESC desc{};
    if (!texture || FAILED(texture->GetLevelDesc(0, &desc)))
        return false;
    // The sampling code steps 4 bytes per texel, so a map in another format is refused here
    // instead of being misread.
    if (desc.Format != D3DFMT_A8R8G8B8 && desc.Format != D3DFMT_X8R8G8B8 && desc.Format != D3DFMT_A8B8G8R8 &&
        desc.Format != D3DFMT_X8B8G8R8)
        return false;
    D3DLOCKED_RECT rect{};
    if (FAILED(texture->LockRect(0, &rect, nullptr, D3DLOCK_READONLY)))
        return false;
    // A row may be padded but never shorter than its texels: a width of 256 needs a pitch of at
    // least 1024 bytes. The lock is already held at this point, so this exit has to release it.
    if (!rect.pBits || rect.Pitch < int64_t(desc.Width) * 4) {
        texture->UnlockRect(0);
        return false;
    }
    view.bits = static_cast<const BYTE*>(rect.pBits);
    view.width = int32_t(desc.Width);
    view.height = int32_t(desc.Height);
    view.pitch = rect.Pitch;
    // On success the texture stays locked and view.bits points into it, so the caller must unlock
    // level 0 after its last read.
    return true;
}

} // namespace

bool PureMesh::HasDisplacementMap(const CEditItem* item) const { return LayerMap(item, kDisplacementLayer) != nullptr; }

bool PureMesh::IsSkinned(const CEditItem* item) const
{
    return CSkinBinding::IsSkinned(item);
}

bool PureMesh::NeedsDerivedVertices(const CEditItem* item) const { return HasDisplacementMap(item) || IsSkinned(item); }

bool PureMesh::NeedsTangents(const CEditItem* item) const
{
    if (!item || !CMisc::Option(OPT_USE_SHADERS))
        return false;
    // The negligible-strength test comes first, so the texture library is consulted only when bump
    // mapping could show.
    return item->properties.GetParam(2) >= 1e-9f && LayerMap(item, kBumpLayer) != nullptr;
}

namespace {
// Copies the vertex positions and normals into the derived records.
void CopyVerticesToDerived(PureMesh* mesh)
{
    // The callers size m_Derived to the vertex count first. The texture coordinates in the records
    // are not touched here.
    for (int32_t i = 0, n = mesh->VertexCount(); i < n; ++i) {
        const QPoint* p = mesh->Vertex(i);
        mesh->m_Derived[i].pos = p->pos;
        mesh->m_Derived[i].normal = p->normal;
    }
}
} // namespace

void PureMesh::UpdateDisplacedVertices(CEditItem* item)
{
    if (!HasDisplacementMap(item))
        return;
    m_Derived.GrowDiscard(VertexCount());
    // Until a pass runs, the derived records show the undisplaced mesh.
    CopyVerticesToDerived(this);
    // The displacement pass samples at the u and v stored in each record, so they have to be
    // mapped before it runs.
    MapVertexTexCoords(item);
    ApplyDisplacement(item);
}

void PureMesh::MapVertexTexCoords(const CEditItem* item)
{
    int32_t nv = VertexCount();
    const TextureMapping map = item->MakeTextureMapping();
    // Vertices on a texture seam have several UV points but one derived record, so the last point
    // in the list decides where the map is sampled.
    for (int32_t k = 0; k < m_UVPoints.count; ++k) {
        const QUVPoint& uv = m_UVPoints[k];
        if (uv.vertex < 0 || uv.vertex >= nv || uv.vertex >= m_Derived.count)
            continue;
        DerivedVertex& d = m_Derived[uv.vertex];
        map(uv.u, uv.v, d.u, d.v);
    }
}

void PureMesh::ApplyDisplacement(CEditItem* item)
{
    const float s = item->properties.GetParam(0);
    DWORD passes = static_cast<DWORD>(item->properties.spare1);
    // A stored count of 0 still gives one pass when the strength is not negligible. With neither a
    // strength nor a count, the undisplaced copy stands.
    if (std::fabs(s) > 1e-9f && passes == 0)
        passes = 1;
    if (passes == 0)
        return;
    // Every pass starts again from the vertex positions, so the passes all
    // give the same result: one is enough, however large the stored count.
    IDirect3DTexture9* texture = LayerMap(item, kDisplacementLayer);
    TexelView view;
    if (!LockMap(texture, view))
        return;
    // The strength is divided by the stored count: strength 2 with 4 passes gives a scale of 0.5.
    // The bias makes mid-grey neutral, so a white texel moves the vertex by 0.25 normal lengths
    // outward and a black one by 0.25 inward.
    DisplaceFromMap(s / float(passes), -0.5f, &view);
    texture->UnlockRect(0);
}

namespace {
// The non-negative remainder of a whole number; taken in floating point so
// that coordinates beyond the integer range still land on a texel.
int32_t Wrap(double i, int32_t n)
{
    // The result of fmod takes the sign of its first argument: for n = 4, -1 stays -1 and becomes
    // 3 after the addition, while 5 gives 1.
    double r = std::fmod(i, double(n));
    if (r < 0)
        r += n;
    int32_t k = int32_t(r);
    return k >= n ? 0 : k;
}
} // namespace

void PureMesh::DisplaceFromMap(float scale, float bias, const TexelView* tex)
{
    if (!tex || !tex->bits || tex->width <= 0 || tex->height <= 0)
        return;
    int32_t W = tex->width, H = tex->height, n = VertexCount();
    if (m_Derived.count < n)
        return;
    // Only the first byte of a texel is read, which is blue in the ARGB formats and red in the
    // ABGR ones. The offset is computed in 64 bits so that large maps do not overflow it.
    auto texel = [&](int32_t col, int32_t row) { return float(tex->bits[int64_t(row) * tex->pitch + int64_t(col) * 4]) / 255.0f; };
    for (int32_t i = 0; i < n; ++i) {
        DerivedVertex& d = m_Derived[i];
        const QPoint* p = Vertex(i);
        float x = d.u * float(W), y = d.v * float(H);
        if (!std::isfinite(x) || !std::isfinite(y)) {
            d.pos = p->pos; // no texel to sample: leave the vertex undisplaced
            continue;
        }
        // Floor, so that negative coordinates blend with the texel below them.
        double fx0 = std::floor(double(x)), fy0 = std::floor(double(y));
        float fx = float(x - fx0), fy = float(y - fy0);
        // Both neighbours wrap, so the map tiles without a seam. With u = -0.1 and W = 4, x is
        // -0.4, its floor is -1 and fx is 0.6, which blends column 3 with column 0.
        int32_t x0 = Wrap(fx0, W), x1 = (x0 + 1) % W;
        int32_t r0 = Wrap(fy0, H), r1 = (r0 + 1) % H;
        float value = ((1 - fx) * texel(x0, r0) + fx * texel(x1, r0)) * (1 - fy) +
                      ((1 - fx) * texel(x0, r1) + fx * texel(x1, r1)) * fy;
        // The offset starts from the mesh position and not from d.pos, so running this again does
        // not add up displacements.
        d.pos = p->pos + p->normal * ((value + bias) * scale);
    }
    ComputeDerivedNormals();
}

void PureMesh::ComputeDerivedNormals()
{
    int32_t nv = VertexCount();
    if (m_Derived.count < nv)
        return;
    // normalAcc lives in the mesh vertices and may hold sums from earlier work, so it is cleared
    // before faces add to it.
    for (int32_t i = 0; i < nv; ++i)
        Vertex(i)->normalAcc = CVec3(0, 0, 0);
    for (int32_t f = 0, nf = FaceCount(); f < nf; ++f) {
        int32_t idx[4];
        // FaceVertices gives 1 for a triangle and 2 for a quad, so adding 2 yields the corner
        // count.
        int n = FaceVertices(f, idx[0], idx[1], idx[2], idx[3]) + 2;
        CVec3 pos[4];
        for (int k = 0; k < n; ++k) {
            Vertex(idx[k]); // a missing corner raises before the store is read
            pos[k] = m_Derived[idx[k]].pos;
        }
        // The normal comes from the derived corner positions, and the same sum goes to each
        // corner. Vertices shared by several faces thereby get a smooth normal.
        CVec3 sum = CornerNormalSum(pos, n);
        for (int k = 0; k < n; ++k)
            Vertex(idx[k])->normalAcc += sum;
    }
    for (int32_t i = 0; i < nv; ++i) {
        QPoint* p = Vertex(i);
        Vec3Normalize(p->normalAcc);
        m_Derived[i].normal = p->normalAcc;
    }
}

void PureMesh::UpdateSkinnedVertices(CEditItem* item)
{
    // The binding belongs to the mesh and is dropped once the item is no longer skinned, so no old
    // binding is reused if skinning returns.
    if (!IsSkinned(item)) {
        delete m_Skin;
        m_Skin = nullptr;
        return;
    }
    // With a displacement map the records already hold the displaced shape, and copying here would
    // wipe it out.
    if (!HasDisplacementMap(item)) {
        m_Derived.GrowDiscard(VertexCount());
        CopyVerticesToDerived(this);
    }
    ApplySkin(item);
}

void PureMesh::ApplySkin(CEditItem* item)
{
    if (!m_Skin)
        m_Skin = new CSkinBinding();
    // The address of record 0 is taken below, so an empty mesh or a store that is too short must
    // leave first.
    if (m_Derived.count < VertexCount() || VertexCount() == 0)
        return;
    float* first = &m_Derived[0].pos.x;
    // The positions are passed as a pointer to the first x with the record size as stride, because
    // they are interleaved with the other fields. The bones are refreshed before Deform changes
    // those positions.
    m_Skin->RefreshBones(item, first, VertexCount(), int32_t(sizeof(DerivedVertex)));
    m_Skin->Deform(item, first, VertexCount(), int32_t(sizeof(DerivedVertex)));
    ComputeDerivedNormals();
}

void PureMesh::UpdateTangents(CEditItem* item)
{
    if (!NeedsTangents(item))
        return;
    // UV point k keeps its mapped pair at 2k and 2k + 1, the layout BuildTangents reads.
    std::vector<float> st(static_cast<size_t>(m_UVPoints.count) * 2);
    const TextureMapping map = item->MakeTextureMapping();
    for (int32_t k = 0; k < m_UVPoints.count; ++k)
        map(m_UVPoints[k].u, m_UVPoints[k].v, st[2 * k], st[2 * k + 1]);
    BuildTangents(st.data());
}

void PureMesh::BuildTangents(const float* st)
{
    int32_t nuv = m_UVPoints.count, nv = VertexCount();
    // Frames are kept per UV point and not per vertex, so the two sides of a texture seam can have
    // different tangents.
    m_Tangents.GrowDiscard(nuv);
    for (int32_t k = 0; k < nuv; ++k)
        m_Tangents[k].tangent = m_Tangents[k].bitangent = CVec3(0, 0, 0);
    auto validUV = [&](int32_t i) { return i >= 0 && i < nuv; };
    auto validV = [&](int32_t i) { return i >= 0 && i < nv; };
    for (int32_t f = 0, nf = FaceCount(); f < nf; ++f) {
        int32_t a, b, c, d, A, B, C, D;
        int kind = FaceVertices(f, a, b, c, d);
        FaceUVPoints(f, A, B, C, D);
        if (!validV(a) || !validV(b) || !validV(c) || !validUV(A) || !validUV(B) || !validUV(C))
            continue;
        if (kind == 2 && !validUV(D))
            continue;
        CVec3 e1 = Vertex(b)->pos - Vertex(a)->pos, e2 = Vertex(c)->pos - Vertex(a)->pos;
        float ds1 = st[2 * B] - st[2 * A], dt1 = st[2 * B + 1] - st[2 * A + 1];
        float ds2 = st[2 * C] - st[2 * A], dt2 = st[2 * C + 1] - st[2 * A + 1];
        float det = ds1 * dt2 - ds2 * dt1;
        if (!(std::fabs(det) > 0.0f) || !std::isfinite(1.0f / det))
            continue; // a degenerate texture triangle has no tangent direction
        float r = 1.0f / det;
        // T and S solve e1 = T * ds1 + S * dt1 and e2 = T * ds2 + S * dt2. With e1 = (2, 0, 0), e2
        // = (0, 3, 0) and texture steps (1, 0) and (0, 1), det is 1, T is e1 and S is e2.
        CVec3 T = (e1 * dt2 - e2 * dt1) * r;
        CVec3 S = (e2 * ds1 - e1 * ds2) * r;
        int32_t corners[4] = {A, B, C, D};
        // A quad's frame is taken from its first three corners and also given to the fourth.
        for (int k = 0; k < (kind == 2 ? 4 : 3); ++k) {
            m_Tangents[corners[k]].tangent += T;
            m_Tangents[corners[k]].bitangent += S;
        }
    }
    for (int32_t k = 0; k < nuv; ++k) {
        for (CVec3* v : {&m_Tangents[k].tangent, &m_Tangents[k].bitangent}) {
            float l2 = Dot(*v, *v);
            // A UV point that received no contribution keeps zero vectors, which avoids a division
            // by zero.
            if (l2 != 0)
                *v /= std::sqrt(l2);
        }
    }
}

namespace {
// Treats p as a row vector with the translation in m[12] to m[14]. The translation is applied to
// directions too, so a matrix meant for normals needs zeros there.
CVec3 TransformRow(const CVec3& p, const float* m)
{
    return CVec3(p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12], p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13],
                 p.x * m[2] + p.y * m[6] + p.z * m[10] + m[14]);
}

void Blend(CVec3& v, const CVec3& t, float w, bool blend) { v = blend ? v * (1 - w) + t * w : t; }
} // namespace

void PureMesh::TransformMasked(const float* m, const float* n)
{
    FlagsChangedEverywhere();
    // The index was built for the old positions. Dropping it makes the next ray pick build a new
    // one.
    DeleteSpatialIndex();
    int32_t nv = VertexCount();
    bool blend = m_MaskActive != 0;
    auto weight = [&](int32_t i) { return blend ? Vertex(i)->mask : 1.0f; };
    // Derived records are transformed only when they match the vertices one to one; a store of
    // another size belongs to a different state of the mesh.
    if (m_Derived.count > 0 && m_Derived.count == nv) {
        for (int32_t i = 0; i < nv; ++i) {
            float w = weight(i);
            if (blend && w < 1e-9f)
                continue;
            Blend(m_Derived[i].pos, TransformRow(m_Derived[i].pos, m), w, blend);
            if (n)
                Blend(m_Derived[i].normal, TransformRow(m_Derived[i].normal, n), w, blend);
        }
    }
    for (int32_t i = 0; i < nv; ++i) {
        float w = weight(i);
        if (blend && w < 1e-9f)
            continue;
        QPoint* p = Vertex(i);
        Blend(p->pos, TransformRow(p->pos, m), w, blend);
        if (n)
            Blend(p->normal, TransformRow(p->normal, n), w, blend);
    }
    if (n && m_Tangents.count > 0 && m_Tangents.count == m_UVPoints.count) {
        for (int32_t k = 0; k < m_Tangents.count; ++k) {
            int32_t vi = m_UVPoints[k].vertex;
            if (vi < 0 || vi >= nv)
                continue;
            // A tangent has no mask of its own and follows the weight of the vertex its UV point
            // refers to.
            float w = weight(vi);
            if (blend && w < 1e-9f)
                continue;
            Blend(m_Tangents[k].tangent, TransformRow(m_Tangents[k].tangent, n), w, blend);
            Blend(m_Tangents[k].bitangent, TransformRow(m_Tangents[k].bitangent, n), w, blend);
        }
    }
}
