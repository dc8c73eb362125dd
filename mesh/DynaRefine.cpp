// Refinement of the adaptive mesh by edge splits, and Delaunay edge flips.
#include "app/CEditItem.h"
#include "mesh/DVisitor.h"
#include "app/CEditItem.h"
#include "exchange/CMisc.h"
#include "mesh/DynaMesh.h"
#include "mesh/MeshOctreeNode.h"
#include "foundation/VecMath.h"
#include <algorithm>
#include <cmath>
#include <set>
#include "tools/CustomBrush.h"
#include "tools/Cursor3D.h"

// Splits edges of a half-edge triangle mesh at their midpoints and flips edges toward a Delaunay
// layout. The refinement routines choose edges by their own tests but share two stages: SplitEdge
// cuts a single edge and leaves the new halves pending in the split fields, then one FinishSplits
// call retriangulates the touched triangles and publishes the new counts. Until that call the
// running counts live in the caller's locals, so a batch of SplitEdge calls must end in
// FinishSplits. Divide is driven by a spatial query, RefineEdges by a keyed heap, and DelaunayFlip
// changes connectivity without adding elements.
DivideSettings& GetDivideSettings()
{
    static DivideSettings settings;
    return settings;
}

// Divide passes queryDist / R as x and multiplies the target length by the result, so a larger
// value means fewer splits. Here the factor grows from 1 at x = 0 to 4 at x = 1.
float DivideFalloffLinear(float x) { return 3.0f * x + 1.0f; }
// Gives the finest division halfway out: the factor is 1 at x = 0.5 and 3 at both x = 0 and x = 1.
float DivideFalloffBand(float x) { return 4.0f * std::fabs(0.5f - x) + 1.0f; }
float DivideFalloffFlat(float) { return 1.0f; }

namespace {
float WarpCursorSize()
{
    return GetWarpCursorSize();
}

// Criteria that read the derived-vertex store; refinement with them relaxes,
// flips and rebuilds the item after each pass.
std::set<DynaEdgeCriterion>& DerivedCriteria()
{
    // A function-local static is built on first use, so criteria can be registered even while
    // other statics are still being initialised.
    static std::set<DynaEdgeCriterion> set;
    return set;
}
} // namespace

void DynaMarkDerivedCriterion(DynaEdgeCriterion criterion) { DerivedCriteria().insert(criterion); }

// Turns the brightest of three brush image samples along the edge into a target edge length:
// bright areas get short edges, dark or uncovered ones 0.5. Without a usable image the answer is
// 0.5 as well.
float DivideLengthFromBrushImage(const CVec3& a, const CVec3& b)
{
    float m[16];
    const float* samples = nullptr;
    int32_t w = 0, ht = 0;
    if (!CustomBrushDetail(m, &samples, &w, &ht) || !samples || w <= 0 || ht <= 0)
        return 0.5f;
    auto sample = [&](const CVec3& p) {
        // The matrix is stored by columns with the translation in m[12] and m[13]; only the two
        // image coordinates are needed, so depth is not computed.
        float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
        float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
        // Written as a negated test so that NaN coordinates count as outside too. The -1 loses
        // against the starting s = 0 in the maximum below.
        if (!(x > 0 && x < 1 && y > 0 && y < 1))
            return -1.0f;
        float fx = x * float(w), fy = y * float(ht);
        int x0 = std::clamp(int(std::floor(fx)), 0, w - 1), y0 = std::clamp(int(std::floor(fy)), 0, ht - 1);
        // The right and lower neighbours are clamped to the last column and row, so the bilinear
        // blend repeats the edge texel instead of reading past the array.
        int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, ht - 1);
        float tx = std::clamp(fx - float(x0), 0.0f, 1.0f), ty = std::clamp(fy - float(y0), 0.0f, 1.0f);
        auto at = [&](int xx, int yy) { return samples[size_t(yy) * size_t(w) + size_t(xx)]; };
        float top = at(x0, y0) * (1 - tx) + at(x1, y0) * tx;
        float bot = at(x0, y1) * (1 - tx) + at(x1, y1) * tx;
        return top * (1 - ty) + bot * ty;
    };
    float s = 0;
    // The midpoint is sampled as well as the ends, so a bright spot in the middle of a long edge
    // can still be noticed.
    const CVec3 pts[3] = {a, b, (a + b) * 0.5f};
    for (const CVec3& p : pts)
        s = std::max(s, sample(p));
    float c = (s * s * s + 0.25f * s) * 0.5f;
    // For s = 0.5, c is 0.125 and r is 1 / (4.375 + 62.5), about 0.015; for s = 1, c is 0.625 and
    // r is about 0.0032. A nearly black sample takes the fixed 0.5.
    float r = c < 0.001f ? 0.5f : 1.0f / ((1.0f - c) * 5.0f + c * 500.0f);
    if (CMisc::Option(OPT_BRUSH_SLICE) && r < 0.1f)
        r = 0.1f;
    return r;
}

// Cuts half-edge a, running from vertex b to vertex c, at its midpoint. The twin must be valid.
// The three counts are the caller's running totals: vertexCount and halfEdgeCount name the next
// free slots, and the members are left unchanged until FinishSplits.
void DynaMesh::SplitEdge(int32_t a, int32_t b, int32_t c, int32_t& splits, int32_t& vertexCount, int32_t& halfEdgeCount)
{
    ++splits;
    QUVPoint uv;
    EdgeUVMidpoint(a, uv.u, uv.v);
    uv.vertex = vertexCount;
    uv.flags = 0;
    m_UVPoints.Append(uv);
    LinkNewUVPoint(m_UVPoints.count - 1, vertexCount);

    // Space is reserved before the references below are taken, because growing the array could
    // leave them dangling.
    ReserveVertices(vertexCount + 1);
    int32_t n = vertexCount;
    int32_t q = halfEdgeCount;
    DynaVertex& vb = m_Verts[b];
    DynaVertex& vc = m_Verts[c];
    DynaVertex& vn = m_Verts[n];
    vn.pos = (vb.pos + vc.pos) * 0.5f;
    CVec3 nrm = vb.normal + vc.normal;
    float len = nrm.Length();
    // Opposite normals sum to zero; the zero vector is then kept rather than divided by its
    // length.
    if (len != 0.0f)
        nrm /= len;
    vn.normal = nrm;
    // Averages the packed bytes in one go: each is halved, and the mask drops the bit shifted in
    // from its neighbour. The lost low bits round down, so 0xFF with 0xFF gives 0xFE.
    if (m_Colours.count > 0)
        m_Colours[n] = ((m_Colours[b] >> 1) & 0x7f7f7f7fu) + ((m_Colours[c] >> 1) & 0x7f7f7f7fu);
    vn.mask = (vb.mask + vc.mask) * 0.5f;
    vn.he = q;

    ReserveHalfEdges(q + 2);
    int32_t t = m_HE[a].twin;
    // Both sides are queued for FinishSplits, which sorts the list and removes repeats; a border
    // side has no triangle to queue.
    if (m_HE[a].tri >= 0)
        m_SplitTris.push_back(m_HE[a].tri);
    if (m_HE[t].tri >= 0)
        m_SplitTris.push_back(m_HE[t].tri);
    DynaHalfEdge& h0 = m_HE[q];
    // After the cut, a runs b to n and q runs n to c; on the other side t runs c to n and q + 1
    // runs n to b. The twins are therefore paired crosswise, a with q + 1 and t with q.
    h0.origin = n, h0.tri = -1, h0.next = m_HE[a].next, h0.twin = t, h0.split = -1, h0.heapSlot = -1;
    DynaHalfEdge& h1 = m_HE[q + 1];
    h1.origin = n, h1.tri = -1, h1.next = m_HE[t].next, h1.twin = a, h1.split = -1, h1.heapSlot = -1;
    // On an inner side, split records the second half while next still names the old neighbour.
    // Callers can thus go on walking the original triangle until FinishSplits relinks it.
    m_HE[a].split = q;
    m_HE[t].split = q + 1;
    m_HE[a].twin = q + 1;
    m_HE[t].twin = q;
    // A border edge finishes its boundary loop at once.
    if (m_HE[t].tri < 0) {
        m_HE[t].split = -1;
        m_HE[t].next = q + 1;
    }
    if (m_HE[a].tri < 0) {
        m_HE[a].next = q;
        m_HE[a].split = -1;
    }
    halfEdgeCount = q + 2;
    vertexCount = n + 1;
}

// Replaces each touched triangle by two, three or four, according to how many of its edges were
// cut. uvStart is the UV point count from before the splits, so points from there on belong to the
// new vertices. A non-null query also refreshes the distances of the pieces.
void DynaMesh::FinishSplits(int32_t& vertexCount, int32_t& halfEdgeCount, int32_t uvStart, SpatialVisitorBase* query)
{
    int32_t startTris = m_TriCount;
    int32_t c = m_TriCount;
    int32_t q = halfEdgeCount;
    auto link = [&](int32_t h, int32_t next, int32_t tri) {
        m_HE[h].next = next;
        m_HE[h].tri = tri;
    };
    auto fresh = [&](int32_t h, int32_t origin, int32_t twin) {
        DynaHalfEdge& e = m_HE[h];
        e.origin = origin;
        e.twin = twin;
        e.split = -1;
        e.heapSlot = -1;
    };
    // Only triangles beside a split edge change; they are taken in index order.
    std::vector<int32_t> touched;
    touched.swap(m_SplitTris);
    std::sort(touched.begin(), touched.end());
    touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
    for (int32_t T : touched) {
        if (T < 0 || T >= startTris)
            continue;
        int32_t e0 = m_Tris[T].first;
        if (e0 < 0)
            continue;
        int32_t e1 = m_HE[e0].next, e2 = m_HE[e1].next;
        int32_t e[3] = {e0, e1, e2};
        int32_t s[3] = {m_HE[e0].split, m_HE[e1].split, m_HE[e2].split};
        // k cut edges need k more triangles and 2k more half-edges, which is why room for three
        // and six is reserved below whatever the case.
        int k = (s[0] >= 0) + (s[1] >= 0) + (s[2] >= 0);
        if (k == 0)
            continue;
        ReserveTriangles(c + 3);
        ReserveHalfEdges(q + 6);
        MeshOctreeNode* leaf = m_SpatialIndex ? m_Tris[T].leaf : nullptr;
        auto uvOf = [&](int32_t v) { return TriangleUV(T, v, uvStart); };
        // Written first with the UV points of the old triangle T.
        struct Tri
        {
            int32_t idx, first, v0, v1, v2;
        } out[4];
        int nOut = 0;
        // Three cuts: T, c and c + 1 each keep one old corner, and c + 2 is the middle triangle
        // joining the three midpoints.
        if (k == 3) {
            int32_t P0 = m_HE[e0].origin, P1 = m_HE[e1].origin, P2 = m_HE[e2].origin;
            int32_t M0 = m_HE[s[0]].origin, M1 = m_HE[s[1]].origin, M2 = m_HE[s[2]].origin;
            int32_t h0 = q, h1 = q + 1, h2 = q + 2, h3 = q + 3, h4 = q + 4, h5 = q + 5;
            fresh(h0, M1, h1), fresh(h1, M2, h0), fresh(h2, M2, h3);
            fresh(h3, M0, h2), fresh(h4, M0, h5), fresh(h5, M1, h4);
            link(e0, h3, T), link(h3, s[2], T), link(s[2], e0, T);
            link(e1, h5, c), link(h5, s[0], c), link(s[0], e1, c);
            link(e2, h1, c + 1), link(h1, s[1], c + 1), link(s[1], e2, c + 1);
            link(h0, h2, c + 2), link(h2, h4, c + 2), link(h4, h0, c + 2);
            m_HE[e0].split = m_HE[e1].split = m_HE[e2].split = -1;
            out[0] = {T, e0, P0, M0, M2};
            out[1] = {c, e1, P1, M1, M0};
            out[2] = {c + 1, e2, P2, M2, M1};
            out[3] = {c + 2, h0, M1, M2, M0};
            nOut = 4;
            q += 6;
        } else if (k == 2) {
            // Two cuts: r is the whole edge, and R, A, B are the edges in order from it, so one
            // wiring serves all three rotations. The corner P2 between the cut edges becomes its
            // own triangle, and the remaining quad P0, P1, MA, MB is divided along P0 to MA.
            int r = s[0] < 0 ? 0 : (s[1] < 0 ? 1 : 2);
            int32_t R = e[r], A = m_HE[R].next, B = m_HE[A].next;
            int32_t P0 = m_HE[R].origin, P1 = m_HE[A].origin, P2 = m_HE[B].origin;
            int32_t sA = m_HE[A].split, sB = m_HE[B].split;
            int32_t MA = m_HE[sA].origin, MB = m_HE[sB].origin;
            fresh(q, P0, q + 1), fresh(q + 1, MA, q), fresh(q + 2, MA, q + 3), fresh(q + 3, MB, q + 2);
            link(R, A, T), link(A, q + 1, T), link(q + 1, R, T);
            link(sA, B, c), link(B, q + 3, c), link(q + 3, sA, c);
            link(sB, q, c + 1), link(q, q + 2, c + 1), link(q + 2, sB, c + 1);
            m_HE[A].split = m_HE[B].split = -1;
            out[0] = {T, R, P0, P1, MA};
            out[1] = {c, B, P2, MB, MA};
            out[2] = {c + 1, sB, MB, P0, MA};
            nOut = 3;
            q += 4;
        } else {
            // One cut: the edges are rotated so that R is the cut one, then its midpoint M is
            // joined to the opposite corner P2.
            int r = s[0] >= 0 ? 0 : (s[1] >= 0 ? 1 : 2);
            int32_t R = e[r], A = m_HE[R].next, B = m_HE[A].next;
            int32_t P0 = m_HE[R].origin, P1 = m_HE[A].origin, P2 = m_HE[B].origin;
            int32_t sR = m_HE[R].split;
            int32_t M = m_HE[sR].origin;
            fresh(q, P2, q + 1), fresh(q + 1, M, q);
            link(R, q + 1, T), link(q + 1, B, T), link(B, R, T);
            link(sR, A, c), link(A, q, c), link(q, sR, c);
            // Clearing split makes the half-edge eligible again in a later pass; a value left
            // behind would look like a pending cut.
            m_HE[R].split = -1;
            out[0] = {T, R, P0, M, P2};
            out[1] = {c, A, P1, P2, M};
            nOut = 2;
            q += 2;
        }
        int32_t uvs[4][3];
        // All lookups finish before any triangle is written, since the first piece reuses slot T
        // and would overwrite the corners being read.
        for (int i = 0; i < nOut; ++i)
            uvs[i][0] = uvOf(out[i].v0), uvs[i][1] = uvOf(out[i].v1), uvs[i][2] = uvOf(out[i].v2);
        for (int i = 0; i < nOut; ++i) {
            DynaTriangle& tri = m_Tris[out[i].idx];
            // The pieces are flagged, so a following Divide, flip or relax step that looks at
            // flagged triangles includes them.
            tri.flags = 1;
            if (m_ListsExact)
                ListTri(out[i].idx);
            tri.first = out[i].first;
            tri.uv[0] = uvs[i][0], tri.uv[1] = uvs[i][1], tri.uv[2] = uvs[i][2];
            if (out[i].idx != T) {
                // New pieces join the leaf of the triangle they came from; T is already there and
                // must not be appended twice.
                tri.leaf = leaf;
                if (leaf)
                    leaf->BucketAppend(out[i].idx);
            }
        }
        c += nOut - 1;
        if (query) {
            for (int i = 0; i < nOut; ++i) {
                const CVec3& a = m_Verts[out[i].v0].pos;
                const CVec3& b = m_Verts[out[i].v1].pos;
                const CVec3& d = m_Verts[out[i].v2].pos;
                // Divide compares this distance with its radius, so repeated rounds judge the
                // pieces by their own shape and not by the parent's.
                m_Tris[out[i].idx].queryDist = query->DistanceToTriangle(a, b, d);
            }
        }
    }
    int32_t oldVerts = m_VertCount;
    halfEdgeCount = q;
    if (m_ListsExact) {
        // New vertices keep whatever flags their slots held: all are listed.
        for (int32_t v = oldVerts; v < vertexCount; ++v)
            ListVert(v);
    }
    // The counts are published before polishing so that its ring walks see
    // the new elements.
    m_VertCount = vertexCount;
    if (m_Colours.count > 0)
        m_Colours.count = vertexCount;
    m_TriCount = c;
    m_HECount = halfEdgeCount;
    if (CMisc::Option(OPT_AUTO_POLISH)) {
        // New vertices move first and by a larger share; older flagged ones then follow at half
        // strength. Positions change in place, so a later vertex sees neighbours that have already
        // moved.
        for (int32_t v = oldVerts; v < m_VertCount; ++v)
            m_Verts[v].pos += m_Verts[v].normal * (0.75f * FairOffset(v));
        ForFlaggedVertices([&](int32_t v) {
            if (v < oldVerts && m_Verts[v].flags)
                m_Verts[v].pos += m_Verts[v].normal * (0.5f * FairOffset(v));
        });
    }
}

// Splits a limited number of edges chosen by criterion f, in up to 16 passes, and returns the
// number of splits. Only a key below -1e-9 asks for a split. More passes let the criterion judge
// the freshly made edges too.
int32_t DynaMesh::RefineEdges(DynaEdgeCriterion f, float amount, CEditItem* item)
{
    DeleteSpatialIndex();
    auto eligible = [&](int32_t i) {
        int32_t t = m_HE[i].twin;
        // Accepts just the lower half-edge of a pair, so an edge is counted and queued once; a
        // missing twin of -1 fails as well.
        if (t < i)
            return false;
        // An edge with both ends fully masked off is left alone; one unmasked end is enough to
        // allow the split.
        if (m_MaskActive && m_Verts[m_HE[i].origin].mask < 1e-9f && m_Verts[m_HE[t].origin].mask < 1e-9f)
            return false;
        return true;
    };
    int64_t E = 0;
    for (int32_t i = 0; i < m_HECount; ++i)
        E += eligible(i) ? 1 : 0;
    // With 3000 eligible edges and amount 120 the budget is 1200; both conditions below then hold,
    // giving 16 passes of 75 splits each.
    int64_t budget = int64_t(double(E) * double(amount) / 300.0);
    int passes = 1;
    if (amount > 24 && budget > 16) {
        passes = 4;
        budget /= 4;
    }
    if (amount > 100 && budget > 16) {
        passes *= 4;
        budget /= 4;
    }
    // At least one split per pass is allowed, even when a small mesh or amount rounds the budget
    // to zero.
    budget = std::max<int64_t>(budget, 1);
    bool derived = DerivedCriteria().count(f) > 0;
    int32_t total = 0;
    EdgeHeap& heap = m_Heap;
    for (int p = 0; p < passes; ++p) {
        heap.Prepare();
        for (int32_t i = 0; i < m_HECount; ++i) {
            if (!eligible(i))
                continue;
            float key = f(this, i);
            if (key < -1e-9f)
                heap.Push(i, key);
        }
        int32_t vc = m_VertCount, hc = m_HECount, uvStart = m_UVPoints.count;
        int32_t splits = 0;
        for (int64_t n = 0; n < budget && !heap.Empty(); ++n) {
            int32_t i = heap.Pop();
            // The far end is read through next, which still names the old neighbour even if other
            // edges of the triangle have been cut in this pass.
            SplitEdge(i, m_HE[i].origin, m_HE[m_HE[i].next].origin, splits, vc, hc);
        }
        FinishSplits(vc, hc, uvStart, nullptr);
        total += splits;
        if (derived && item) {
            Relax(0.5f);
            DelaunayFlip();
            item->Rebuild(item, true);
        }
    }
    heap.SetCount(0);
    return total;
}

// Makes one pass over the half-edges present at the start. Here f asks for a split with a value
// above 0.5, unlike the negative keys of RefineEdges.
int32_t DynaMesh::SplitEdges(DynaEdgeCriterion f)
{
    DeleteSpatialIndex();
    int32_t vc = m_VertCount, hc = m_HECount, uvStart = m_UVPoints.count, splits = 0;
    int32_t n = m_HECount;
    for (int32_t i = 0; i < n; ++i) {
        int32_t t = m_HE[i].twin;
        if (t < 0 || m_HE[i].split >= 0)
            continue;
        int32_t b = m_HE[i].origin, c = m_HE[t].origin;
        // Comparing vertex indices picks one half-edge of the pair and also stops a second cut:
        // after edge 9 to 4 gains vertex 20, the twin of either old half starts at 20, and neither
        // 9 >= 20 nor 4 >= 20 holds.
        if (b >= c && f(this, i) > 0.5f)
            SplitEdge(i, b, c, splits, vc, hc);
    }
    FinishSplits(vc, hc, uvStart, nullptr);
    return splits;
}

// Cuts edges across which the mask changes by more than 0.2, once per call. A step from 0 to 1
// leaves two halves with a step of 0.5, which another call would cut again.
int32_t DynaMesh::SplitMaskEdges()
{
    if (!m_SpatialIndex)
        RebuildSpatialIndex();
    int32_t vc = m_VertCount, hc = m_HECount, uvStart = m_UVPoints.count, splits = 0;
    int32_t n = m_HECount;
    for (int32_t i = 0; i < n; ++i) {
        int32_t t = m_HE[i].twin;
        // A twin made in this pass means the edge was split already (a
        // border half-edge clears its split field at once).
        if (t < i || t >= n || m_HE[i].split >= 0)
            continue;
        int32_t b = m_HE[i].origin, c = m_HE[t].origin;
        if (std::fabs(m_Verts[b].mask - m_Verts[c].mask) > 0.2f)
            SplitEdge(i, b, c, splits, vc, hc);
    }
    FinishSplits(vc, hc, uvStart, nullptr);
    return splits;
}

// Splits long edges of flagged triangles within the query's radius and returns the number of
// splits. With settings.edgeLength set, that function and the cursor size decide the target and L
// is not used.
int32_t DynaMesh::Divide(SpatialVisitorBase* query, float L)
{
    if (!query)
        return 0;
    float R = 0;
    // A query of another type leaves R at 0, so a triangle at distance zero or more is not taken.
    if (auto* d = dynamic_cast<SpatialVisitorDyna*>(query))
        R = d->m_Radius;
    const DivideSettings& settings = GetDivideSettings();
    float warp = WarpCursorSize();
    int32_t vc = m_VertCount, hc = m_HECount, uvStart = m_UVPoints.count, splits = 0;
    int32_t nt = m_TriCount;
    auto divide = [&](int32_t ti) {
        const DynaTriangle& tri = m_Tris[ti];
        if (ti >= nt || !(tri.flags & 1) || tri.first < 0 || !(tri.queryDist < R))
            return;
        int32_t h = tri.first;
        // The walk still meets the three original edges after a cut, because next is not relinked
        // before FinishSplits. A shared edge cut from the neighbour is recognised by its split
        // field.
        for (int k = 0; k < 3; ++k, h = m_HE[h].next) {
            if (m_HE[h].split >= 0)
                continue;
            int32_t a = m_HE[h].origin, b = m_HE[m_HE[h].next].origin;
            float d2 = DistanceSquared(m_Verts[a].pos, m_Verts[b].pos);
            float t;
            if (settings.edgeLength)
                t = settings.edgeLength(m_Verts[a].pos, m_Verts[b].pos) * warp;
            else if (d2 > L * L)
                t = (settings.falloff ? settings.falloff(tri.queryDist / R) : 1.0f) * L;
            else
                continue;
            // The lower limit keeps a tiny or zero target from splitting edges without end over
            // repeated rounds.
            t = std::max(t, 0.001f);
            float e = d2;
            // The mask scales the squared length: with a mask of 0.25 an edge of length 2 compares
            // as length 1, and with a mask of 0 at both ends it is not split.
            if (m_MaskActive)
                e *= std::max(m_Verts[a].mask, m_Verts[b].mask);
            if (t * t <= e)
                SplitEdge(h, a, b, splits, vc, hc);
        }
    };
    ForFlaggedFaces(divide);
    FinishSplits(vc, hc, uvStart, query);
    return splits;
}

int32_t DynaMesh::DivideSphere(const CVec3& centre, float radius, float L) { return Divide(SphereQuery(centre, radius), L); }

int32_t DynaMesh::DividePill(const CVec3& p0, const CVec3& p1, float radius, float L)
{
    return Divide(PillQuery(p0, p1, radius), L);
}

void DynaMesh::DivideRelaxAt(const CVec3& p)
{
    float r = WarpCursorSize();
    if (!m_SpatialIndex)
        RebuildSpatialIndex();
    // Divide only looks at flagged triangles, so they are marked first, in a sphere slightly
    // larger than the one being divided.
    MarkFacesByVisitor(SphereQuery(p, 1.3f * r));
    // Each round halves the edges it splits; the cap only guards bad input.
    for (int round = 0; round < 64 && DivideSphere(p, 1.2f * r, 0.1f * r) > 1; ++round) {
    }
    Relax(0.1f);
    DelaunayFlip();
    ForFlaggedFaces([&](int32_t t) {
        if (!(m_Tris[t].flags & 1) || m_Tris[t].first < 0)
            return;
        int32_t a, b, c, d;
        FaceVertices(t, a, b, c, d);
        m_Verts[a].flags |= 1, m_Verts[b].flags |= 1, m_Verts[c].flags |= 1;
        if (m_ListsExact) {
            ListVert(a), ListVert(b), ListVert(c);
        }
    });
}

// Returns the sum of the angles at P and R in the quad P, Q, R, S, in radians. A side of zero
// length has no angle and gives 1e14.
float DynaMesh::AngleMeasure(const CVec3& P, const CVec3& Q, const CVec3& R, const CVec3& S)
{
    CVec3 pq = Q - P, ps = S - P, rq = Q - R, rs = S - R;
    float l0 = pq.Length(), l1 = ps.Length(), l2 = rq.Length(), l3 = rs.Length();
    if (l0 == 0 || l1 == 0 || l2 == 0 || l3 == 0)
        return 1e14f;
    // Rounding can push the cosine just past 1, where acos would return NaN.
    float c0 = std::clamp(Dot(pq, ps) / (l0 * l1), -1.0f, 1.0f);
    float c1 = std::clamp(Dot(rq, rs) / (l2 * l3), -1.0f, 1.0f);
    return std::acos(c0) + std::acos(c1);
}

void DynaMesh::DelaunayFlip()
{
    // Flips edge j (the lower half-edge of its pair); answers whether it did.
    auto flip = [&](int32_t j, int32_t* moved) {
        int32_t t = m_HE[j].twin;
        if (t < j || !ValidHE(t))
            return false;
        int32_t T1 = m_HE[j].tri, T2 = m_HE[t].tri;
        if (!ValidTri(T1) || !ValidTri(T2))
            return false;
        if (!m_Tris[T1].flags && !m_Tris[T2].flags)
            return false;
        // Half-edge j runs a to b, with c opposite in T1 and o opposite in T2; d and e complete
        // T1, f and g complete T2.
        int32_t a = m_HE[j].origin, b = m_HE[t].origin;
        int32_t d = m_HE[j].next, e = m_HE[d].next, c = m_HE[e].origin;
        int32_t f = m_HE[t].next, g = m_HE[f].next, o = m_HE[g].origin;
        if (a == b || c == o)
            return false;
        // For unit normals this refuses flips where the surface turns by more than about 53
        // degrees between c and o, which preserves creases.
        if (Dot(m_Verts[o].normal, m_Verts[c].normal) < 0.6f)
            return false;
        const CVec3 &pa = m_Verts[a].pos, &pb = m_Verts[b].pos, &pc = m_Verts[c].pos, &po = m_Verts[o].pos;
        // The flip needs the angles at c and o to outweigh those at a and b, for example 240
        // against 120 degrees. A square ties and stays, so it cannot flip back and forth. Both
        // sums use the same four sides, so a zero-length side ties at 1e14 too.
        if (!(AngleMeasure(pa, po, pb, pc) < AngleMeasure(pc, pa, po, pb)))
            return false;
        // The two current triangles must face the same way; one without area gives zero and blocks
        // the flip.
        if (!(Dot(Cross(pa - pc, pb - pc), Cross(pb - po, pa - po)) > 0))
            return false;
        // If c and o are already joined, the flip would create a second edge between them.
        if (FindHalfEdge(c, o))
            return false;
        // The UV corners are fetched before either triangle is rewritten, because the lookups read
        // the old corners.
        int32_t uA = TriangleUV(T1, a, m_UVPoints.count), uB = TriangleUV(T1, b, m_UVPoints.count);
        int32_t uC = TriangleUV(T1, c, m_UVPoints.count), uO = TriangleUV(T2, o, m_UVPoints.count);
        m_HE[j].origin = c;
        m_HE[t].origin = o;
        // The old outgoing half-edges of a and b may have been j and t, which now start elsewhere;
        // f and d still start at a and b.
        m_Verts[a].he = f;
        m_Verts[b].he = d;
        DynaTriangle& t1 = m_Tris[T1];
        t1.first = f;
        t1.uv[0] = uA, t1.uv[1] = uO, t1.uv[2] = uC;
        m_HE[f].next = t, m_HE[t].next = e, m_HE[e].next = f;
        DynaTriangle& t2 = m_Tris[T2];
        t2.first = d;
        t2.uv[0] = uB, t2.uv[1] = uC, t2.uv[2] = uO;
        m_HE[d].next = j, m_HE[j].next = g, m_HE[g].next = d;
        m_HE[e].tri = m_HE[f].tri = m_HE[t].tri = T1;
        m_HE[g].tri = m_HE[d].tri = m_HE[j].tri = T2;
        if (m_ListsExact) {
            // Both triangles changed: the lists name them for what reads changes.
            ListTri(T1), ListTri(T2);
        }
        moved[0] = d, moved[1] = e, moved[2] = f, moved[3] = g;
        return true;
    };
    int32_t moved[4];
    const std::vector<int32_t>* tris = FlaggedFaceList();
    if (!tris) {
        for (int32_t j = 0; j < m_HECount; ++j)
            flip(j, moved);
        return;
    }
    // Only edges beside a flagged triangle can flip. They are taken in
    // ascending order from a min-heap; a flip moves the four outer edges of
    // its pair into the other triangle, so those join the queue when they
    // come later in the order, as a whole-mesh scan would meet them.
    std::vector<int32_t>& queue = m_FlipQueue;
    queue.clear();
    auto edgeOf = [&](int32_t h) {
        int32_t t = m_HE[h].twin;
        return ValidHE(t) && t < h ? t : h;
    };
    for (int32_t T : *tris) {
        if (!m_Tris[T].flags || !ValidHE(m_Tris[T].first))
            continue;
        int32_t h = m_Tris[T].first;
        for (int k = 0; k < 3 && ValidHE(h); ++k, h = m_HE[h].next)
            queue.push_back(edgeOf(h));
    }
    std::greater<int32_t> later;
    std::make_heap(queue.begin(), queue.end(), later);
    int32_t last = -1;
    while (!queue.empty()) {
        std::pop_heap(queue.begin(), queue.end(), later);
        int32_t j = queue.back();
        queue.pop_back();
        // The heap yields ascending indices, so an index not above the last one is a repeat of an
        // edge already tried.
        if (j <= last)
            continue;
        last = j;
        if (!flip(j, moved))
            continue;
        for (int32_t h : moved) {
            int32_t e = edgeOf(h);
            // If j is 10 and the outer edges are 4, 12, 15 and 30, then 4 is not queued: a single
            // ascending scan would have passed it.
            if (e > j) {
                queue.push_back(e);
                std::push_heap(queue.begin(), queue.end(), later);
            }
        }
    }
}
