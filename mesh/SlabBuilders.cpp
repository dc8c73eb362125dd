/*
 * Turns a flat outline into a solid by doubling its faces, running a ring of n steps from each
 * border vertex to its twin on the back, and walling between neighbouring rings. The slab is then
 * shaped either by a profile or by sweeping the ring steps along one or two rails. The order is
 * fixed: edges are collected and vertices counted before doubling, rings are linked before they
 * are placed, and FinishEdit comes last.
 */
#include "mesh/SlabBuilders.h"
#include "curves/CPolyLine.h"
#include "mesh/RailPair.h"
#include <algorithm>

// Moves the originals by +d t and their copies by -d t, so the slab is 2t thick when d is a unit
// vector. Vertex i gets its twin at m + i and face k at f + k; LinkRingTwins depends on that
// layout.
void ThickenMesh(QuadMesh& mesh, const CVec3& d, float t)
{
    int32_t m = mesh.VertexCount(), f = mesh.FaceCount();
    // Twins share their originals' colours so the store keeps one per point.
    bool colours = mesh.m_Colours.count == m && m > 0;
    mesh.m_Points.SetSize(2 * m);
    mesh.m_Faces.SetSize(2 * f);
    for (int32_t i = 0; i < m; ++i) {
        QPoint& p = mesh.m_Points[i];
        QPoint& copy = mesh.m_Points[m + i];
        copy = p;
        p.pos += d * t;
        p.normal = d;
        copy.pos -= d * t;
        copy.normal = -d;
    }
    if (colours)
        for (int32_t i = 0; i < m; ++i)
            mesh.m_Colours.Append(mesh.m_Colours[i]);
    for (int32_t k = 0; k < f; ++k) {
        QFace q = mesh.m_Faces[k];
        // The copied face must not keep the original's leaf pointer.
        q.leaf = nullptr;
        for (int c = 0; c < 4; ++c)
            q.v[c] += m;
        // Swapping both pairs reverses the winding so the back faces the other way: with m = 10,
        // corners (0,1,2,3) become (11,10,13,12).
        std::swap(q.v[0], q.v[1]);
        std::swap(q.v[2], q.v[3]);
        mesh.m_Faces[f + k] = q;
    }
}

// c must be the vertex count from before ThickenMesh, because that is the offset from a border
// vertex to its twin.
void LinkRingTwins(RingMap& rings, int32_t c, int n)
{
    for (auto& [v, r] : rings)
        r.last = r.border + c;
}

// Only the steps between the two ends are moved. When spreading with n = 6, steps 1 to 4 get h =
// 0, 1/3, 2/3 and 1; otherwise steps 3 and 4 jump to the back and steps 1 and 2 stay as they were.
void SpreadRings(QuadMesh& mesh, const RingMap& rings, int n, bool spread)
{
    for (const auto& [v, r] : rings) {
        CVec3 front = mesh.m_Points[r.border].pos;
        CVec3 back = mesh.m_Points[r.last].pos;
        if (spread) {
            for (int i = 1; i <= n - 2; ++i) {
                // One new point alone sits halfway.
                float h = n > 3 ? std::clamp(float(i - 1) / float(n - 3), 0.0f, 1.0f) : 0.5f;
                mesh.m_Points[RingVertex(r, i, n)].pos = front * (1 - h) + back * h;
            }
        } else {
            for (int i = n / 2; i <= n - 2; ++i)
                if (i >= 1)
                    mesh.m_Points[RingVertex(r, i, n)].pos = back;
        }
    }
}

// The first two steps share distance 0 and the last two normally share s, which leaves room for a
// bevel across each end. The order of the tests matters for small n: with n = 4, step 2 answers a
// and step 3 answers s, so the division by n - 4 is never reached.
float SweepStepDistance(int i, int n, float a, float s)
{
    if (i == 0 || i == 1)
        return 0;
    if (i == 2)
        return a;
    if (i == n - 3)
        return s - a;
    if (i == n - 2 || i == n - 1)
        return s;
    return (s - 2 * a) * float(i - 2) / float(n - 4) + a;
}

namespace {
// Moves every ring's step-i vertex into the frame (P, X, Y): P + X e + Y g,
// (e, g) its x, y, plus the bevel times the side vector's x, y at the ends.
void PlaceRingStep(QuadMesh& mesh, const RingMap& rings, int i, int n, const CVec3& p, const CVec3& x,
                   const CVec3& y, float bevel)
{
    for (const auto& [v, r] : rings) {
        int32_t k = RingVertex(r, i, n);
        if (k < 0)
            continue;
        QPoint& q = mesh.m_Points[k];
        // The vertex's present x and y are read as outline coordinates and then overwritten with
        // the placed position, so each ring step may be placed only once.
        float e = q.pos.x, g = q.pos.y;
        if (i == 0 || i == n - 1) {
            e += bevel * r.side.x;
            g += bevel * r.side.y;
        }
        q.pos = p + x * e + y * g;
    }
}

// Doubles the outline with zero thickness, leaving front and back in the same place; the sweep
// that follows supplies all the depth.
void BuildRailSlab(QuadMesh& mesh, int n, RingMap& rings, MeshEdgeSet& edges)
{
    int32_t c = mesh.VertexCount();
    CollectAllEdges(mesh, &edges);
    ThickenMesh(mesh, CVec3(0, 0, 1), 0);
    const CVec3 z(0, 0, 1);
    BuildRings(mesh, edges, rings, n, false, &z);
    LinkRingTwins(rings, c, n);
    BuildRingWalls(mesh, edges, rings, n);
}
} // namespace

void SweepAlongRail(QuadMesh& mesh, const RingMap& rings, float a, float b, const RailCurve& rail, int n)
{
    float len = rail.m_Length;
    // A length beyond the rail is cut to the rail's own, so the sweep stops at its end.
    float s = std::min(b, len);
    for (int i = 0; i < n; ++i) {
        float d = SweepStepDistance(i, n, a, s);
        CVec3 p, up, side;
        rail.FrameAt(len > 0 ? d / len : 0.0f, &p, &up, &side);
        PlaceRingStep(mesh, rings, i, n, p, side, up, a);
    }
}

void SweepAlongRails(QuadMesh& mesh, const RingMap& rings, float a, float b, const RailPair& rails, int n)
{
    float len = rails.m_A.m_Length;
    // Here b is a fraction of rail A, not a length: with len = 10, b = 0.3 sweeps 3 units and b =
    // 2 is held to 10. The bevel only affects the step distances, as no sideways offset is passed
    // on.
    float s = std::min(len, len * b);
    for (int i = 0; i < n; ++i) {
        float d = SweepStepDistance(i, n, a, s);
        CVec3 p, first, second;
        rails.FrameAt(len > 0 ? d / len : 0.0f, &p, &first, &second);
        PlaceRingStep(mesh, rings, i, n, p, first, second, 0);
    }
}

void SweepAlongPolylinePoints(QuadMesh& mesh, const RingMap& rings, float a, const RailCurve& rail)
{
    int k = rail.m_Polyline ? rail.m_Polyline->GetCount() : 0;
    if (k < 1)
        return;
    // The rings must have been built with k + 2 steps. The end points serve twice: for k = 3,
    // steps 0 to 4 use points 0, 0, 1, 2, 2.
    int n = k + 2;
    for (int i = 0; i < n; ++i) {
        CVec3 p, up, side;
        rail.FrameAtPoint(std::clamp(i - 1, 0, k - 1), &p, &up, &side);
        PlaceRingStep(mesh, rings, i, n, p, side, up, a);
    }
}

void BuildSlabFromProfile(QuadMesh& mesh, const CVec3& d, float t, const ProfileStep* profile, int n, bool spread)
{
    int32_t c = mesh.VertexCount();
    MeshEdgeSet edges;
    CollectAllEdges(mesh, &edges);
    ThickenMesh(mesh, d, t);
    RingMap rings;
    const CVec3 back = -d;
    BuildRings(mesh, edges, rings, n, false, &back);
    LinkRingTwins(rings, c, n);
    SpreadRings(mesh, rings, n, spread);
    BuildRingWalls(mesh, edges, rings, n);
    ApplyProfile(mesh, rings, d, profile, n);
    mesh.FinishEdit();
}

void BuildSlabAlongRail(QuadMesh& mesh, float bevel, float length, const RailCurve& rail, int n)
{
    RingMap rings;
    MeshEdgeSet edges;
    BuildRailSlab(mesh, n, rings, edges);
    SweepAlongRail(mesh, rings, bevel, length, rail, n);
    mesh.FinishEdit();
}

void BuildSlabAlongRails(QuadMesh& mesh, float bevel, float fraction, const RailPair& rails, int n)
{
    RingMap rings;
    MeshEdgeSet edges;
    BuildRailSlab(mesh, n, rings, edges);
    SweepAlongRails(mesh, rings, bevel, fraction, rails, n);
    mesh.FinishEdit();
}
