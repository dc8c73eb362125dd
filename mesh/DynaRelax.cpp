// Relaxation, UV relaxation and curvature fairing of the adaptive mesh.
#include "mesh/DynaMesh.h"
#include "foundation/VecMath.h"
#include <algorithm>
#include <cmath>

namespace {
// Border vertices do not move.
void ZeroBorderWeights(DynaMesh& m)
{
    for (int32_t h = 0, n = m.HalfEdgeCount(); h < n; ++h) {
        const DynaHalfEdge& e = m.H(h);
        // A border half-edge has a twin but no triangle. Zeroing the weight at both its ends makes
        // the later move steps skip those vertices, so this has to run after the weights are
        // summed.
        if (e.twin < 0 || e.tri != -1)
            continue;
        if (m.ValidVertex(e.origin))
            m.V(e.origin).weight = 0;
        if (m.ValidHE(e.next) && m.ValidVertex(m.H(e.next).origin))
            m.V(m.H(e.next).origin).weight = 0;
    }
}
} // namespace

namespace {
// Pulls every corner of each chosen triangle toward the triangle's centroid,
// weighted by twice its area, into the vertex accumulators and weights.
void PullToCentroid(DynaMesh& m, int32_t t)
{
    {
        int32_t i[3], d;
        m.FaceVertices(t, i[0], i[1], i[2], d);
        const CVec3 &p = m.V(i[0]).pos, &q = m.V(i[1]).pos, &r = m.V(i[2]).pos;
        CVec3 g = (p + q + r) * 0.33333334f;
        // The length of the cross product is twice the triangle's area, so large triangles pull
        // harder; an area of 2 gives weight 4 and a triangle without area adds nothing.
        float w = Cross(r - p, q - p).Length();
        for (int k = 0; k < 3; ++k) {
            DynaVertex& v = m.V(i[k]);
            v.normalAcc += (g - v.pos) * w;
            v.weight += w;
        }
    }
}

void AccumulateCentroidPulls(DynaMesh& m, bool flaggedOnly)
{
    // Only sums are written here and positions stay fixed, so the result does not depend on the
    // order of the triangles beyond rounding.
    for (int32_t t = 0, n = m.FaceCount(); t < n; ++t) {
        if ((flaggedOnly && !m.T(t).flags) || m.T(t).first < 0)
            continue;
        PullToCentroid(m, t);
    }
    ZeroBorderWeights(m);
}

// Moves a vertex by its accumulated pull, less the part along its normal, so
// relaxing slides vertices over the surface instead of shrinking it.
void MoveAlongSurface(DynaVertex& v, float x, bool masked)
{
    // The negated test also skips a NaN weight, and it guards the division below.
    if (!(v.weight > 0))
        return;
    CVec3 d = v.normalAcc / v.weight;
    // For a unit normal (0, 0, 1), a pull of (1, 0, 1) becomes (1, 0, 0).
    d = d - v.normal * Dot(v.normal, d);
    if (masked)
        d *= v.mask;
    v.pos += d * x;
}
} // namespace

// Slides flagged vertices toward the area-weighted mean of the centroids of their flagged
// triangles; x is the share of the way, so 0.1 goes a tenth. All pulls are summed before any
// vertex moves. With usable lists only the listed elements are visited, otherwise the whole mesh
// is scanned.
void DynaMesh::Relax(float x)
{
    const std::vector<int32_t>* verts = FlaggedVertexList();
    if (verts) {
        const std::vector<int32_t>& tris = m_FlagTris;
        // The same steps as below, on the listed elements; vertices off the
        // lists end with a zero weight as there.
        for (int32_t i : m_WeightVerts)
            if (i < m_VertCount)
                m_Verts[i].weight = 0;
        m_WeightVerts.clear();
        for (int32_t i : *verts) {
            DynaVertex& v = m_Verts[i];
            v.weight = 0;
            // Accumulators of unflagged vertices are not reset because they are never applied in
            // this routine; only their weights need to go back to zero.
            if (v.flags)
                v.normalAcc = CVec3(0, 0, 0);
        }
        for (int32_t t : tris)
            if (m_Tris[t].flags && m_Tris[t].first >= 0)
                PullToCentroid(*this, t);
        for (int32_t i : *verts) {
            DynaVertex& v = m_Verts[i];
            // Border vertices are tested one by one here, which avoids the scan over all
            // half-edges that the full path makes.
            if (!v.flags || (m_HasBorder && IsBorderVertex(i))) {
                v.weight = 0;
                continue;
            }
            MoveAlongSurface(v, x, m_MaskActive);
        }
        // Unflagged corners of flagged triangles took weight too.
        for (int32_t t : tris) {
            if (!m_Tris[t].flags || m_Tris[t].first < 0)
                continue;
            int32_t a, b, c, d;
            FaceVertices(t, a, b, c, d);
            for (int32_t k : {a, b, c})
                if (!m_Verts[k].flags)
                    m_Verts[k].weight = 0;
        }
        return;
    }
    for (int32_t i = 0; i < m_VertCount; ++i) {
        DynaVertex& v = m_Verts[i];
        v.weight = 0;
        if (v.flags)
            v.normalAcc = CVec3(0, 0, 0);
    }
    AccumulateCentroidPulls(*this, true);
    for (int32_t i = 0; i < m_VertCount; ++i) {
        DynaVertex& v = m_Verts[i];
        if (!v.flags) {
            v.weight = 0;
            continue;
        }
        MoveAlongSurface(v, x, m_MaskActive);
    }
}

// Moves the whole mesh toward its triangle centroids, ignoring flags and mask. The part along the
// normal is kept, so unlike Relax this can flatten or shrink the shape. Border vertices stay put
// through their zero weight.
void DynaMesh::RelaxUmbrella(float x)
{
    m_ListsExact = false;
    for (int32_t i = 0; i < m_VertCount; ++i) {
        m_Verts[i].weight = 0;
        m_Verts[i].normalAcc = CVec3(0, 0, 0);
    }
    AccumulateCentroidPulls(*this, false);
    for (int32_t i = 0; i < m_VertCount; ++i) {
        DynaVertex& v = m_Verts[i];
        if (v.weight > 0)
            v.pos += (v.normalAcc / v.weight) * x;
    }
}

// Evens out the UV layout by pulling both ends of each triangle edge toward its midpoint in UV
// space; x is the share of the step taken. The vertex flags are overwritten as working storage,
// which is why the lists are declared inexact.
void DynaMesh::RelaxUVs(float x)
{
    m_ListsExact = false;
    for (int32_t i = 0; i < m_VertCount; ++i)
        m_Verts[i].flags = 0;
    std::vector<int32_t> uvCount(size_t(m_VertCount), 0);
    for (int32_t u = 0; u < m_UVPoints.count; ++u)
        if (ValidVertex(m_UVPoints[u].vertex))
            ++uvCount[size_t(m_UVPoints[u].vertex)];
    for (int32_t i = 0; i < m_VertCount; ++i) {
        DynaVertex& v = m_Verts[i];
        // Flag 1 marks a vertex with one UV point and 2 a vertex on a seam. The pulls are summed
        // per vertex, so those of separate UV points would mix; only flag 1 vertices are moved
        // below.
        v.flags = uvCount[size_t(i)] == 1 ? 1 : (uvCount[size_t(i)] > 1 ? 2 : 0);
        v.weight = 0;
        v.normalAcc = CVec3(0, 0, 0);
    }
    for (int32_t t = 0; t < m_TriCount; ++t) {
        if (m_Tris[t].first < 0)
            continue;
        const int32_t* uv = m_Tris[t].uv;
        bool ok = true;
        // Every index is checked before the triangle adds anything, so a bad corner cannot leave
        // half of its pulls behind.
        for (int k = 0; k < 3; ++k)
            ok = ok && uv[k] >= 0 && uv[k] < m_UVPoints.count && ValidVertex(m_UVPoints[uv[k]].vertex);
        if (!ok)
            continue;
        for (int i = 0; i < 3; ++i) {
            int j = (i + 1) % 3;
            const QUVPoint &ui = m_UVPoints[uv[i]], &uj = m_UVPoints[uv[j]];
            DynaVertex& vi = m_Verts[ui.vertex];
            DynaVertex& vj = m_Verts[uj.vertex];
            // With u at 0.2 and 0.6 the midpoint is 0.4, so the ends are pulled by +0.2 and -0.2
            // before weighting. An edge shared by two triangles is counted from both.
            float mu = (ui.u + uj.u) * 0.5f, mv = (ui.v + uj.v) * 0.5f;
            // Edges that are short in space weigh more; the added 1e-4 limits the weight to 10000
            // when the ends coincide.
            float w = 1.0f / (Distance(vi.pos, vj.pos) + 1e-4f);
            vi.normalAcc.x += (mu - ui.u) * w;
            vi.normalAcc.y += (mv - ui.v) * w;
            vi.weight += w;
            vj.normalAcc.x += (mu - uj.u) * w;
            vj.normalAcc.y += (mv - uj.v) * w;
            vj.weight += w;
        }
    }
    ZeroBorderWeights(*this);
    for (int32_t u = 0; u < m_UVPoints.count; ++u) {
        int32_t vi = m_UVPoints[u].vertex;
        if (!ValidVertex(vi))
            continue;
        const DynaVertex& v = m_Verts[vi];
        if (v.weight > 0 && v.flags == 1) {
            m_UVPoints[u].u += v.normalAcc.x / v.weight * x;
            m_UVPoints[u].v += v.normalAcc.y / v.weight * x;
        }
    }
}

// Stretches the UVs to fill 0 to 1 on each axis separately, so proportions can change: with u from
// 2 to 6, a value of 3 becomes 0.25.
void DynaMesh::NormaliseUVs()
{
    m_ListsExact = false;
    float u0 = 1e14f, v0 = 1e14f, u1 = -1e14f, v1 = -1e14f;
    for (int32_t i = 0; i < m_UVPoints.count; ++i) {
        u0 = std::min(u0, m_UVPoints[i].u), u1 = std::max(u1, m_UVPoints[i].u);
        v0 = std::min(v0, m_UVPoints[i].v), v1 = std::max(v1, m_UVPoints[i].v);
    }
    float ur = u1 - u0, vr = v1 - v0;
    // With no points the ranges are negative, and with a flat axis they are near zero; both return
    // before dividing and leave the UVs unchanged.
    if (!(ur >= 1e-9f) || !(vr >= 1e-9f))
        return;
    for (int32_t i = 0; i < m_UVPoints.count; ++i) {
        m_UVPoints[i].u = (m_UVPoints[i].u - u0) / ur;
        m_UVPoints[i].v = (m_UVPoints[i].v - v0) / vr;
    }
}

// Averages how far the ring neighbours lie below the plane through P, as the negated cosine
// between the normal and each direction. Positive means a bump, negative a hollow, zero flat. P is
// passed separately so that CurvatureOffset can try positions without moving the vertex.
float DynaMesh::VertexCurvature(int32_t v, const CVec3& P) const
{
    if (!ValidVertex(v))
        return 0;
    const CVec3& n = m_Verts[v].normal;
    float sum = 0;
    int32_t count = 0;
    int r = WalkRing(v, std::min<int32_t>(100, m_HECount), [&](int32_t h) {
        const CVec3& w = m_Verts[m_HE[m_HE[h].twin].origin].pos;
        CVec3 d = w - P;
        float e = d.Length();
        if (e > 1e-9f) {
            sum += -Dot(n, d) / e;
            ++count;
        }
        return true;
    });
    if (r != 1)
        return 0;
    return count ? sum / float(count) : sum;
}

// Averages the curvature of the neighbours, not of v itself. Each term walks another ring, so
// stopping at 18 neighbours bounds the cost at crowded vertices.
float DynaMesh::RingCurvatureMean(int32_t v) const
{
    float sum = 0;
    int32_t count = 0;
    WalkRing(v, m_HECount + 1, [&](int32_t h) {
        int32_t w = m_HE[m_HE[h].twin].origin;
        sum += VertexCurvature(w, m_Verts[w].pos);
        return ++count < 18;
    });
    return count ? sum / float(count) : 0.0f;
}

float DynaMesh::MeanRingEdgeLength(int32_t v) const
{
    if (!ValidVertex(v))
        return 0;
    float sum = 0;
    int32_t counted = 0, seen = 0;
    const CVec3& p = m_Verts[v].pos;
    int r = WalkRing(v, m_HECount + 1, [&](int32_t h) {
        float d = Distance(m_Verts[m_HE[m_HE[h].twin].origin].pos, p);
        if (d > 1e-9f) {
            sum += d;
            ++counted;
        }
        return ++seen < 18;
    });
    // Neighbours at the same position are left out of the mean. If none remain, the answer is 0 or
    // 1 depending on how the walk ended.
    if (counted)
        return sum / float(counted);
    return r == 1 ? 0.0f : 1.0f;
}

float DynaMesh::MaxRingEdgeLength(int32_t v) const
{
    if (!ValidVertex(v))
        return 0;
    float best = 0;
    int32_t seen = 0;
    const CVec3& p = m_Verts[v].pos;
    WalkRing(v, m_HECount + 1, [&](int32_t h) {
        best = std::max(best, Distance(m_Verts[m_HE[m_HE[h].twin].origin].pos, p));
        return ++seen < 34;
    });
    return best;
}

// Estimates how far v should move along its normal for its curvature to approach target. The slope
// comes from two trial positions, 1% of the mean edge length to either side, and half a Newton
// step is taken to damp overshoot.
float DynaMesh::CurvatureOffset(int32_t v, float target)
{
    if (!ValidVertex(v))
        return 0;
    float mean = MeanRingEdgeLength(v);
    float s = 0.01f * mean;
    const CVec3& p = m_Verts[v].pos;
    const CVec3& n = m_Verts[v].normal;
    double kp = VertexCurvature(v, p + n * s), km = VertexCurvature(v, p - n * s);
    double slope = (kp - km) / (2.0 * double(s));
    // Also catches NaN: a mean edge length of 0 makes the step 0, and the slope is then 0 divided
    // by 0.
    if (!(std::fabs(slope) >= 1e-9))
        return 0;
    // With target 0.1, curvature 0.3 and slope 2, t is -0.2 * 0.5 / 2 = -0.05, a small move
    // inward.
    float t = float((double(target) - double(VertexCurvature(v, p))) * 0.5 / slope);
    if (std::isnan(t) || t > mean)
        return 0;
    return t;
}

float DynaMesh::FairOffset(int32_t v) { return CurvatureOffset(v, RingCurvatureMean(v)); }

// Moves vertices along their normals toward the mean curvature of their rings. All offsets are
// computed first and parked in the weight field, so no vertex is judged against neighbours that
// have already moved.
void DynaMesh::Fair()
{
    m_ListsExact = false;
    std::vector<float> weights(static_cast<size_t>(m_VertCount));
    for (int32_t i = 0; i < m_VertCount; ++i) {
        // Truncation makes the mask a switch: 0.9 becomes 0 and the vertex is skipped, while 1
        // takes the full offset.
        float w = m_MaskActive ? std::trunc(m_Verts[i].mask) : 1.0f;
        weights[size_t(i)] = w;
        if (w > 1e-9f)
            m_Verts[i].weight = FairOffset(i);
    }
    for (int32_t i = 0; i < m_VertCount; ++i) {
        float w = weights[size_t(i)];
        if (w > 1e-9f)
            m_Verts[i].pos += m_Verts[i].normal * (w * m_Verts[i].weight);
    }
}

// Sums the distances between the origins of consecutive half-edges. The modulo joins the last to
// the first, so the loop is measured as closed; an empty one gives 0.
float DynaMesh::LoopLength(const std::vector<int32_t>& loop) const
{
    float sum = 0;
    size_t n = loop.size();
    for (size_t i = 0; i < n; ++i)
        sum += Distance(m_Verts[m_HE[loop[i]].origin].pos, m_Verts[m_HE[loop[(i + 1) % n]].origin].pos);
    return sum;
}
