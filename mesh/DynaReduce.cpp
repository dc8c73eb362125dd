// Reduction of the adaptive mesh by quadric edge collapse.
#include "render/COverlayBatch.h"
#include "mesh/DynaMesh.h"
#include "foundation/VecMath.h"
#include "mesh/MeshOctreeNode.h"
#include <algorithm>
#include <cmath>
#include <cstring>

// Thins a triangle mesh by merging the two ends of its cheapest edges, one at a time. Each vertex
// holds a quadric, the sum of the planes it should stay near, and an edge's cost combines that
// error with length, mask and valence. PrepareReduction builds quadrics, then valences, then the
// heap, since each cost reads the first two. Attempt takes the top edge, and CollapseEdge tests
// it, rewires the mesh, keeps heap, valences and quadrics in step and sets flag 1 on touched
// triangles. Reduce repeats this towards a target while ReduceStep makes one attempt; both then
// compact the mesh and widen the marks.
void PlaneFromPoints(const double* a, const double* b, const double* c, double* p)
{
    double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    double e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    // A degenerate triangle divides by zero and gives a plane that is not a number.
    double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    p[0] = n[0] / len, p[1] = n[1] / len, p[2] = n[2] / len;
    p[3] = -(p[0] * a[0] + p[1] * a[1] + p[2] * a[2]);
}

// Quadrics add up: the error of the sum at a point equals the sum of both errors, so a merged
// vertex needs no list of planes.
void AddQuadric(DynaQuadric& target, const DynaQuadric& source)
{
    for (int i = 0; i < 16; ++i)
        target.m[i] += source.m[i];
}

namespace {
// Adds the outer product of the plane with itself. For the plane z = 3, p is (0, 0, 1, -3) and the
// entries become 1, -3, -3 and 9; at z = 5 they give 25 - 30 + 9 = 4, the squared distance. This
// holds because the plane's normal has unit length.
void AddPlane(DynaQuadric& q, const double* p)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            q.m[r * 4 + c] += p[r] * p[c];
}

void ToDouble(const CVec3& v, double* d) { d[0] = v.x, d[1] = v.y, d[2] = v.z; }

double QuadricError(const DynaQuadric& q, const CVec3& p)
{
    const double x[4] = {p.x, p.y, p.z, 1.0};
    double sum = 0;
    for (int r = 0; r < 4; ++r) {
        double row = 0;
        for (int c = 0; c < 4; ++c)
            row += q.m[r * 4 + c] * x[c];
        sum += x[r] * row;
    }
    return sum;
}
} // namespace

// Each triangle adds its plane to its three corners with equal weight whatever its area, then each
// usable border edge adds an upright plane to its two ends.
void DynaMesh::BuildQuadrics()
{
    std::vector<DynaQuadric>& store = m_Quadrics;
    // The store only grows, so it may hold old entries from a larger mesh; clearing the first
    // m_VertCount is what makes reuse correct.
    if (store.size() < size_t(m_VertCount))
        store.resize(size_t(m_VertCount));
    std::memset(static_cast<void*>(store.data()), 0, sizeof(DynaQuadric) * size_t(m_VertCount));
    for (int32_t t = 0; t < m_TriCount; ++t) {
        if (m_Tris[t].first < 0)
            continue;
        int32_t i[3], d;
        FaceVertices(t, i[0], i[1], i[2], d);
        double A[3], B[3], C[3], p[4];
        ToDouble(m_Verts[i[0]].pos, A), ToDouble(m_Verts[i[1]].pos, B), ToDouble(m_Verts[i[2]].pos, C);
        PlaneFromPoints(A, B, C, p);
        if (std::isnan(p[3])) {
            double B2[3] = {A[0] + 1, A[1], A[2]}, C2[3] = {A[0], A[1] + 1, A[2]};
            PlaneFromPoints(A, B2, C2, p);
        }
        for (int k = 0; k < 3; ++k)
            AddPlane(store[size_t(i[k])], p);
    }
    // A border has triangles on one side only, so their planes alone would let it slide inwards at
    // no cost. The plane through the edge and along the triangle's normal makes leaving the border
    // line expensive.
    for (int32_t h = 0; h < m_HECount; ++h) {
        const DynaHalfEdge& e = m_HE[h];
        if (e.tri != -1 || !ValidHE(e.twin))
            continue;
        int32_t tw = e.twin;
        int32_t n1 = m_HE[tw].next;
        if (!ValidHE(n1) || !ValidHE(m_HE[n1].next))
            continue;
        int32_t a = m_HE[tw].origin, b = m_HE[n1].origin, c = m_HE[m_HE[n1].next].origin;
        CVec3 N = Cross(m_Verts[b].pos - m_Verts[a].pos, m_Verts[c].pos - m_Verts[a].pos);
        // N is not normalised, so its length is twice the triangle's area; below about 1e-5 its
        // direction is too poor to define a plane.
        if (double(N.x) * N.x + double(N.y) * N.y + double(N.z) * N.z < 1e-10)
            continue;
        double A[3], B[3], C[3], p[4];
        ToDouble(m_Verts[a].pos, A), ToDouble(m_Verts[b].pos, B), ToDouble(m_Verts[a].pos + N, C);
        PlaneFromPoints(A, B, C, p);
        AddPlane(store[size_t(a)], p);
        AddPlane(store[size_t(b)], p);
    }
}

// Tries both ends and the midpoint against the summed quadrics and reports the cheapest. The twin
// of j must be valid, as it is read unchecked; position may be null when only the cost matters.
double DynaMesh::QuadricCost(int32_t j, CVec3* position) const
{
    const std::vector<DynaQuadric>& store = m_Quadrics;
    int32_t u = m_HE[j].origin, v = m_HE[m_HE[j].twin].origin;
    const CVec3 &pu = m_Verts[u].pos, &pv = m_Verts[v].pos;
    CVec3 mid = (pu + pv) * 0.5f;
    if (store.size() < size_t(std::max(u, v)) + 1) {
        if (position)
            *position = mid;
        return 0;
    }
    DynaQuadric q;
    const DynaQuadric &qu = store[size_t(u)], &qv = store[size_t(v)];
    for (int i = 0; i < 16; ++i)
        q.m[i] = qu.m[i] + qv.m[i];
    double eu = QuadricError(q, pu), ev = QuadricError(q, pv), em = QuadricError(q, mid);
    double e = std::min(std::min(eu, ev), em);
    CVec3 at = mid;
    double cost;
    // 1e14 is the ceiling at which Reduce stops. The midpoint wins ties and any error under 1e-6:
    // with em = 5e-7 and eu = 0 it is still chosen, so flat areas keep evenly placed vertices.
    if (e >= 1e14)
        cost = 1e14;
    else if (em == e || em < 1e-6)
        cost = em;
    else if (eu == e)
        cost = eu, at = pu;
    else
        cost = ev, at = pv;
    if (position)
        *position = at;
    return cost;
}

double DynaMesh::LengthMaskCost(int32_t j) const
{
    int32_t u = m_HE[j].origin, v = m_HE[m_HE[j].twin].origin;
    // The length term mainly orders edges whose quadric error is equal: an edge of length 10 adds
    // 100 * 1e-6 = 0.0001.
    double s = double(DistanceSquared(m_Verts[u].pos, m_Verts[v].pos)) * 1e-6;
    if (!m_MaskActive)
        return s;
    // The larger mask of the two ends decides. At 0.05, k is 0.95 and the edge is priced out of
    // the run; at 0.5 it pays 0.01 * 0.25 = 0.0025 extra; at 1 it pays nothing.
    double k = 1.0 - double(std::max(m_Verts[u].mask, m_Verts[v].mask));
    if (k > 0.9)
        return 1e14 + s;
    return s + 0.01 * k * k;
}

double DynaMesh::CollapseCost(int32_t j) const
{
    int32_t u = m_HE[j].origin, v = m_HE[m_HE[j].twin].origin;
    int32_t vu, vv;
    if (m_ValencesLive && size_t(std::max(u, v)) < m_Valences.size())
        vu = m_Valences[size_t(u)], vv = m_Valences[size_t(v)];
    else
        vu = Valence(u), vv = Valence(v);
    // Two ends of valence 6 add 0.0012, which steers away from crowded vertices. Rounding can make
    // a quadric error slightly negative, hence the floor at zero.
    return double(vu + vv) * 1e-4 + LengthMaskCost(j) + std::max(0.0, QuadricCost(j, nullptr));
}

void DynaMesh::PrepareReduction()
{
    // Flags are cleared here because MarkAroundFlagged later treats flag 1 as a sign of a collapse
    // nearby.
    m_ListsExact = false;
    for (int32_t i = 0; i < m_VertCount; ++i)
        m_Verts[i].flags = 0;
    for (int32_t t = 0; t < m_TriCount; ++t)
        m_Tris[t].flags = 0;
    BuildQuadrics();
    // Only a collapse changes a valence, and only those of the surviving
    // vertex and the two apexes.
    m_ValencesLive = false;
    m_Valences.resize(size_t(m_VertCount));
    for (int32_t i = 0; i < m_VertCount; ++i)
        m_Valences[size_t(i)] = Valence(i);
    m_ValencesLive = true;
    m_Heap.Prepare();
    // An edge enters once, under the lower of its two half-edges; entryOf in CollapseEdge finds it
    // by the same rule. Deleted half-edges have a negative twin and fail the test.
    for (int32_t j = 0; j < m_HECount; ++j)
        if (m_HE[j].twin >= j)
            m_Heap.Push(j, CollapseCost(j));
}

// Spreads flag 1 from triangles to their corners, then sets flag 2 on every live triangle touching
// a flagged vertex. The corners must all be marked before the second loop, or the result would
// depend on triangle order.
void DynaMesh::MarkAroundFlagged()
{
    m_ListsExact = false;
    for (int32_t t = 0; t < m_TriCount; ++t) {
        if (!(m_Tris[t].flags & 1) || m_Tris[t].first < 0)
            continue;
        int32_t a, b, c, d;
        FaceVertices(t, a, b, c, d);
        m_Verts[a].flags = m_Verts[b].flags = m_Verts[c].flags = 1;
    }
    for (int32_t t = 0; t < m_TriCount; ++t) {
        if (m_Tris[t].first < 0)
            continue;
        int32_t a, b, c, d;
        FaceVertices(t, a, b, c, d);
        if (m_Verts[a].flags || m_Verts[b].flags || m_Verts[c].flags)
            m_Tris[t].flags |= 2;
    }
}

namespace {
// The number of half-edges around a boundary loop, up to a cap.
int32_t LoopSize(const DynaMesh& m, int32_t h, int32_t cap)
{
    int32_t n = 0, w = h;
    do {
        ++n;
        w = m.H(w).next;
    } while (w != h && n < cap && m.ValidHE(w));
    return n;
}
} // namespace

// Merges v, the end of h, into u, its origin, which keeps its index. All tests come before the
// first change to the topology, so a refusal leaves it intact. It does not move u; the caller does
// that.
bool DynaMesh::CollapseEdge(int32_t h, bool testOnly)
{
    m_ListsExact = false;
    if (!ValidHE(h) || !ValidHE(m_HE[h].twin))
        return false;
    const int32_t t = m_HE[h].twin;
    const int32_t u = m_HE[h].origin, v = m_HE[t].origin;
    const int32_t T1 = m_HE[h].tri, T2 = m_HE[t].tri;
    // 1: manifold ends only.
    if (m_Verts[u].weight < 0 || m_Verts[v].weight < 0)
        return false;
    // 2: border edges.
    int32_t prevT = -1, prevH = -1;
    if (T2 < 0) {
        if (T1 < 0)
            return false;
        prevT = PrevHalfEdge(t);
        // Collapsing an edge of a three-edge hole would leave a loop of two. A cap of 4 is enough
        // to tell three from more. prevT is kept because the loop is relinked past t later.
        if (prevT < 0 || LoopSize(*this, t, 4) == 3)
            return false;
    }
    if (T1 < 0) {
        prevH = PrevHalfEdge(h);
        if (prevH < 0 || LoopSize(*this, h, 4) == 3)
            return false;
    }
    // 3: the triangles beside the edge. For the triangle of half-edge e: the
    // apex, the twins of its two other sides, and whether it may go.
    auto sideOk = [&](int32_t e, int32_t& n1, int32_t& n2, int32_t& apex, int32_t& t1, int32_t& t2) {
        n1 = m_HE[e].next, n2 = m_HE[n1].next, apex = m_HE[n2].origin;
        t1 = m_HE[n1].twin, t2 = m_HE[n2].twin;
        // With both other sides on the border, the fused edge would have no triangle on either
        // side.
        bool b1 = m_HE[t1].tri < 0, b2 = m_HE[t2].tri < 0;
        if (b1 && b2)
            return false;
        // If both outer neighbours share the same far corner, the collapse would leave two
        // triangles on the same three vertices.
        if (!b1 && !b2 && m_HE[m_HE[m_HE[t1].next].next].origin == m_HE[m_HE[m_HE[t2].next].next].origin)
            return false;
        return apex != u && apex != v;
    };
    int32_t f = -1, g = -1, w = -1, tf = -1, tg = -1;
    if (T2 >= 0 && !sideOk(t, f, g, w, tf, tg))
        return false;
    int32_t k1 = m_HE[h].next, k2 = -1, x = -1, tk = -1, tl = -1;
    if (T1 >= 0 && !sideOk(h, k1, k2, x, tk, tl))
        return false;
    // 4: the link condition.
    int32_t ringU[130], ringV[130], outV[130];
    // The walk visits at most 129 half-edges, which fits the arrays of 130; a larger or damaged
    // fan does not close and the edge is refused.
    int32_t nu = 0, nv = 0;
    if (WalkRing(u, 129, [&](int32_t k) {
            ringU[nu++] = m_HE[m_HE[k].twin].origin;
            return true;
        }) != 1)
        return false;
    if (WalkRing(v, 129, [&](int32_t k) {
            outV[nv] = k;
            ringV[nv++] = m_HE[m_HE[k].twin].origin;
            return true;
        }) != 1)
        return false;
    for (int32_t i = 0; i < nu; ++i) {
        // Only the apexes w and x may neighbour both ends. Any other shared neighbour would end up
        // joined to u by two separate edges, pinching the surface.
        int32_t r = ringU[i];
        if (r == w || r == x)
            continue;
        for (int32_t j = 0; j < nv; ++j)
            if (ringV[j] == r)
                return false;
    }
    // 5.
    if (T1 >= 0 && T2 >= 0 && (u == v || w == x))
        return false;
    // 6: no second edge or triangle between u and v.
    for (int32_t i = 0; i < nv; ++i) {
        int32_t k = outV[i];
        int32_t n1 = m_HE[k].next;
        if (k != t && m_HE[n1].origin == u)
            return false;
        if (k != k1 && m_HE[m_HE[n1].next].origin == u)
            return false;
    }
    if (testOnly)
        return true;

    EdgeHeap& heap = m_Heap;
    auto entryOf = [&](int32_t a, int32_t b) {
        int32_t e = std::min(a, b);
        int32_t s = heap.SlotOf(e);
        return (s >= 1 && s <= heap.Count() && heap.At(s).he == e) ? e : -1;
    };
    // 1: v's UV points give way to u's.
    const int32_t uvCount = m_UVPoints.count;
    // The drop points must be found before the loop below, which replaces v's UV points in these
    // same triangles. The maximum picks a real index over -1 when one side has none.
    int32_t uu = std::max(T1 >= 0 ? TriangleUV(T1, u, uvCount) : -1, T2 >= 0 ? TriangleUV(T2, u, uvCount) : -1);
    int32_t dropA = T2 >= 0 ? TriangleUV(T2, v, uvCount) : -1, dropB = T1 >= 0 ? TriangleUV(T1, v, uvCount) : -1;
    for (int32_t i = 0; i < nv; ++i) {
        int32_t k = outV[i];
        m_HE[k].origin = u;
        int32_t tri = m_HE[k].tri;
        if (tri < 0)
            continue;
        for (int s = 0; s < 3; ++s) {
            int32_t p = m_Tris[tri].uv[s];
            if (p >= 0 && p < uvCount && m_UVPoints[p].vertex == v) {
                m_Tris[tri].uv[s] = uu;
                break;
            }
        }
    }
    // Retired only now, since the loop recognises v's corners by the vertex stored in the UV
    // point.
    if (dropA >= 0)
        m_UVPoints[dropA].vertex = -1001;
    if (dropB >= 0)
        m_UVPoints[dropB].vertex = -1001;
    // 2: close the gaps.
    if (T2 < 0)
        m_HE[prevT].next = m_HE[t].next;
    else
        m_HE[tf].twin = tg, m_HE[tg].twin = tf;
    if (T1 < 0)
        m_HE[prevH].next = m_HE[h].next;
    else
        m_HE[tk].twin = tl, m_HE[tl].twin = tk;
    // 3.
    m_Verts[u].he = T2 >= 0 ? tg : tl;
    m_Verts[v].he = -301;
    // 4: the two triangles go; their outer edges fuse.
    auto fuse = [&](int32_t gone, int32_t goneTwin, int32_t kept, int32_t keptTwin, int32_t a, int32_t b) {
        // The fused edge keeps one heap entry, renamed to its new lower half-edge. With g = 5, tg
        // = 9, f = 4 and tf = 20, entry 5 is removed, entry 4 becomes 9 and the slot of 20 is
        // cleared. The kept slot is read after the removal, which may shift entries.
        int32_t eg = entryOf(gone, goneTwin);
        if (eg >= 0)
            heap.Remove(eg);
        int32_t ek = entryOf(kept, keptTwin);
        int32_t lo = std::min(a, b), hi = std::max(a, b);
        if (ek >= 0) {
            int32_t slot = heap.SlotOf(ek);
            heap.At(slot).he = lo;
            heap.SetSlot(lo, slot);
        } else
            heap.SetSlot(lo, -1);
        heap.SetSlot(hi, -1);
    };
    auto dropTriangle = [&](int32_t tri, int32_t mark) {
        if (m_SpatialIndex && m_Tris[tri].leaf)
            m_Tris[tri].leaf->BucketRemove(tri);
        m_Tris[tri].leaf = nullptr;
        m_Tris[tri].first = mark;
    };
    if (T2 >= 0) {
        dropTriangle(T2, -304);
        m_Verts[w].he = tf;
        fuse(g, tg, f, tf, tf, tg);
        m_HE[f].twin = -302;
        m_HE[g].twin = -303;
    }
    if (T1 >= 0) {
        dropTriangle(T1, -307);
        m_Verts[x].he = tk;
        fuse(k2, tl, k1, tk, tk, tl);
        m_HE[k2].twin = -305;
        m_HE[k1].twin = -306;
    }
    // 5.
    int32_t eh = std::min(h, t);
    if (heap.SlotOf(eh) >= 1 && heap.SlotOf(eh) <= heap.Count() && heap.At(heap.SlotOf(eh)).he == eh)
        heap.Remove(eh);
    m_HE[h].twin = -308;
    m_HE[t].twin = -309;
    if (m_ValencesLive && m_Valences.size() >= size_t(m_VertCount)) {
        // Inside the mesh the fans join: u keeps its edges and v's but the two
        // between them and the two v had to the apexes, which each lose one.
        // Border edges, and valences near the cap of a walk, walk again.
        int32_t& vu = m_Valences[size_t(u)];
        const int32_t vv = m_Valences[size_t(v)];
        const bool arithmetic = T1 >= 0 && T2 >= 0 && vu + vv - 4 < 60 && m_Valences[size_t(w)] < 60 &&
                                m_Valences[size_t(x)] < 60;
        if (arithmetic) {
            // Two ends of valence 6 give 6 + 6 - 4 = 8, and apexes of valence 6 drop to 5.
            vu += vv - 4;
            --m_Valences[size_t(w)];
            --m_Valences[size_t(x)];
        } else {
            vu = Valence(u);
            if (w >= 0)
                m_Valences[size_t(w)] = Valence(w);
            if (x >= 0)
                m_Valences[size_t(x)] = Valence(x);
        }
    }
    // 6.
    std::vector<DynaQuadric>& store = m_Quadrics;
    // u now answers for the planes of both vertices, so error keeps building up over successive
    // collapses instead of starting afresh.
    if (store.size() > size_t(std::max(u, v)))
        AddQuadric(store[size_t(u)], store[size_t(v)]);
    // 7: the edges around u take new costs.
    WalkRing(u, 129, [&](int32_t k) {
        if (m_HE[k].tri >= 0)
            m_Tris[m_HE[k].tri].flags |= 1;
        // Costs are renewed last because they read the new valence and the summed quadric; Update
        // then restores the heap order for the changed key.
        int32_t e = entryOf(k, m_HE[k].twin);
        if (e >= 0) {
            int32_t slot = heap.SlotOf(e);
            heap.At(slot).key = CollapseCost(e);
            heap.Update(slot);
        }
        return true;
    });
    return true;
}

namespace {
// The heap must not be empty. A stale top entry is merely popped, which still uses up the attempt.
void Attempt(DynaMesh& m, EdgeHeap& heap)
{
    int32_t h = heap.Top().he;
    if (h < 0 || !m.ValidHE(h) || m.H(h).twin < 0) {
        heap.Pop();
        return;
    }
    int32_t e = std::min(h, m.H(h).twin);
    CVec3 x;
    // The position has to be taken before the collapse, which merges the quadrics and marks the
    // half-edge's twin as deleted.
    m.QuadricCost(e, &x);
    int32_t u = m.H(e).origin;
    if (m.CollapseEdge(e, false)) {
        m.V(u).pos = x;
        return;
    }
    // Refused: to the end of the order, never tried again in this run.
    heap.Remove(e);
    heap.Push(e, 1e14);
}
} // namespace

void DynaMesh::Reduce(int percent)
{
    m_ListsExact = false;
    // 0 keeps the fewest edges; asking for all of them collapses nothing but
    // still compacts and marks the mesh.
    percent = std::clamp(percent, 0, 100);
    UpdateManifoldWeights();
    DeleteSpatialIndex();
    PrepareReduction();
    EdgeHeap& heap = m_Heap;
    // Half-edges come in pairs, so a full heap has exactly half as many entries. Fewer means some
    // are deleted or unpaired, and the run is given up.
    if (heap.Count() != m_HECount / 2)
        return;
    for (int32_t i = 0; i < m_VertCount; ++i)
        m_Verts[i].flags = 0;
    for (int32_t t = 0; t < m_TriCount; ++t)
        m_Tris[t].flags = 0;
    int64_t c = 0;
    for (int32_t s = 1; s <= heap.Count(); ++s)
        c += heap.At(s).key < 1e14 ? 1 : 0;
    // An inner collapse removes three edges, hence the division by 300. With c = 3000 and 50
    // percent, keep is 1500 and 500 attempts remove up to 1500 edges. Refused attempts count too,
    // so the result may stay above the target.
    int64_t keep = c * percent / 100;
    int64_t attempts = std::max<int64_t>(1, (100 - percent) * c / 300);
    for (int64_t n = 0; n < attempts; ++n) {
        if (heap.Count() <= keep || heap.Empty() || heap.Top().key >= 1e14)
            break;
        Attempt(*this, heap);
    }
    heap.SetCount(0);
    // Compact renumbers the vertices, after which a table indexed by the old numbers would give
    // wrong valences.
    m_ValencesLive = false;
    Compact();
    MarkAroundFlagged();
    if (m_SpatialIndex)
        UpdateSpatialIndex();
}

void DynaMesh::ReduceStep()
{
    m_ListsExact = false;
    UpdateManifoldWeights();
    // Relies on an earlier PrepareReduction; unless the heap holds one entry per edge, nothing
    // collapses and the mesh is only compacted and marked.
    if (m_Heap.Count() == m_HECount / 2 && !m_Heap.Empty())
        Attempt(*this, m_Heap);
    Compact();
    MarkAroundFlagged();
    if (m_SpatialIndex)
        UpdateSpatialIndex();
}

void DynaMesh::DrawCollapseHeap()
{
    const EdgeHeap& heap = m_Heap;
    if (heap.Count() < 1 || heap.Count() > m_HECount / 2)
        return;
    double sum = 0;
    int32_t n = 0;
    // Entries parked at 1e14 are left out, as a single one would swamp the mean.
    for (int32_t s = 1; s <= heap.Count(); ++s)
        if (heap.At(s).key < 1e14)
            sum += heap.At(s).key, ++n;
    double m = std::min(1e-5, n ? sum / n : 1e-5);
    double scale = m > 0 ? 1.0 / m : 0.0;
    for (int32_t s = 1; s <= heap.Count(); ++s) {
        const EdgeHeap::Entry& e = heap.At(s);
        // Written as a negated comparison so that a key that is not a number is skipped too.
        if (!(e.key < 1e-5) || !ValidHE(e.he) || !ValidHE(m_HE[e.he].twin))
            continue;
        CVec3 a = m_Verts[m_HE[e.he].origin].pos, b = m_Verts[m_HE[m_HE[e.he].twin].origin].pos;
        DWORD colour;
        if (s == 1) {
            colour = 0xff00ff00u;
            CVec3 mid = (a + b) * 0.5f, up = mid + CVec3(0, 10, 0), right = mid + CVec3(10, 0, 0);
            COverlayBatch::AddLineColours(mid, up, 0xff008800u, 0xff008800u);
            COverlayBatch::AddLineColours(mid, right, 0xff008800u, 0xff008800u);
        } else if (s < 25)
            colour = 0xff88ff88u;
        else {
            double hv = std::clamp(1.0 - scale * e.key, 0.0, 1.0);
            auto ch = [](double v) { return DWORD(std::clamp(int(v), 0, 255)); };
            colour = 0xff000000u | (ch(hv * 255) << 16) | (ch(hv * hv * 255) << 8) | ch((1 - 4 * hv) * 255);
        }
        COverlayBatch::AddLineColours(a, b, colour, colour);
    }
}
