// Mask reshaping of PureMesh.
#include "mesh/PureMesh.h"
#include "foundation/VecMath.h"
#include <algorithm>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

// Edits the mask weights of the vertices, the factors by which other operations act on them. The
// editing methods first switch the mask on, which starts it at zero, and then rewrite the weights.
// Simple curves go through ReshapeMask, while expansion, facing and geodesic masks work from
// faces, normals or edge paths. The geodesic mask borrows the mask field to hold distances, which
// MaskFromDistances turns back into weights as the last step.
void PureMesh::EnableMask()
{
    if (m_MaskActive)
        return;
    FlagsChangedEverywhere();
    m_MaskActive = 1;
    for (int32_t i = 0, n = VertexCount(); i < n; ++i)
        Vertex(i)->mask = 0;
}

// With clamp set, results are cut to 0..1 after the curve; the curve itself receives the stored
// weight unchanged.
void PureMesh::ReshapeMask(float (*f)(float), bool clamp)
{
    FlagsChangedEverywhere();
    EnableMask();
    for (int32_t i = 0, n = VertexCount(); i < n; ++i) {
        float w = f(Vertex(i)->mask);
        if (clamp) {
            if (w < 0)
                w = 0;
            if (w > 1)
                w = 1;
        }
        Vertex(i)->mask = w;
    }
}

// A smooth step that keeps 0, 0.5 and 1 and flattens both ends: 0.25 becomes 0.15625.
void PureMesh::MaskBell()
{
    FlagsChangedEverywhere();
    ReshapeMask([](float w) { return 3 * w * w - 2 * w * w * w; }, true);
}

// Rises fast and levels off near 1: 0.5 becomes 0.75.
void PureMesh::MaskDome()
{
    FlagsChangedEverywhere();
    ReshapeMask([](float w) { return 1 - (1 - w) * (1 - w); }, true);
}

// If no mask was active, EnableMask starts it at zero, so inverting selects the whole mesh.
void PureMesh::MaskInvert()
{
    FlagsChangedEverywhere();
    ReshapeMask([](float w) { return 1 - w; }, true);
}

// Peaks at the middle weights: 0.25 becomes 0.5, 0.5 becomes 1 and 1 becomes 0.
void PureMesh::MaskSolarise()
{
    FlagsChangedEverywhere();
    ReshapeMask([](float w) { return w < 0.5f ? 2 * w : 2 * (1 - w); }, true);
}

void PureMesh::MaskSpike()
{
    FlagsChangedEverywhere();
    ReshapeMask([](float w) { return w * w; }, true);
}

void PureMesh::MaskSaturate()
{
    FlagsChangedEverywhere();
    // The curve gives only 0 or 1, so no clamping is needed.
    ReshapeMask([](float w) { return w <= 0 ? 0.0f : 1.0f; }, false);
}

void PureMesh::MaskThreshold(float t)
{
    FlagsChangedEverywhere();
    EnableMask();
    // A threshold at or above about 1 leaves no range to stretch and would divide by zero, so the
    // weights stay as they are.
    if (1 - t <= 1e-9f)
        return;
    for (int32_t i = 0, n = VertexCount(); i < n; ++i) {
        float& w = Vertex(i)->mask;
        // The part above the threshold is stretched back to full range: with t = 0.2, a weight of
        // 0.6 becomes 0.5.
        w = w <= t ? 0.0f : (w - t) / (1 - t);
    }
}

void PureMesh::MaskExpand()
{
    FlagsChangedEverywhere();
    EnableMask();
    int32_t nv = VertexCount();
    // Marks are collected first and written afterwards. Setting weights during the face loop would
    // let later faces see them and spread the mask further than one ring.
    std::vector<unsigned char> mark(static_cast<size_t>(nv > 0 ? nv : 0), 0);
    for (int32_t f = 0, nf = FaceCount(); f < nf; ++f) {
        int32_t idx[4];
        int n = FaceVertices(f, idx[0], idx[1], idx[2], idx[3]) + 2;
        bool any = false;
        for (int k = 0; k < n; ++k)
            if (Vertex(idx[k])->mask > 0.5f)
                any = true;
        if (any)
            for (int k = 0; k < n; ++k)
                mark[idx[k]] = 1;
    }
    for (int32_t i = 0; i < nv; ++i)
        if (mark[i])
            Vertex(i)->mask = 1;
}

void PureMesh::MaskFacing(const float* direction)
{
    FlagsChangedEverywhere();
    EnableMask();
    const CVec3 d(direction[0], direction[1], direction[2]);
    for (int32_t i = 0, n = VertexCount(); i < n; ++i) {
        QPoint* v = Vertex(i);
        // For unit vectors, a normal along the direction gives 1, a perpendicular one 0.5 and an
        // opposite one 0.
        v->mask = std::clamp(0.5f + 0.5f * Dot(v->normal, d), 0.0f, 1.0f);
    }
}

void PureMesh::MaskFromDistances(float D)
{
    for (int32_t i = 0, n = VertexCount(); i < n; ++i) {
        float& m = Vertex(i)->mask;
        // With D = 10, a distance of 4 gives 0.6. Unreached vertices still hold 1e14 and get 0,
        // and when D is 0 no distance is below it, so nothing is divided by zero.
        m = (m < 1e14f && m < D) ? 1.0f - m / D : 0.0f;
    }
}

int32_t PureMesh::NearestVertex(const CVec3& p)
{
    float best = 1e14f;
    int32_t found = -1;
    for (int32_t i = 0, n = VertexCount(); i < n; ++i) {
        const CVec3 d = Vertex(i)->pos - p;
        const float d2 = Dot(d, d);
        // Squared distances are enough for comparing. The lowest index wins a tie, and an empty
        // mesh returns -1.
        if (d2 < best) {
            best = d2;
            found = i;
        }
    }
    return found;
}

void PureMesh::MaskGeodesic(int32_t s, bool weighted)
{
    const int32_t nv = VertexCount();
    if (s < 0 || s >= nv)
        return;
    FlagsChangedEverywhere();
    EnableMask();
    // The edges of every face, each side once per face that has it.
    std::vector<std::vector<int32_t>> ring(static_cast<size_t>(nv));
    for (int32_t f = 0, nf = FaceCount(); f < nf; ++f) {
        int32_t idx[4];
        const int n = FaceVertices(f, idx[0], idx[1], idx[2], idx[3]) + 2;
        for (int k = 0; k < n; ++k) {
            const int32_t a = idx[k], b = idx[(k + 1) % n];
            if (a == b || a < 0 || b < 0 || a >= nv || b >= nv)
                continue;
            ring[a].push_back(b);
            ring[b].push_back(a);
        }
    }
    std::vector<float> weight(static_cast<size_t>(nv), 1.0f);
    if (weighted)
        for (int32_t i = 0; i < nv; ++i)
            weight[i] = (1.0f - Vertex(i)->mask) * 25.0f + 1.0f;
    float D = 0;
    using Entry = std::pair<float, int32_t>;
    for (int pass = 0; pass < (weighted ? 2 : 1); ++pass) {
        const bool w = weighted && pass == 1;
        for (int32_t i = 0; i < nv; ++i)
            Vertex(i)->mask = 1e14f;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> front;
        front.push({0.0f, s});
        while (!front.empty()) {
            const auto [x, v] = front.top();
            front.pop();
            // A vertex can be queued several times; the shortest entry comes out first and settles
            // it, and later ones are dropped here.
            if (Vertex(v)->mask <= x)
                continue;
            Vertex(v)->mask = x;
            for (int32_t u : ring[v]) {
                if (Vertex(u)->mask < 1e14f)
                    continue;
                float l = (Vertex(u)->pos - Vertex(v)->pos).Length();
                // An edge costs the mean of its ends: between masks 1 and 0 the factor is 13.5.
                if (w)
                    l *= (weight[v] + weight[u]) * 0.5f;
                front.push({x + l, u});
            }
        }
        // D is the farthest plain distance, even in weighted mode. Paths through weakly masked
        // areas soon exceed it in the second pass and fade to 0.
        if (pass == 0)
            for (int32_t i = 0; i < nv; ++i)
                if (Vertex(i)->mask < 1e14f)
                    D = std::max(D, Vertex(i)->mask);
    }
    MaskFromDistances(D);
}
