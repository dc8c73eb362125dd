// Boundary loops of the adaptive mesh: capping, joining and mirrored joining.
#include "mesh/DynaMesh.h"
#include "foundation/VecMath.h"
#include <algorithm>
#include <cmath>

// Follows next links from each unvisited half-edge that has no triangle but a valid twin, so a
// ring is collected once. The loops are allocated here and belong to the list until ClearLoopList
// deletes them.
bool DynaMesh::FindBoundaryLoops(BoundaryLoopList& list)
{
    for (int32_t h = 0; h < m_HECount; ++h)
        m_HE[h].scratch = 0;
    for (int32_t s = 0; s < m_HECount; ++s) {
        if (m_HE[s].scratch != 0 || m_HE[s].tri != -1 || m_HE[s].twin < 0)
            continue;
        BoundaryLoop* loop = new BoundaryLoop;
        CVec3 pos(0, 0, 0), nrm(0, 0, 0);
        bool disqualified = false;
        int32_t h = s;
        do {
            loop->halfEdges.push_back(h);
            m_HE[h].scratch = 1;
            const DynaVertex& v = m_Verts[m_HE[h].origin];
            pos += v.pos;
            nrm += v.normal;
            // One vertex with a mask near zero rules out the whole ring, but the walk goes on so
            // that the other half-edges are marked and start no loop of their own.
            if (m_MaskActive && v.mask < 1e-9f)
                disqualified = true;
            h = m_HE[h].next;
        } while (ValidHE(h) && h != s && m_HE[h].scratch == 0);
        // Stopping anywhere but at s means the chain broke off or ran into visited half-edges, so
        // it is not a closed ring.
        if (h != s || disqualified) {
            delete loop;
            continue;
        }
        loop->centre = pos / float(loop->halfEdges.size());
        float len = nrm.Length();
        loop->normal = len != 0.0f ? nrm / len : nrm;
        list.push_back(loop);
    }
    for (int32_t h = 0; h < m_HECount; ++h)
        m_HE[h].scratch = -1;
    return true;
}

void DynaMesh::ClearLoopList(BoundaryLoopList& list)
{
    for (BoundaryLoop* loop : list)
        delete loop;
    list.clear();
}

void DynaMesh::CapHoles()
{
    m_ListsExact = false;
    BoundaryLoopList loops;
    // Must run before the mask is switched off below, because it consults the mask to leave out
    // masked rings.
    FindBoundaryLoops(loops);
    m_MaskActive = 0;
    EnableMask();
    for (BoundaryLoop* loop : loops)
        CapLoop(*loop);
    ClearLoopList(loops);
}

// Closes the ring with a fan of n triangles around one new vertex at the loop's centre. The ring's
// half-edges become the outer sides of the fan: their tri and next are rewritten, while origin and
// twin stay.
void DynaMesh::CapLoop(const BoundaryLoop& loop)
{
    m_ListsExact = false;
    const int32_t n = int32_t(loop.halfEdges.size());
    if (n < 3)
        return;
    const int32_t uvCount = m_UVPoints.count;
    std::vector<int32_t> uv(static_cast<size_t>(n));
    float su = 0, sv = 0;
    int32_t found = 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t L = loop.halfEdges[size_t(i)];
        // A boundary half-edge has no triangle, so the UV point comes from the triangle on its
        // twin's side.
        int32_t u = TriangleUV(m_HE[m_HE[L].twin].tri, m_HE[L].origin, uvCount);
        uv[size_t(i)] = u;
        // A mesh without UV points answers point 0, which is not there.
        if (u < 0 || u >= uvCount)
            continue;
        su += m_UVPoints[u].u;
        sv += m_UVPoints[u].v;
        ++found;
    }
    const int32_t H0 = m_HECount, T0 = m_TriCount;
    // Slots past the counts are written directly below, so the room must exist first; the counts
    // rise once all the slots are filled.
    ReserveTriangles(T0 + n);
    ReserveHalfEdges(H0 + 2 * n);
    int32_t C = AppendVertex(loop.centre, loop.normal, 1.0f, H0);
    QUVPoint cuv;
    cuv.u = found ? su / float(found) : 0.0f, cuv.v = found ? sv / float(found) : 0.0f, cuv.vertex = C, cuv.flags = 0;
    int32_t uvC = m_UVPoints.Append(cuv);
    for (int32_t i = 0; i < n; ++i) {
        int32_t L = loop.halfEdges[size_t(i)];
        int32_t i1 = (i + 1) % n;
        int32_t P1 = m_HE[loop.halfEdges[size_t(i1)]].origin;
        DynaTriangle& t = m_Tris[T0 + i];
        t.flags = 1;
        t.leaf = nullptr;
        t.first = H0 + 2 * i;
        t.uv[0] = uvC, t.uv[1] = uv[size_t(i)], t.uv[2] = uv[size_t(i1)];
        // Slot 2i leaves the centre for ring vertex i, and its twin 2i + 1 returns from there as
        // part of triangle i - 1. The modulo closes the fan: with n = 4 and i = 3, back is H0 + 9
        // % 8 = H0 + 1 and its twin is H0 + 8 % 8 = H0.
        int32_t back = H0 + (2 * i + 3) % (2 * n);
        m_HE[L].tri = T0 + i;
        m_HE[L].next = back;
        WriteHalfEdge(H0 + 2 * i, C, T0 + i, L, H0 + 2 * i + 1);
        WriteHalfEdge(back, P1, T0 + i, H0 + 2 * i, H0 + (2 * i + 2) % (2 * n));
        m_Verts[P1].mask = 1.0f;
    }
    m_TriCount += n;
    m_HECount += 2 * n;
    InsertNewTriangles(T0, m_TriCount);
}

// Pairs loops greedily in list order, each taking the nearest centre still free. With centres at
// 0, 3 and 4 on a line, the first takes the one at 3 and the one at 4 stays open, although those
// two were closer.
void DynaMesh::JoinHoles()
{
    m_ListsExact = false;
    BoundaryLoopList loops;
    FindBoundaryLoops(loops);
    EnableMask();
    for (BoundaryLoop* a : loops) {
        if (a->partner)
            continue;
        BoundaryLoop* best = nullptr;
        float bestD = 1e14f;
        for (BoundaryLoop* b : loops) {
            if (b == a || b->partner)
                continue;
            float d = DistanceSquared(a->centre, b->centre);
            if (d < bestD) {
                bestD = d;
                best = b;
            }
        }
        if (!best)
            continue;
        a->partner = best;
        best->partner = a;
        JoinLoopPair(*a, *best);
    }
    ClearLoopList(loops);
}

// Compares every vertex pair and answers positions within the two halfEdges lists, not half-edge
// indices. On a tie the first pair found stays.
void DynaMesh::ClosestLoopVertices(const BoundaryLoop& a, const BoundaryLoop& b, int32_t& bi, int32_t& bj) const
{
    bi = bj = 0;
    float best = 1e14f;
    for (size_t i = 0; i < a.halfEdges.size(); ++i) {
        const CVec3& p = m_Verts[m_HE[a.halfEdges[i]].origin].pos;
        for (size_t j = 0; j < b.halfEdges.size(); ++j) {
            float d = DistanceSquared(p, m_Verts[m_HE[b.halfEdges[j]].origin].pos);
            if (d < best) {
                best = d;
                bi = int32_t(i);
                bj = int32_t(j);
            }
        }
    }
}

// Bridges two rings with a closed band of triangles, each using up one ring edge and adding two
// half-edges: rings of 4 and 3 edges take 7 triangles and 14 half-edges. It starts at the closest
// vertex pair and goes forward on A but backward on B, since facing rings run in opposite
// directions.
void DynaMesh::JoinLoops(const BoundaryLoop& A, const BoundaryLoop& B, bool mask)
{
    m_ListsExact = false;
    const int32_t nA = int32_t(A.halfEdges.size()), nB = int32_t(B.halfEdges.size());
    if (nA < 1 || nB < 1)
        return;
    const int32_t N = nA + nB;
    int32_t i0, j0;
    ClosestLoopVertices(A, B, i0, j0);
    const int32_t uvCount = m_UVPoints.count;
    auto loopUV = [&](const BoundaryLoop& l, int32_t k) {
        int32_t L = l.halfEdges[size_t(k)];
        return TriangleUV(m_HE[m_HE[L].twin].tri, m_HE[L].origin, uvCount);
    };
    std::vector<int32_t> uA(static_cast<size_t>(nA)), uB(static_cast<size_t>(nB));
    for (int32_t i = 0; i < nA; ++i)
        uA[size_t(i)] = loopUV(A, i);
    for (int32_t j = 0; j < nB; ++j)
        uB[size_t(j)] = loopUV(B, j);
    const int32_t T0 = m_TriCount, H0 = m_HECount;
    ReserveTriangles(T0 + N);
    ReserveHalfEdges(H0 + 2 * N);
    auto originA = [&](int32_t k) { return m_HE[A.halfEdges[size_t(k % nA)]].origin; };
    auto originB = [&](int32_t k) { return m_HE[B.halfEdges[size_t(k % nB)]].origin; };
    // ib counts down from two turns above j0. B takes at most nB steps, so ib never drops below j0
    // + nB and the remainders stay valid indices.
    int32_t ia = i0, ib = j0 + 2 * nB, stepsA = 0, stepsB = 0, t = 0, run = 0;
    bool last = false; // false: advance on B
    while (t < N && !(stepsA > 0 && stepsB > 0 && ia % nA == i0 && ib % nB == j0)) {
        bool onA;
        // A ring already walked round may not advance again; the remaining triangles all share its
        // start vertex.
        if (stepsA >= 1 && ia % nA == i0)
            onA = false;
        else if (stepsB >= 1 && ib % nB == j0)
            onA = true;
        else {
            const CVec3& P = m_Verts[originA(ia)].pos;
            const CVec3& Q = m_Verts[originB(ib)].pos;
            const CVec3& P1 = m_Verts[originA(i0 + stepsA + 1)].pos;
            const CVec3& Q1 = m_Verts[originB(ib - 1)].pos;
            bool c = Distance(P1, Q) < Distance(Q1, P);
            // last holds the ring the distances favour, even when a step gives way. If they keep
            // favouring B from the start, the steps go B, B, B, A and then repeat.
            if (c == last) {
                // A long run on one loop gives way to the other.
                if (++run >= 4) {
                    onA = !c;
                    run = 0;
                } else
                    onA = c;
            } else {
                onA = c;
                run = 0;
                last = c;
            }
        }
        int32_t P = originA(ia), Q = originB(ib);
        if (mask)
            m_Verts[P].mask = m_Verts[Q].mask = 1.0f;
        int32_t T = T0 + t;
        // e runs from Q to P and is the twin of the previous triangle's f. The modulo ties the
        // first triangle to the last, which works because the two rings together use exactly N
        // steps.
        int32_t e = H0 + 2 * t, f = e + 1;
        WriteHalfEdge(e, Q, T, -1, H0 + ((t - 1 + N) % N) * 2 + 1);
        WriteHalfEdge(f, -1, T, -1, H0 + ((t + 1) % N) * 2);
        ++t;
        DynaTriangle& tri = m_Tris[T];
        tri.leaf = nullptr;
        tri.first = e;
        // Stepping on B, the sides are e from Q to P, f from P to the vertex before Q, and B's own
        // half-edge g back to Q. Stepping on A, the order is e, h, f.
        if (!onA) {
            int32_t g = B.halfEdges[size_t((ib - 1) % nB)];
            m_HE[g].tri = T;
            m_HE[f].origin = P;
            m_HE[e].next = f, m_HE[f].next = g, m_HE[g].next = e;
            tri.uv[0] = uA[size_t(ia % nA)], tri.uv[1] = uB[size_t((ib - 1) % nB)], tri.uv[2] = uB[size_t(ib % nB)];
            --ib;
            ++stepsB;
        } else {
            int32_t h = A.halfEdges[size_t(ia % nA)];
            m_HE[h].tri = T;
            m_HE[f].origin = originA(i0 + stepsA + 1);
            m_HE[e].next = h, m_HE[h].next = f, m_HE[f].next = e;
            tri.uv[0] = uA[size_t(ia % nA)], tri.uv[1] = uA[size_t((i0 + stepsA + 1) % nA)], tri.uv[2] = uB[size_t(ib % nB)];
            ++ia;
            ++stepsA;
        }
    }
    m_TriCount += t;
    m_HECount += 2 * t;
    InsertNewTriangles(T0, m_TriCount);
}

namespace {
// Steps 1 to 5 of the mirrored join: the mesh doubles, the copy reflected
// about the plane through c with normal d and every copied element reversed.
void MirrorCopy(DynaMesh& m, CVec3 d, float gap, const CVec3& c, int32_t& V, int32_t& T, int32_t& H, int32_t& U)
{
    // The old counts serve as offsets from each original to its copy, so the originals keep their
    // indices.
    V = m.VertexCount(), T = m.FaceCount(), H = m.HalfEdgeCount(), U = m.m_UVPoints.count;
    float len = d.Length();
    if (len != 0.0f)
        d /= len;
    m.Reserve(std::max(m.VertexCapacity(), 2 * V), std::max(m.TriangleCapacity(), 2 * T), std::max(m.HalfEdgeCapacity(), 2 * H));
    m.SetCounts(2 * V, 2 * T, 2 * H);
    m.m_UVPoints.SetSize(std::max(m.m_UVPoints.capacity, 2 * U));
    m.m_UVPoints.count = 2 * U;
    if (m.m_Colours.count > 0) {
        m.m_Colours.SetSize(std::max(m.m_Colours.capacity, 2 * V));
        m.m_Colours.count = 2 * V;
        for (int32_t i = 0; i < V; ++i)
            m.m_Colours[V + i] = m.m_Colours[i];
    }
    // Deleted elements (negative links, not yet compacted away) are copied
    // as deleted: none of their links is shifted into the copy's range.
    auto liveHE = [&](int32_t h) { return h >= 0 && h < H && m.H(h).twin >= 0; };
    for (int32_t i = 0; i < U; ++i) {
        m.m_UVPoints[U + i] = m.m_UVPoints[i];
        if (m.m_UVPoints[i].vertex >= 0)
            m.m_UVPoints[U + i].vertex += V;
    }
    for (int32_t i = 0; i < V; ++i) {
        DynaVertex& copy = m.V(V + i);
        copy = m.V(i);
        // The copy's half-edges run the other way, so its fan starts at the
        // copy of the twin.
        if (copy.he >= 0)
            copy.he = liveHE(copy.he) ? m.H(copy.he).twin + H : -300;
        // For a signed distance x from the plane, the copy lands at gap / 2 - x and the original
        // moves to x - gap / 2, so they stay mirror images. With gap 2 and x = -3, s is 7, which
        // gives 4 and -4.
        float s = (Dot(d, copy.pos - c) - 0.25f * gap) * -2.0f;
        copy.pos += d * s;
        m.V(i).pos -= d * (0.5f * gap);
    }
    for (int32_t i = 0; i < H; ++i) {
        DynaHalfEdge& e = m.H(H + i);
        e = m.H(i);
        if (!liveHE(i))
            continue;
        e.origin += V;
        if (e.tri >= 0)
            e.tri += T;
        e.next += H;
        e.twin += H;
    }
    for (int32_t i = 0; i < H; ++i) {
        // Each twin pair is handled once, from its lower index; a second swap of the origins would
        // undo the reversal.
        if (!liveHE(i) || m.H(i).twin < i)
            continue;
        DynaHalfEdge& a = m.H(H + i);
        DynaHalfEdge& b = m.H(H + m.H(i).twin);
        std::swap(a.origin, b.origin);
    }
    // Copied border loops run backwards as well.
    for (int32_t i = 0; i < H; ++i)
        if (m.H(i).tri == -1 && liveHE(i) && liveHE(m.H(i).next))
            m.H(H + m.H(i).next).next = H + i;
    for (int32_t i = 0; i < T; ++i) {
        DynaTriangle& t = m.T(T + i);
        t = m.T(i);
        t.leaf = nullptr;
        if (t.first < 0)
            continue;
        t.first += H;
        // With its half-edges reversed, the triangle runs f, r, s. All the links are read before
        // the first is overwritten, and the last two UV points trade places to turn the same way.
        int32_t f = t.first, s = m.H(f).next, r = m.H(s).next;
        m.H(f).next = r, m.H(r).next = s, m.H(s).next = f;
        int32_t u0 = t.uv[0], u1 = t.uv[1], u2 = t.uv[2];
        t.uv[0] = u0 + U, t.uv[1] = u2 + U, t.uv[2] = u1 + U;
        // Its place in the index is found afresh.
        t.leaf = nullptr;
    }
    if (m.SpatialIndex())
        for (int32_t i = T; i < 2 * T; ++i)
            if (m.InsertFace(i, false))
                break;
}

// Lists the copied ring in walking order, which is backward because its half-edges are reversed:
// with H = 20, half-edges 5, 7, 9 become 29, 27, 25. The centre is not mirrored; JoinLoops uses
// only halfEdges.
BoundaryLoop MirroredLoop(const BoundaryLoop& a, int32_t H)
{
    BoundaryLoop b;
    b.centre = a.centre;
    b.normal = -a.normal;
    size_t n = a.halfEdges.size();
    for (size_t k = 0; k < n; ++k)
        b.halfEdges.push_back(a.halfEdges[n - 1 - k] + H);
    return b;
}
} // namespace

// Mirrors the mesh once, about a plane through the first loop's centre, then bridges every loop to
// its own copy. JoinLoops appends behind both halves, so H still finds the copies of later loops.
void DynaMesh::MirrorAndJoinLoops(BoundaryLoopList& loops, const CVec3& normal, float gap)
{
    m_ListsExact = false;
    if (loops.empty())
        return;
    int32_t V, T, H, U;
    MirrorCopy(*this, normal, gap, loops[0]->centre, V, T, H, U);
    for (BoundaryLoop* a : loops) {
        BoundaryLoop b = MirroredLoop(*a, H);
        size_t n = b.halfEdges.size();
        for (size_t k = 0; k < n; ++k)
            m_HE[b.halfEdges[k]].next = b.halfEdges[(k + 1) % n];
        for (int32_t h : a->halfEdges)
            m_Verts[m_HE[h].origin].mask = 0;
        JoinLoops(*a, b, false);
    }
    // All masks rise to 1 before the rims drop to 0; the other order would erase the rims. The
    // copy of vertex o is o + V: with V = 100, vertex 7 pairs with 107.
    for (int32_t i = 0; i < m_VertCount; ++i)
        m_Verts[i].mask = 1.0f;
    for (BoundaryLoop* a : loops)
        for (int32_t h : a->halfEdges) {
            int32_t o = m_HE[h].origin;
            m_Verts[o].mask = 0;
            m_Verts[o + V].mask = 0;
        }
}

// Does the mirrored join for a single ring, with the plane through that ring's own centre. The
// masks are set before the join, and passing false keeps JoinLoops from raising the rim back to 1.
void DynaMesh::MirrorAndJoinLoop(BoundaryLoop& loop, const CVec3& normal, float gap)
{
    m_ListsExact = false;
    int32_t V, T, H, U;
    MirrorCopy(*this, normal, gap, loop.centre, V, T, H, U);
    for (int32_t i = 0; i < m_VertCount; ++i)
        m_Verts[i].mask = 1.0f;
    BoundaryLoop b = MirroredLoop(loop, H);
    size_t n = b.halfEdges.size();
    for (size_t k = 0; k < n; ++k)
        m_HE[b.halfEdges[k]].next = b.halfEdges[(k + 1) % n];
    for (int32_t h : loop.halfEdges)
        m_Verts[m_HE[h].origin].mask = 0;
    JoinLoops(loop, b, false);
}
