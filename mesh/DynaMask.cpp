// Masks and masked deletion of the adaptive mesh.
#include "mesh/DynaMesh.h"
#include "foundation/VecMath.h"
#include "mesh/MeshOctreeNode.h"
#include "mesh/MeshSliceDistance.h"
#include "meshitems/SelectedMeshes.h"
#include <algorithm>
#include <cmath>

namespace {
// Fills the per-vertex mask from smoothing, borders, curvature, containment or edge distance, and
// deletes the part of the mesh where the mask is above 0.5. The methods share fields of the mesh:
// mask doubles as a distance during the geodesic fill, while flags, scratch and heapSlot hold
// temporary marks during deletion. Deletion marks first, then relinks the surviving half-edges,
// then writes negative links so that Compact drops the rest. The geodesic fill spreads from a seed
// vertex through the edge heap, which has to be prepared before each pass.
struct MaskAccumulator
{
    int32_t count;
    float sum;
};
} // namespace

// Stops at the first half-edge around v whose scratch is not 1. A result of -1 tells DeleteMasked
// that nothing at v survives, so the vertex goes too.
int32_t DynaMesh::FirstLiveHalfEdge(int32_t v) const
{
    int32_t found = -1;
    WalkRing(v, 1025, [&](int32_t h) {
        if (m_HE[h].scratch != 1) {
            found = h;
            return false;
        }
        return true;
    });
    return found;
}

void DynaMesh::DeleteMasked()
{
    m_ListsExact = false;
    if (!m_MaskActive)
        return;
    // 1.
    m_MaskActive = 0;
    // flags and scratch serve as deletion marks below, so values left from earlier work would
    // delete live parts.
    for (int32_t i = 0; i < m_VertCount; ++i)
        m_Verts[i].flags = 0;
    for (int32_t t = 0; t < m_TriCount; ++t)
        m_Tris[t].flags = 0;
    for (int32_t h = 0; h < m_HECount; ++h)
        m_HE[h].scratch = 0;
    // 2: masked vertices and every edge at them go.
    for (int32_t i = 0; i < m_VertCount; ++i) {
        // A mask of exactly 0.5 stays, and so does NaN, because the comparison is negated.
        if (!(m_Verts[i].mask > 0.5f) || m_Verts[i].he < 0)
            continue;
        m_Verts[i].flags = 1;
        // Both directions are marked, since half an edge would keep a twin link to something that
        // is gone.
        WalkRing(i, m_HECount + 1, [&](int32_t h) {
            m_HE[h].scratch = 1;
            m_HE[m_HE[h].twin].scratch = 1;
            return true;
        });
    }
    // 3: with their triangles.
    for (int32_t h = 0; h < m_HECount; ++h)
        if (m_HE[h].scratch == 1 && ValidTri(m_HE[h].tri))
            m_Tris[m_HE[h].tri].flags = 1;
    // 4: edges left without any triangle go too.
    auto gone = [&](int32_t tri) { return tri < 0 || !ValidTri(tri) || m_Tris[tri].flags; };
    // An edge with one surviving triangle stays and becomes border; one between a border and a
    // flagged triangle bounds nothing and goes.
    for (int32_t h = 0; h < m_HECount; ++h) {
        const DynaHalfEdge& e = m_HE[h];
        if (e.twin < 0 || e.scratch == 1)
            continue;
        if (gone(e.tri) && gone(m_HE[e.twin].tri)) {
            m_HE[h].scratch = 1;
            m_HE[e.twin].scratch = 1;
        }
    }
    // 5: every vertex keeps a live half-edge or goes.
    for (int32_t i = 0; i < m_VertCount; ++i) {
        if (m_Verts[i].he < 0)
            continue;
        int32_t h = FirstLiveHalfEdge(i);
        if (h < 0)
            m_Verts[i].flags = 1;
        else
            m_Verts[i].he = h;
    }
    // 6: live half-edges whose next goes find the next live one around the
    // vertex they end at.
    for (int32_t j = 0; j < m_HECount; ++j) {
        DynaHalfEdge& e = m_HE[j];
        e.heapSlot = -1;
        if (e.twin < 0 || e.scratch == 1 || !ValidHE(e.next) || m_HE[e.next].scratch != 1)
            continue;
        // Going to the twin and then to its next turns to the following half-edge that leaves the
        // same vertex. The result is parked in heapSlot, because writing next now would change the
        // links that later walks follow. If two half-edges in a row go and the third stays, e will
        // continue with the third.
        int32_t start = e.next, n = start;
        for (int step = 0; step < 1025; ++step) {
            int32_t tw = m_HE[n].twin;
            if (!ValidHE(tw) || !ValidHE(m_HE[tw].next))
                break;
            n = m_HE[tw].next;
            if (n == start)
                break;
            if (m_HE[n].scratch != 1) {
                e.heapSlot = n;
                break;
            }
        }
    }
    // 7: flagged triangles leave boundary half-edges behind.
    for (int32_t t = 0; t < m_TriCount; ++t) {
        DynaTriangle& tri = m_Tris[t];
        if (!tri.flags || tri.first < 0)
            continue;
        // This walk needs the old triangle cycle, so it runs before the parked links reach next.
        // Only -1 means border: a link to a dropped triangle would become another negative value
        // in Compact, which CleanManifold rejects.
        int32_t h = tri.first;
        for (int k = 0; k < 3 && ValidHE(h); ++k, h = m_HE[h].next)
            m_HE[h].tri = -1;
        tri.uv[0] = -401, tri.uv[1] = -402, tri.uv[2] = -403;
    }
    // 8.
    for (int32_t j = 0; j < m_HECount; ++j)
        if (m_HE[j].heapSlot >= 0) {
            m_HE[j].next = m_HE[j].heapSlot;
            m_HE[j].heapSlot = -1;
        }
    // 9: mark what goes.
    for (int32_t u = 0; u < m_UVPoints.count; ++u) {
        int32_t v = m_UVPoints[u].vertex;
        if (v < 0 || !ValidVertex(v) || m_Verts[v].flags)
            m_UVPoints[u].vertex = -1;
    }
    // Compact looks only at the sign of he, twin and first, so a negative value is enough to drop
    // an entry.
    for (int32_t i = 0; i < m_VertCount; ++i)
        if (m_Verts[i].flags)
            m_Verts[i].he = -300;
    for (int32_t h = 0; h < m_HECount; ++h)
        if (m_HE[h].scratch)
            m_HE[h].twin = -302;
    for (int32_t t = 0; t < m_TriCount; ++t) {
        DynaTriangle& tri = m_Tris[t];
        if (!tri.flags || tri.first < 0)
            continue;
        tri.first = -304;
        // The bucket knows the triangle by its present number, so it is taken out before Compact
        // renumbers. Clearing leaf keeps Compact from removing it a second time.
        if (m_SpatialIndex && tri.leaf)
            tri.leaf->BucketRemove(t);
        tri.leaf = nullptr;
    }
    // 10.
    m_Quadrics.clear();
    m_Heap.SetCount(0);
    Compact();
    // 11.
    MarkAllDirty();
    if (m_SpatialIndex)
        UpdateSpatialIndex();
    for (int32_t h = 0; h < m_HECount; ++h)
        m_HE[h].split = -1;
}

void DynaMesh::MaskSmooth()
{
    m_ListsExact = false;
    EnableMask();
    // Sums are complete before a mask is written, so the result does not depend on vertex order. A
    // vertex whose two triangles have means 0 and 0.5 gets 0.25; one without triangles keeps its
    // mask.
    std::vector<MaskAccumulator> acc(size_t(m_VertCount), MaskAccumulator{0, 0.0f});
    for (int32_t t = 0; t < m_TriCount; ++t) {
        if (m_Tris[t].first < 0)
            continue;
        int32_t a, b, c, d;
        FaceVertices(t, a, b, c, d);
        float mean = (m_Verts[a].mask + m_Verts[b].mask + m_Verts[c].mask) * 0.33333334f;
        for (int32_t v : {a, b, c}) {
            acc[size_t(v)].sum += mean;
            ++acc[size_t(v)].count;
        }
    }
    for (int32_t i = 0; i < m_VertCount; ++i)
        if (acc[size_t(i)].count > 0)
            m_Verts[i].mask = acc[size_t(i)].sum / float(acc[size_t(i)].count);
}

void DynaMesh::MaskBoundary()
{
    m_ListsExact = false;
    BoundaryLoopList loops;
    FindBoundaryLoops(loops);
    EnableMask();
    for (BoundaryLoop* loop : loops)
        for (int32_t h : loop->halfEdges)
            m_Verts[m_HE[h].origin].mask = 1.0f;
    ClearLoopList(loops);
}

void DynaMesh::MaskCurvature()
{
    m_ListsExact = false;
    m_Curvature = 1;
    std::vector<float> k(static_cast<size_t>(m_VertCount));
    float largest = 0;
    double sumAbs = 0;
    for (int32_t i = 0; i < m_VertCount; ++i) {
        k[size_t(i)] = VertexCurvature(i, m_Verts[i].pos);
        largest = std::max(largest, std::fabs(k[size_t(i)]));
        sumAbs += std::fabs(k[size_t(i)]);
    }
    // A flat or empty mesh leaves here with its masks unchanged, which also keeps the mean below
    // from being zero.
    if (!(largest >= 1e-9f))
        return;
    float mean = float(sumAbs / double(m_VertCount));
    for (int32_t i = 0; i < m_VertCount; ++i) {
        // Squaring keeps the sign of the curvature around the neutral 0.5. With a mean of 2, a
        // curvature of 2 gives 0.5, squared 0.25, so mask 0.625; -2 gives 0.375, and 4 or more
        // gives 1.
        float m = k[size_t(i)] / (2.0f * mean);
        m = 0.5f + 0.5f * (m < 0 ? -m * m : m * m);
        m_Verts[i].mask = std::clamp(m, 0.0f, 1.0f);
    }
}

void DynaMesh::MaskInterior()
{
    m_ListsExact = false;
    if (!m_SpatialIndex)
        RebuildSpatialIndex();
    EnableMask();
    for (int32_t i = 0; i < m_VertCount; ++i) {
        DynaVertex& v = m_Verts[i];
        v.flags = 0;
        v.mask = PointInsideMesh(*this, v.pos, v.normal) ? 1.0f : 0.0f;
    }
    CleanMaskSpecks();
}

void DynaMesh::MaskFromChildren()
{
    m_ListsExact = false;
    EnableMask();
    const std::vector<PureMesh*> others = OtherSelectedMeshes();
    for (int32_t i = 0; i < m_VertCount; ++i) {
        DynaVertex& v = m_Verts[i];
        v.flags = 0;
        v.mask = 0;
        // One containing mesh is enough, so the search ends at the first hit.
        for (PureMesh* mesh : others)
            if (PointInsideMesh(*mesh, v.pos, v.normal)) {
                v.mask = 1.0f;
                break;
            }
    }
    CleanMaskSpecks();
}

// Flips a vertex that has fewer than two neighbours of its own kind: an unmasked one with five
// masked and one open neighbour becomes masked. Masks change in place, so later vertices already
// see the earlier flips.
void DynaMesh::CleanMaskSpecks()
{
    m_ListsExact = false;
    for (int32_t i = 0; i < m_VertCount; ++i) {
        int32_t masked = 0, open = 0;
        WalkRing(i, m_HECount + 1, [&](int32_t h) {
            if (m_Verts[m_HE[m_HE[h].twin].origin].mask > 0.5f)
                ++masked;
            else
                ++open;
            return true;
        });
        DynaVertex& v = m_Verts[i];
        if (!(v.mask > 0.5f) && open < 2)
            v.mask = 1.0f;
        else if (v.mask > 0.5f && masked < 2)
            v.mask = 0;
    }
}

// Here mask holds the distance from the seed. A vertex that already has an equal or smaller value
// is left alone; otherwise it takes x and offers its edges to the heap, keyed by the distance at
// their far end.
void DynaMesh::PropagateDistance(int32_t v, float x, bool weighted)
{
    m_ListsExact = false;
    if (!ValidVertex(v) || m_Verts[v].mask <= x)
        return;
    m_Verts[v].mask = x;
    EdgeHeap& heap = m_Heap;
    WalkRing(v, m_HECount + 1, [&](int32_t h) {
        // The lower half-edge number stands for both directions, so an edge has one heap entry.
        int32_t e = std::min(h, m_HE[h].twin);
        if (heap.SlotOf(e) >= 0)
            return true;
        int32_t a = m_HE[h].origin, b = m_HE[m_HE[h].twin].origin;
        float l = Distance(m_Verts[a].pos, m_Verts[b].pos);
        if (weighted)
            l *= (m_Verts[a].weight + m_Verts[b].weight) * 0.5f;
        heap.Push(e, double(x) + double(l));
        return true;
    });
}

// Yields the unreached end of an edge whose other end is reached. With both or neither end reached
// there is nothing to advance to, and the result is -1.
int32_t DynaMesh::NextFrontVertex(int32_t h) const
{
    if (!ValidHE(h) || !ValidHE(m_HE[h].twin))
        return -1;
    int32_t a = m_HE[h].origin, b = m_HE[m_HE[h].twin].origin;
    bool ra = m_Verts[a].mask < 1e14f, rb = m_Verts[b].mask < 1e14f;
    if (ra && !rb)
        return b;
    if (rb && !ra)
        return a;
    return -1;
}

void DynaMesh::MaskGeodesic(int32_t s, bool weighted)
{
    m_ListsExact = false;
    if (!ValidVertex(s))
        return;
    EnableMask();
    // Weights are taken from the old mask before the passes overwrite it: 26 where it was 0, 1
    // where it was 1. An edge of length 2 between two such vertices then counts as 2 * 13.5 = 27.
    if (weighted)
        for (int32_t i = 0; i < m_VertCount; ++i)
            m_Verts[i].weight = (1.0f - m_Verts[i].mask) * 25.0f + 1.0f;
    EdgeHeap& heap = m_Heap;
    float D = 0;
    for (int pass = 0; pass < (weighted ? 2 : 1); ++pass) {
        bool w = weighted && pass == 1;
        heap.Prepare();
        for (int32_t i = 0; i < m_VertCount; ++i)
            m_Verts[i].mask = 1e14f;
        PropagateDistance(s, 0, w);
        while (!heap.Empty()) {
            EdgeHeap::Entry e = heap.Top();
            int32_t v = NextFrontVertex(e.he);
            // The smallest key comes first and lengths are not negative, so a vertex gets its
            // final distance when it is first reached. The entry is removed only afterwards; while
            // it is in the heap, the same edge is not pushed again.
            if (v >= 0)
                PropagateDistance(v, float(e.key), w);
            // By half-edge: an edge pushed just now may have moved above it.
            // Every round takes one entry out, so the sweep ends even when a
            // damaged link leaves the entry unfindable by its half-edge.
            const int32_t before = heap.Count();
            heap.Remove(e.he);
            if (heap.Count() == before)
                heap.Pop();
        }
        // D comes from the plain distances even in weighted mode, where the second pass replaces
        // the masks but not D. Unreached vertices are left out.
        if (pass == 0) {
            for (int32_t i = 0; i < m_VertCount; ++i)
                if (m_Verts[i].mask < 1e14f)
                    D = std::max(D, m_Verts[i].mask);
        }
    }
    MaskFromDistances(D);
}

