// Storage, compaction, topology queries and the edge heap of the adaptive mesh.
#include "render/COverlayBatch.h"
#include "mesh/DynaMesh.h"
#include "foundation/VecMath.h"
#include "mesh/MeshOctreeNode.h"
#include "mesh/MeshVec.h"
#include "mesh/DVisitor.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "tools/Cursor3D.h"

namespace {
// Owns the vertex, triangle and half-edge arrays of the mesh and keeps their index links
// consistent while they grow, shrink and are queried. Growth moves an array to a new block, so
// references into it end there. Deletion elsewhere only makes a link negative; Compact then packs
// the arrays and renumbers the links, including those in the heap and the spatial index. Lists of
// flagged elements, valid only while m_ListsExact holds, let consumers such as the bounds look at
// changes instead of the whole mesh. The edge heap is a binary heap that also records the slot of
// each half-edge.
template <typename T>
T* GrowBlock(T* old, int32_t oldCap, int32_t newCap)
{
    T* block = static_cast<T*>(std::malloc(sizeof(T) * size_t(newCap > 0 ? newCap : 1)));
    // Refinement writes past the count, so the whole old block is kept.
    if (old && oldCap > 0)
        std::memcpy(static_cast<void*>(block), old, sizeof(T) * size_t(oldCap));
    std::free(old);
    return block;
}
} // namespace

DynaMesh::~DynaMesh() { FreeArrays(); }

// Null pointers and zero capacities let Reserve start afresh, and let the destructor run after an
// earlier call without freeing twice.
void DynaMesh::FreeArrays()
{
    m_ListsExact = false;
    std::free(m_Verts);
    std::free(m_Tris);
    std::free(m_HE);
    m_Verts = nullptr;
    m_Tris = nullptr;
    m_HE = nullptr;
    m_VertCap = m_VertCount = m_TriCap = m_TriCount = m_HECap = m_HECount = 0;
}

// Storage is reserved before the counts move, so they stay within capacity. Lower counts keep the
// blocks, and existing entries are not reset.
void DynaMesh::SetCounts(int32_t vertices, int32_t triangles, int32_t halfEdges)
{
    m_ListsExact = false;
    Reserve(vertices, triangles, halfEdges);
    m_VertCount = vertices;
    m_TriCount = triangles;
    m_HECount = halfEdges;
}

// Only grows, each array on its own, to exactly the size asked; the helpers below add the slack.
// Entries past the old capacity get defaults, with vertices and triangles flagged, while entries
// between count and old capacity keep their content.
void DynaMesh::Reserve(int32_t nv, int32_t nt, int32_t nh)
{
    if (m_VertCap < nv) {
        m_Verts = GrowBlock(m_Verts, m_VertCap, nv);
        std::memset(static_cast<void*>(m_Verts + m_VertCap), 0, sizeof(DynaVertex) * size_t(nv - m_VertCap));
        for (int32_t i = m_VertCap; i < nv; ++i)
            m_Verts[i].flags = 1;
        m_VertCap = nv;
    }
    if (m_TriCap < nt) {
        m_Tris = GrowBlock(m_Tris, m_TriCap, nt);
        std::memset(static_cast<void*>(m_Tris + m_TriCap), 0, sizeof(DynaTriangle) * size_t(nt - m_TriCap));
        for (int32_t i = m_TriCap; i < nt; ++i)
            m_Tris[i].flags = 1;
        m_TriCap = nt;
    }
    if (m_HECap < nh) {
        m_HE = GrowBlock(m_HE, m_HECap, nh);
        std::fill(m_HE + m_HECap, m_HE + nh, DynaHalfEdge{0, -1, -1, -1, -1, 0, -1});
        m_HECap = nh;
    }
    // Colours are optional, so they grow only when the mesh already has some.
    if (m_Colours.count > 0 && m_Colours.capacity < nv)
        m_Colours.Reserve(int32_t((nv + 32) * 1.5), false, false, nullptr);
}

// Slack makes repeated appends cheap: asking for 100 gives (100 + 32) * 1.5 = 198. Colours are
// tested too, because they can be short while the vertices still fit; Reserve then leaves a larger
// vertex block as it is.
void DynaMesh::ReserveVertices(int32_t n)
{
    if (m_VertCap < n || (m_Colours.count > 0 && m_Colours.capacity < n))
        Reserve(int32_t((n + 32) * 1.5), m_TriCap, m_HECap);
}

void DynaMesh::ReserveTriangles(int32_t n)
{
    if (m_TriCap < n)
        Reserve(m_VertCap, int32_t((n + 32) * 1.5), m_HECap);
}

void DynaMesh::ReserveHalfEdges(int32_t n)
{
    if (m_HECap < n)
        Reserve(m_VertCap, m_TriCap, int32_t((n + 32) * 1.5));
}

void DynaMesh::Assign(const DynaMesh& src)
{
    if (&src == this)
        return;
    PureMesh::operator=(src);
    // The working stores describe the old arrays; the copy starts without them.
    m_Heap.SetCount(0);
    m_Quadrics.clear();
    m_ValencesLive = false;
    // Dropping the old blocks first keeps Reserve from copying content that is about to be
    // replaced.
    FreeArrays();
    m_ListsExact = false;
    Reserve(src.m_VertCap, src.m_TriCap, src.m_HECap);
    m_VertCount = src.m_VertCount;
    m_TriCount = src.m_TriCount;
    m_HECount = src.m_HECount;
    // Only entries within the counts are copied; those up to capacity keep the defaults from
    // Reserve.
    if (m_VertCount)
        std::memcpy(static_cast<void*>(m_Verts), src.m_Verts, sizeof(DynaVertex) * size_t(m_VertCount));
    if (m_TriCount)
        std::memcpy(static_cast<void*>(m_Tris), src.m_Tris, sizeof(DynaTriangle) * size_t(m_TriCount));
    // The copy has no spatial index: its triangles name no leaf.
    for (int32_t i = 0; i < m_TriCount; ++i)
        m_Tris[i].leaf = nullptr;
    if (m_HECount)
        std::memcpy(static_cast<void*>(m_HE), src.m_HE, sizeof(DynaHalfEdge) * size_t(m_HECount));
}

// Sets the links and clears split and heapSlot, but leaves scratch as it was. The caller must have
// reserved h and must raise the count itself.
void DynaMesh::WriteHalfEdge(int32_t h, int32_t origin, int32_t tri, int32_t next, int32_t twin)
{
    DynaHalfEdge& e = m_HE[h];
    e.origin = origin;
    e.tri = tri;
    e.next = next;
    e.twin = twin;
    e.split = -1;
    e.heapSlot = -1;
}

// Returns the index of the new vertex, which starts out flagged. pos and normal must not refer
// into m_Verts, because growing frees the old block before they are read.
int32_t DynaMesh::AppendVertex(const CVec3& pos, const CVec3& normal, float mask, int32_t he)
{
    m_ListsExact = false;
    ReserveVertices(m_VertCount + 1);
    DynaVertex& v = m_Verts[m_VertCount];
    v.pos = pos;
    v.normal = normal;
    v.mask = mask;
    v.normalAcc = CVec3(0, 0, 0);
    v.flags = 1;
    v.weight = 0;
    v.he = he;
    // A mesh with colours needs one per vertex, so the new vertex starts white.
    if (m_Colours.count > 0) {
        m_Colours[m_VertCount] = 0xFFFFFFFFu;
        m_Colours.count = m_VertCount + 1;
    }
    return m_VertCount++;
}

// Corners follow the next links from the triangle's first half-edge, and d repeats c.
int DynaMesh::FaceVertices(int32_t f, int32_t& a, int32_t& b, int32_t& c, int32_t& d)
{
    int32_t h0 = m_Tris[f].first;
    // A deleted or damaged triangle reads as degenerate at vertex 0.
    if (!ValidHE(h0) || !ValidHE(m_HE[h0].next) || !ValidHE(m_HE[m_HE[h0].next].next)) {
        a = b = c = d = 0;
        return 1;
    }
    int32_t h1 = m_HE[h0].next, h2 = m_HE[h1].next;
    a = m_HE[h0].origin;
    b = m_HE[h1].origin;
    c = d = m_HE[h2].origin;
    return 1;
}

// The stored UV order may start at another corner than the half-edge cycle, so it is rotated until
// a belongs to the origin of the first half-edge. If the UV points name vertices 7, 9, 4 and that
// origin is 9, the result is the points of 9, 4, 7. Without a match the stored order is used.
int DynaMesh::FaceUVPoints(int32_t f, int32_t& a, int32_t& b, int32_t& c, int32_t& d)
{
    const DynaTriangle& t = m_Tris[f];
    int start = 0;
    if (ValidHE(t.first)) {
        int32_t o = m_HE[t.first].origin;
        for (int k = 0; k < 3; ++k) {
            int32_t u = t.uv[k];
            if (u >= 0 && u < m_UVPoints.count && m_UVPoints[u].vertex == o) {
                start = k;
                break;
            }
        }
    }
    a = t.uv[start];
    b = t.uv[(start + 1) % 3];
    c = d = t.uv[(start + 2) % 3];
    return 1;
}

// Writes one render vertex per UV point, so a mesh vertex with several UV points appears several
// times. out needs room for m_UVPoints.count entries.
void DynaMesh::FillVertices(CEditItem* item, MeshRenderVertex* out, DWORD tint)
{
    bool colours = m_Colours.count > 0;
    for (int32_t k = 0; k < m_UVPoints.count; ++k) {
        const QUVPoint& uv = m_UVPoints[k];
        MeshRenderVertex& r = out[k];
        // The slot is filled even without a vertex, so that the numbers of the later render
        // vertices still match their UV points.
        if (!ValidVertex(uv.vertex)) {
            std::memset(static_cast<void*>(&r), 0, sizeof(r));
            r.colour = tint;
            continue;
        }
        const DynaVertex& p = m_Verts[uv.vertex];
        r.pos = p.pos;
        r.normal = p.normal;
        r.u = uv.u;
        r.v = uv.v;
        r.mask = p.mask;
        r.colour = (colours && uv.vertex < m_Colours.count) ? ModulateColour(m_Colours[uv.vertex], tint) : tint;
    }
    // Derived data is indexed by mesh vertex, not by UV point, and replaces only position and
    // normal.
    if (NeedsDerivedVertices(item) && m_Derived.count >= m_VertCount) {
        for (int32_t k = 0; k < m_UVPoints.count; ++k) {
            int32_t v = m_UVPoints[k].vertex;
            if (!ValidVertex(v))
                continue;
            out[k].pos = m_Derived[v].pos;
            out[k].normal = m_Derived[v].normal;
        }
    }
}

void DynaMesh::DrawEdgesDebug()
{
    for (int32_t h = 0; h < m_HECount; ++h) {
        const DynaHalfEdge& e = m_HE[h];
        if (e.twin < 0 || !ValidHE(e.next) || !ValidHE(m_HE[e.next].next) || !ValidHE(e.twin))
            continue;
        const CVec3& a = m_Verts[e.origin].pos;
        const CVec3& b = m_Verts[m_HE[e.twin].origin].pos;
        const CVec3& c = m_Verts[m_HE[m_HE[e.next].next].origin].pos;
        // A border half-edge is shifted sideways by a twentieth of its length, and one in a
        // triangle is drawn a tenth of the way towards the centre. The two halves of an edge thus
        // appear as separate lines.
        if (e.tri < 0) {
            CVec3 o(0.05f * (b.y - a.y), -0.05f * (b.x - a.x), 0.05f * (b.z - a.z));
            CVec3 p = a + o, q = b + o;
            COverlayBatch::AddLineColours(p, q, 0xff440000u, 0xffff0000u);
        } else {
            CVec3 g = (a + b + c) * 0.33333334f;
            CVec3 p = a * 0.9f + g * 0.1f, q = b * 0.9f + g * 0.1f;
            COverlayBatch::AddLineColours(p, q, 0xff004400u, 0xff00ff00u);
        }
    }
}

// Packs the arrays in place, keeping order and capacity. What stays has a non-negative he, twin or
// first; a UV point also needs a vertex and a live triangle that uses it. Each map gives the new
// index for an old one, or a negative value for a dropped entry. With triangle 1 of four dropped,
// the map reads 0, -6, 1, 2, and a half-edge that named triangle 3 then names 2.
void DynaMesh::Compact()
{
    m_ValencesLive = false;
    m_ListsExact = false;
    // 1-2: UV points used by live triangles survive.
    for (int32_t i = 0; i < m_UVPoints.count; ++i)
        m_UVPoints[i].flags = 1;
    for (int32_t t = 0; t < m_TriCount; ++t) {
        if (m_Tris[t].first < 0)
            continue;
        for (int k = 0; k < 3; ++k) {
            int32_t u = m_Tris[t].uv[k];
            if (u >= 0 && u < m_UVPoints.count)
                m_UVPoints[u].flags = 0;
        }
    }
    std::vector<int32_t> uvMap(static_cast<size_t>(m_UVPoints.count));
    int32_t nu = 0;
    for (int32_t i = 0; i < m_UVPoints.count; ++i) {
        if (m_UVPoints[i].vertex < 0 || m_UVPoints[i].flags) {
            uvMap[size_t(i)] = -1002;
            continue;
        }
        uvMap[size_t(i)] = nu;
        // The new index never exceeds the old one, so packing overwrites no entry that is still to
        // be read.
        m_UVPoints[nu++] = m_UVPoints[i];
    }
    // 3: vertices, with their colours and quadrics.
    std::vector<DynaQuadric>& quadrics = m_Quadrics;
    // Quadrics move only when there is at least one per vertex; a shorter or empty store is left
    // alone.
    bool moveQuadrics = int64_t(quadrics.size()) >= int64_t(m_VertCount);
    bool colours = m_Colours.count > 0;
    std::vector<int32_t> vMap(static_cast<size_t>(m_VertCount));
    int32_t nv = 0;
    for (int32_t i = 0; i < m_VertCount; ++i) {
        if (m_Verts[i].he < 0) {
            vMap[size_t(i)] = -4;
            continue;
        }
        vMap[size_t(i)] = nv;
        m_Verts[nv] = m_Verts[i];
        if (colours && i < m_Colours.count)
            m_Colours[nv] = m_Colours[i];
        if (moveQuadrics)
            quadrics[size_t(nv)] = quadrics[size_t(i)];
        ++nv;
    }
    // 4: half-edges and triangles.
    std::vector<int32_t> hMap(static_cast<size_t>(m_HECount));
    int32_t nh = 0;
    for (int32_t i = 0; i < m_HECount; ++i) {
        if (m_HE[i].twin < 0) {
            hMap[size_t(i)] = -5;
            continue;
        }
        hMap[size_t(i)] = nh;
        m_HE[nh++] = m_HE[i];
    }
    std::vector<int32_t> tMap(static_cast<size_t>(m_TriCount));
    int32_t nt = 0;
    for (int32_t i = 0; i < m_TriCount; ++i) {
        if (m_Tris[i].first < 0) {
            tMap[size_t(i)] = -6;
            // The bucket lists the triangle by its old number, so it has to leave before the index
            // is remapped.
            if (m_SpatialIndex && m_Tris[i].leaf)
                m_Tris[i].leaf->BucketRemove(i);
            continue;
        }
        tMap[size_t(i)] = nt;
        m_Tris[nt++] = m_Tris[i];
    }
    // 5: counts.
    int32_t oldV = m_VertCount, oldH = m_HECount, oldT = m_TriCount;
    m_UVPoints.count = nu;
    m_VertCount = nv;
    m_HECount = nh;
    m_TriCount = nt;
    if (colours)
        m_Colours.count = nv;
    // 6: references. Links outside the old arrays (a damaged mesh) become -1.
    auto mapOf = [](const std::vector<int32_t>& m, int32_t i) { return (i >= 0 && size_t(i) < m.size()) ? m[size_t(i)] : -1; };
    // Links are rewritten only now, since the arrays refer to each other and all the maps must
    // exist first.
    for (int32_t i = 0; i < nu; ++i)
        m_UVPoints[i].vertex = mapOf(vMap, m_UVPoints[i].vertex);
    for (int32_t i = 0; i < nv; ++i)
        m_Verts[i].he = mapOf(hMap, m_Verts[i].he);
    for (int32_t i = 0; i < nh; ++i) {
        DynaHalfEdge& e = m_HE[i];
        e.origin = mapOf(vMap, e.origin);
        e.next = mapOf(hMap, e.next);
        e.twin = mapOf(hMap, e.twin);
        if (e.tri != -1)
            e.tri = mapOf(tMap, e.tri);
    }
    for (int32_t i = 0; i < nt; ++i) {
        DynaTriangle& t = m_Tris[i];
        t.first = mapOf(hMap, t.first);
        for (int k = 0; k < 3; ++k)
            t.uv[k] = mapOf(uvMap, t.uv[k]);
    }
    if (m_SpatialIndex && oldT > 0)
        m_SpatialIndex->RemapElements(tMap.data());
    // Heap slots start at 1. Keys do not change, so the heap order still holds, but the slot table
    // is indexed by half-edge and must be rebuilt for the new numbers.
    for (int32_t s = 1; s <= m_Heap.Count(); ++s)
        m_Heap.At(s).he = mapOf(hMap, m_Heap.At(s).he);
    if (m_Heap.Count() > 0)
        m_Heap.RecordAllSlots();
    (void)oldV;
    (void)oldH;
}

// A vertex at or past the count is a new one, whose UV point is taken to lie at the same offset
// past uvCountAtStart: with 100 vertices and 140 UV points at the start, vertex 103 has UV point
// 143. Otherwise the triangle's corners are searched. A failed search gives 0, which is also a
// valid index.
int32_t DynaMesh::TriangleUV(int32_t tri, int32_t vertex, int32_t uvCountAtStart) const
{
    if (vertex >= m_VertCount)
        return uvCountAtStart + (vertex - m_VertCount);
    // The limit is the capacity, so triangles written past the count can be looked up.
    if (tri < 0 || tri >= m_TriCap)
        return 0;
    const DynaTriangle& t = m_Tris[tri];
    for (int k = 0; k < 3; ++k) {
        int32_t u = t.uv[k];
        if (u >= 0 && u < m_UVPoints.count && m_UVPoints[u].vertex == vertex)
            return u;
    }
    return 0;
}

// Takes the UV point from the first triangle found around the vertex. Where several UV points
// share the vertex, the others are ignored; with no triangle the result is 0.
int32_t DynaMesh::VertexUV(int32_t vertex) const
{
    int32_t found = -1;
    WalkRing(vertex, m_HECount, [&](int32_t h) {
        if (m_HE[h].tri >= 0) {
            found = m_HE[h].tri;
            return false;
        }
        return true;
    });
    return found >= 0 ? TriangleUV(found, vertex, m_UVPoints.count) : 0;
}

void DynaMesh::EdgeUVMidpoint(int32_t he, float& u, float& v) const
{
    u = v = 0;
    int32_t h = he;
    if (h < 0 || h >= m_HECap)
        return;
    // A border half-edge has no UV corners, so its twin is used; the midpoint is the same from
    // either side.
    if (m_HE[h].tri < 0)
        h = m_HE[h].twin;
    if (h < 0 || h >= m_HECap || m_HE[h].tri < 0 || m_HE[h].tri >= m_TriCount)
        return;
    const DynaTriangle& t = m_Tris[m_HE[h].tri];
    int32_t o = m_HE[h].origin;
    // The corner after the origin's is the other end of the edge, which relies on uv running in
    // the same direction as the half-edges. Ends at u 0.2 and 0.6 give 0.4. If no corner matches,
    // both results stay 0.
    for (int k = 0; k < 3; ++k) {
        int32_t a = t.uv[k], b = t.uv[(k + 1) % 3];
        if (a < 0 || a >= m_UVPoints.count || m_UVPoints[a].vertex != o)
            continue;
        if (b < 0 || b >= m_UVPoints.count)
            return;
        u = (m_UVPoints[a].u + m_UVPoints[b].u) * 0.5f;
        v = (m_UVPoints[a].v + m_UVPoints[b].v) * 0.5f;
        return;
    }
}

// No backward link is stored, so this turns around the origin of he: starting from its twin, it
// visits half-edges that end there until one continues with he. A broken link, or no match within
// 128 steps, gives -1.
int32_t DynaMesh::PrevHalfEdge(int32_t he) const
{
    if (!ValidHE(he))
        return -1;
    int32_t h = m_HE[he].twin;
    for (int n = 0; n < 128; ++n) {
        if (!ValidHE(h))
            return -1;
        if (m_HE[h].next == he)
            return h;
        int32_t nx = m_HE[h].next;
        if (!ValidHE(nx))
            return -1;
        h = m_HE[nx].twin;
    }
    return -1;
}

// Tells whether an edge leads from a to b by comparing b with the far end of each half-edge around
// a.
bool DynaMesh::FindHalfEdge(int32_t a, int32_t b) const
{
    bool found = false;
    int r = WalkRing(a, m_HECount + 1, [&](int32_t h) {
        if (m_HE[m_HE[h].twin].origin == b) {
            found = true;
            return false;
        }
        return true;
    });
    // A fan that does not close counts as found, so no edge is made twice.
    return found || r == 0;
}

// True only if the walk closes and meets no half-edge twice. count receives the number of
// half-edges met, even when the result is false, so callers must check the result before relying
// on it.
bool DynaMesh::VertexRing(int32_t v, int32_t* count) const
{
    int32_t n = 0;
    // Fans are short: a small buffer finds repeats without allocating.
    int32_t small[64];
    std::vector<int32_t> more;
    bool repeat = false;
    int r = WalkRing(v, m_HECount + 1, [&](int32_t h) {
        if (m_HE[h].twin < 0 || m_HE[h].next < 0) {
            repeat = true;
            return false;
        }
        for (int32_t i = 0; i < std::min<int32_t>(n, 64); ++i)
            if (small[i] == h) {
                repeat = true;
                return false;
            }
        if (n >= 64 && std::find(more.begin(), more.end(), h) != more.end()) {
            repeat = true;
            return false;
        }
        if (n < 64)
            small[n] = h;
        else
            more.push_back(h);
        ++n;
        return true;
    });
    if (count)
        *count = n;
    return r == 1 && !repeat;
}

// Sets weight to 1 where the ring walk meets every live half-edge leaving the vertex, and to -1
// elsewhere. Where two fans of five touch in one vertex, ten half-edges leave it but the walk
// finds five, so it gets -1.
void DynaMesh::UpdateManifoldWeights()
{
    m_ListsExact = false;
    std::vector<int32_t> outgoing(size_t(m_VertCount), 0);
    for (int32_t h = 0; h < m_HECount; ++h)
        if (m_HE[h].twin >= 0 && ValidVertex(m_HE[h].origin))
            ++outgoing[size_t(m_HE[h].origin)];
    for (int32_t v = 0; v < m_VertCount; ++v) {
        int32_t n = 0;
        bool closed = m_Verts[v].he >= 0 && VertexRing(v, &n);
        m_Verts[v].weight = (closed && n == outgoing[size_t(v)] && n < m_HECount) ? 1.0f : -1.0f;
    }
}

// out needs three entries, in the order of the triangle's half-edges. A side on a border, or one
// that a broken link makes unreachable, reads as -1.
void DynaMesh::TriangleNeighbours(int32_t t, int32_t* out) const
{
    out[0] = out[1] = out[2] = -1;
    int32_t h = ValidTri(t) ? m_Tris[t].first : -1;
    for (int k = 0; k < 3 && ValidHE(h); ++k) {
        int32_t tw = m_HE[h].twin;
        out[k] = ValidHE(tw) ? m_HE[tw].tri : -1;
        h = m_HE[h].next;
    }
}

void DynaMesh::MoveFlaggedVertices(const CVec3& c)
{
    float r = GetWarpCursorSize();
    ForFlaggedVertices([&](int32_t i) {
        DynaVertex& v = m_Verts[i];
        if (!v.flags)
            return;
        // A vertex within the radius moves halfway to the sphere of radius r around c. With r = 10
        // and a distance of 4, it ends at distance 7.
        float d = Distance(v.pos, c);
        if (!(d < r))
            return;
        // At the centre there is no direction to push in and r / d would blow up, so the vertex
        // normal gives the direction.
        if (d < 1e-9f)
            v.pos = (v.pos + c + v.normal * r) * 0.5f;
        else
            v.pos = (v.pos + c + (v.pos - c) * (r / d)) * 0.5f;
    });
}

int32_t DynaMesh::Valence(int32_t v) const
{
    int32_t n = 0;
    WalkRing(v, 66, [&](int32_t) {
        ++n;
        return true;
    });
    return n;
}

// Covers from up to but not including to. Going on after a rebuild would insert the remaining
// triangles twice.
void DynaMesh::InsertNewTriangles(int32_t from, int32_t to)
{
    if (!m_SpatialIndex)
        return;
    for (int32_t t = from; t < to; ++t)
        if (InsertFace(t, false))
            return; // the index was rebuilt and holds every triangle
}

float DynaMesh::TriangleQueryDistance(int32_t t, SpatialVisitorBase* visitor)
{
    int32_t a, b, c, d;
    FaceVertices(t, a, b, c, d);
    return visitor->DistanceToTriangle(m_Verts[a].pos, m_Verts[b].pos, m_Verts[c].pos);
}

// ---- Dab work lists ----

bool& DynaMesh::IncrementalPaths()
{
    static bool on = true;
    return on;
}

// Null means that the lists cannot be relied on and the caller has to scan the flags itself.
// Otherwise the list is ascending and without repeats.
const std::vector<int32_t>* DynaMesh::FlaggedVertexList()
{
    if (!m_ListsExact)
        return nullptr;
    SortFlagLists();
    return &m_FlagVerts;
}

const std::vector<int32_t>* DynaMesh::FlaggedFaceList()
{
    if (!m_ListsExact)
        return nullptr;
    SortFlagLists();
    return &m_FlagTris;
}

// Resets only the marks of listed elements, so the cost follows the size of the change, not of the
// mesh. The flags of the elements stay as they are.
void DynaMesh::ClearFlagLists()
{
    for (int32_t v : m_FlagVerts)
        m_VertMark[size_t(v)] = 0;
    for (int32_t t : m_FlagTris)
        m_TriMark[size_t(t)] = 0;
    m_FlagVerts.clear();
    m_FlagTris.clear();
    m_ListsSorted = true;
}

void DynaMesh::SortFlagLists()
{
    if (m_ListsSorted)
        return;
    auto tidy = [](std::vector<int32_t>& v) {
        // unique removes only adjacent repeats, so the order has to be right first; the test
        // spares a sort when it already is.
        if (!std::is_sorted(v.begin(), v.end()))
            std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };
    tidy(m_FlagVerts);
    tidy(m_FlagTris);
    m_ListsSorted = true;
}

// Rebuilds the lists by a full scan and declares them exact. m_ListsExact is dropped first and set
// last, so a mesh that fails CleanManifold leaves without lists.
void DynaMesh::ArmFlagLists()
{
    m_ListsExact = false;
    if (!CleanManifold())
        return;
    m_FlagVerts.clear();
    m_FlagTris.clear();
    m_WeightVerts.clear();
    // Marks are sized by capacity, so elements appended later within it have one too.
    m_VertMark.assign(size_t(m_VertCap), 0);
    m_TriMark.assign(size_t(m_TriCap), 0);
    for (int32_t i = 0; i < m_VertCount; ++i) {
        if (m_Verts[i].flags)
            ListVert(i);
        else if (m_Verts[i].weight != 0)
            m_WeightVerts.push_back(i);
    }
    for (int32_t t = 0; t < m_TriCount; ++t)
        if (m_Tris[t].flags)
            ListTri(t);
    // A new epoch makes change logs and UV links from before this scan count as outdated.
    ++m_ArmEpoch;
    m_HasBorder = false;
    for (int32_t h = 0; h < m_HECount && !m_HasBorder; ++h)
        m_HasBorder = m_HE[h].twin >= 0 && m_HE[h].tri == -1;
    m_ListsSorted = true;
    m_ListsExact = true;
}

// Adds the current lists to each log that is up to date. This has to happen before ClearFlagLists,
// or the consumers would miss these changes. Repeats pile up until ChangesSince merges them.
void DynaMesh::LogListsForConsumers()
{
    for (ChangeLog& log : m_Logs) {
        if (log.epoch != m_ArmEpoch)
            continue;
        log.verts.insert(log.verts.end(), m_FlagVerts.begin(), m_FlagVerts.end());
        log.tris.insert(log.tris.end(), m_FlagTris.begin(), m_FlagTris.end());
        // A consumer that stopped looking would hold more than the mesh.
        if (log.verts.size() > size_t(m_VertCount) + 4096 || log.tris.size() > size_t(m_TriCount) + 4096) {
            log.epoch = -1;
            log.verts.clear();
            log.tris.clear();
        }
    }
}

// Joins what was logged since the consumer's last MarkSeen with what is flagged now. False means
// the changes are unknown, and the consumer must treat the whole mesh as changed. The log is not
// emptied here; MarkSeen does that.
bool DynaMesh::ChangesSince(ChangeConsumer who, std::vector<int32_t>& verts, std::vector<int32_t>& tris)
{
    const ChangeLog& log = m_Logs[who];
    if (!m_ListsExact || log.epoch != m_ArmEpoch)
        return false;
    SortFlagLists();
    auto merge = [](const std::vector<int32_t>& a, const std::vector<int32_t>& b, std::vector<int32_t>& out) {
        out.assign(a.begin(), a.end());
        out.insert(out.end(), b.begin(), b.end());
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    };
    merge(log.verts, m_FlagVerts, verts);
    merge(log.tris, m_FlagTris, tris);
    return true;
}

// Elements still in the flag lists are reported again by the next ChangesSince, since only the log
// is emptied. Without exact lists there is no point to count from, so the consumer has to start
// over.
void DynaMesh::MarkSeen(ChangeConsumer who)
{
    ChangeLog& log = m_Logs[who];
    log.verts.clear();
    log.tris.clear();
    log.epoch = m_ListsExact ? m_ArmEpoch : -1;
}

// Chains the UV points of each vertex: m_UVHead gives the first and m_UVNext the following one,
// with -1 at the end. Within one epoch the chains are reused.
bool DynaMesh::PrepareUVLinks()
{
    if (!m_ListsExact)
        return false;
    if (m_UVLinkEpoch == m_ArmEpoch)
        return true;
    m_UVHead.assign(size_t(m_VertCount), -1);
    m_UVNext.assign(size_t(m_UVPoints.count), -1);
    // Running backwards puts the lowest index in front. If points 2 and 5 belong to vertex 7, its
    // head is 2, 2 leads to 5, and 5 ends the chain.
    for (int32_t k = m_UVPoints.count - 1; k >= 0; --k) {
        int32_t v = m_UVPoints[k].vertex;
        if (!ValidVertex(v))
            continue;
        m_UVNext[size_t(k)] = m_UVHead[size_t(v)];
        m_UVHead[size_t(v)] = k;
    }
    m_UVLinkEpoch = m_ArmEpoch;
    return true;
}

void DynaMesh::LinkNewUVPoint(int32_t k, int32_t v)
{
    if (!m_ListsExact || m_UVLinkEpoch != m_ArmEpoch)
        return;
    // Points must arrive in index order, because m_UVNext grows by one entry at a time. Any gap
    // discards the chains, and PrepareUVLinks builds them anew.
    if (v < 0 || k < 0 || size_t(k) != m_UVNext.size()) {
        m_UVLinkEpoch = -1;
        return;
    }
    if (m_UVHead.size() <= size_t(v))
        m_UVHead.resize(size_t(v) + 1, -1);
    m_UVNext.push_back(m_UVHead[size_t(v)]);
    m_UVHead[size_t(v)] = k;
}

// Widens box by the mesh bounds and does not reset it. Each of the six bounds remembers a vertex
// that holds it, so usually only changed vertices need a look.
void DynaMesh::TrackedBounds(float* box)
{
    static thread_local std::vector<int32_t> verts, tris;
    bool known = ChangesSince(kBoundsChanges, verts, tris);
    // A holder past the count no longer exists, so its bound proves nothing.
    for (int i = 0; known && i < 6; ++i)
        known = m_BoundsSupport[i] < m_VertCount;
    // A vertex holding a bound that moved inward may shrink it: look at all
    // then. Moved outward or not at all, it still holds the bound.
    auto coord = [&](int32_t v, int i) {
        const CVec3& p = m_Verts[v].pos;
        return i == 0 ? p.x : (i == 1 ? p.y : p.z);
    };
    for (int i = 0; i < 3 && known; ++i) {
        int32_t lo = m_BoundsSupport[i], hi = m_BoundsSupport[i + 3];
        if (lo >= 0)
            known = coord(lo, i) <= m_Bounds[i];
        // If vertex 4 holds a maximum of 10 and moves to 9, another vertex may now be the highest,
        // so everything is scanned. If it moves to 12, the bound grows when the changed vertices
        // are taken in.
        if (known && hi >= 0)
            known = coord(hi, i) >= m_Bounds[i + 3];
    }
    auto take = [&](int32_t v) {
        const CVec3& p = m_Verts[v].pos;
        const float c[3] = {p.x, p.y, p.z};
        for (int i = 0; i < 3; ++i) {
            if (c[i] < m_Bounds[i])
                m_Bounds[i] = c[i], m_BoundsSupport[i] = v;
            if (m_Bounds[i + 3] < c[i])
                m_Bounds[i + 3] = c[i], m_BoundsSupport[i + 3] = v;
        }
    };
    if (known) {
        for (int32_t v : verts)
            if (v < m_VertCount)
                take(v);
    } else {
        for (int i = 0; i < 3; ++i) {
            // The extreme start values let the first vertex with ordinary coordinates set every
            // bound.
            m_Bounds[i] = 3.4028235e38f, m_Bounds[i + 3] = -3.4028235e38f;
            m_BoundsSupport[i] = m_BoundsSupport[i + 3] = -1;
        }
        for (int32_t v = 0; v < m_VertCount; ++v)
            take(v);
    }
    MarkSeen(kBoundsChanges);
    for (int i = 0; i < 3; ++i) {
        // A bound without a holder would carry the extreme start value into box, so a mesh without
        // vertices leaves box unchanged.
        if (m_BoundsSupport[i] >= 0)
            box[i] = std::min(box[i], m_Bounds[i]);
        if (m_BoundsSupport[i + 3] >= 0)
            box[i + 3] = std::max(box[i + 3], m_Bounds[i + 3]);
    }
}

// Every live triangle is a closed cycle of three live half-edges naming it,
// every live half-edge lies in its triangle's cycle or on a border, and the
// outgoing half-edges of each vertex form one ring: the fan walk of a vertex
// then meets every triangle with that corner.
bool DynaMesh::CleanManifold() const
{
    // Triangles come first: the half-edge loop below follows their first and next links without
    // testing them again.
    for (int32_t t = 0; t < m_TriCount; ++t) {
        int32_t h0 = m_Tris[t].first;
        if (h0 < 0)
            continue;
        if (!ValidHE(h0))
            return false;
        int32_t h1 = m_HE[h0].next;
        if (!ValidHE(h1))
            return false;
        int32_t h2 = m_HE[h1].next;
        if (!ValidHE(h2) || m_HE[h2].next != h0)
            return false;
        for (int32_t h : {h0, h1, h2})
            if (m_HE[h].tri != t || !ValidHE(m_HE[h].twin))
                return false;
    }
    std::vector<int32_t> outgoing(size_t(m_VertCount), 0);
    for (int32_t h = 0; h < m_HECount; ++h) {
        const DynaHalfEdge& e = m_HE[h];
        if (e.twin < 0)
            continue;
        if (!ValidHE(e.twin) || m_HE[e.twin].twin != h || !ValidVertex(e.origin) || !ValidHE(e.next))
            return false;
        // It ends where its next starts.
        if (m_HE[e.next].origin != m_HE[e.twin].origin)
            return false;
        if (e.tri >= 0) {
            if (!ValidTri(e.tri))
                return false;
            int32_t f = m_Tris[e.tri].first;
            if (f < 0 || (h != f && h != m_HE[f].next && h != m_HE[m_HE[f].next].next))
                return false;
        } else if (e.tri != -1) {
            return false;
        }
        ++outgoing[size_t(e.origin)];
    }
    for (int32_t v = 0; v < m_VertCount; ++v) {
        int32_t n = 0;
        bool ok = true;
        if (m_Verts[v].he < 0) {
            if (outgoing[size_t(v)] != 0)
                return false;
            continue;
        }
        // The limit leaves one step more than expected, so a ring that is too long shows up in n.
        // A ring that is too short means a second fan at the vertex.
        int r = WalkRing(v, outgoing[size_t(v)] + 1, [&](int32_t h) {
            ++n;
            ok = m_HE[h].origin == v && m_HE[h].twin >= 0;
            return ok;
        });
        if (r != 1 || !ok || n != outgoing[size_t(v)])
            return false;
    }
    return true;
}

// Both sides of each edge are tested, and the walk stops at the first border.
bool DynaMesh::IsBorderVertex(int32_t v) const
{
    bool border = false;
    WalkRing(v, m_HECount + 1, [&](int32_t h) {
        border = m_HE[h].tri == -1 || m_HE[m_HE[h].twin].tri == -1;
        return !border;
    });
    return border;
}

// ---- EdgeHeap ----

int EdgeHeapEntryCompare(const EdgeHeap::Entry& a, const EdgeHeap::Entry& b)
{
    if (a.key < b.key)
        return -1;
    if (b.key < a.key)
        return 1;
    return 0;
}

// Empties the heap for a new run. Slot 0 is unused by the tree, so 600 half-edges need 300 entries
// for their edges plus one.
void EdgeHeap::Prepare()
{
    m_Count = 0;
    ResetSlots();
    size_t need = size_t(m_Mesh->HalfEdgeCount() / 2 + 1);
    if (m_Entries.size() < need) {
        m_Entries.resize(need);
        m_Entries[0] = Entry{-1, -1.7976931348623157e308};
    }
}

void EdgeHeap::Record(int32_t slot)
{
    SetSlot(m_Entries[size_t(slot)].he, slot);
}

void EdgeHeap::ResetSlots()
{
    // Sized by capacity, so half-edges added later within it have a slot entry; -1 means not in
    // the heap.
    m_Slots.assign(size_t(std::max(m_Mesh->m_HECap, 0)), -1);
}

void EdgeHeap::RecordAllSlots()
{
    ResetSlots();
    for (int32_t s = 1; s <= m_Count; ++s)
        Record(s);
}

// Moves larger parents down and writes the new entry once, where it fits. Key 2 at slot 5, with 4
// at slot 2 and 3 at slot 1, pushes 4 to slot 5 and 3 to slot 2, then lands at slot 1.
void EdgeHeap::SiftUp(int32_t he, double key, int32_t slot)
{
    while (slot > 1 && key < m_Entries[size_t(slot / 2)].key) {
        m_Entries[size_t(slot)] = m_Entries[size_t(slot / 2)];
        Record(slot);
        slot /= 2;
    }
    m_Entries[size_t(slot)] = Entry{he, key};
    Record(slot);
}

void EdgeHeap::SiftDown(int32_t slot)
{
    // Kept as a copy, because the first child moved up overwrites this slot.
    Entry e = m_Entries[size_t(slot)];
    for (;;) {
        int32_t child = slot * 2;
        if (child > m_Count)
            break;
        // The smaller child has to rise, or it would end up below a larger parent.
        if (child + 1 <= m_Count && m_Entries[size_t(child)].key >= m_Entries[size_t(child + 1)].key)
            ++child;
        if (!(m_Entries[size_t(child)].key < e.key))
            break;
        m_Entries[size_t(slot)] = m_Entries[size_t(child)];
        Record(slot);
        slot = child;
    }
    m_Entries[size_t(slot)] = e;
    Record(slot);
}

// Does not check whether he is already present; a second entry would take over its recorded slot,
// so callers test SlotOf first.
void EdgeHeap::Push(int32_t he, double key)
{
    ++m_Count;
    if (m_Entries.size() <= size_t(m_Count))
        m_Entries.resize(size_t(m_Count) * 2 + 1);
    SiftUp(he, key, m_Count);
}

int32_t EdgeHeap::Pop()
{
    if (m_Count < 1)
        return -1;
    int32_t he = m_Entries[1].he;
    // The last entry fills the root, which keeps the slots without gaps, and then sinks to its
    // place.
    m_Entries[1] = m_Entries[size_t(m_Count)];
    --m_Count;
    if (m_Count >= 1) {
        Record(1);
        SiftDown(1);
    }
    return he;
}

void EdgeHeap::Remove(int32_t he)
{
    if (he < 0 || he >= m_Mesh->m_HECap)
        return;
    int32_t slot = SlotOf(he);
    // The recorded slot can be out of date, since taking an entry out does not clear it here. The
    // entry must therefore name the same half-edge, otherwise nothing is removed.
    if (slot < 1 || slot > m_Count || m_Entries[size_t(slot)].he != he)
        return;
    m_Entries[size_t(slot)] = m_Entries[size_t(m_Count)];
    --m_Count;
    if (slot > m_Count)
        return;
    Record(slot);
    // The entry moved in comes from the end of the heap, perhaps from another branch, so it may
    // have to rise as well as sink.
    Update(slot);
}

// Restores the order after the entry at slot has changed: it rises if its key is below its
// parent's, and otherwise sinks as far as needed.
void EdgeHeap::Update(int32_t slot)
{
    if (slot < 1 || slot > m_Count)
        return;
    if (slot > 1 && m_Entries[size_t(slot)].key < m_Entries[size_t(slot / 2)].key) {
        Entry e = m_Entries[size_t(slot)];
        SiftUp(e.he, e.key, slot);
    } else
        SiftDown(slot);
}
