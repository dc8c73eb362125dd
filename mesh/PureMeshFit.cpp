// Robust fits of the masked vertices to planes, spheres, quadrics and surfaces.
#include "app/CEditItem.h"
#include "platform/win32/CRand.h"
#include "mesh/MeshVec.h"
#include "mesh/PureMesh.h"
#include "mesh/QuadricSurface.h"
#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Flattens or bends the mesh onto a shape, moving each vertex by its mask weight, or fully when no
// mask is active. For planes, spheres and quadrics, RobustFit draws random vertex samples, builds
// a model from each through a callback, scores it with a second callback and keeps the best.
// MoveWeighted then pulls the vertices toward their projection on that model. The axis-aligned
// plane and the surface mapping need no search and go straight to the move. When a search fails,
// the vertices stay where they are.
float VertexWeight(PureMesh* mesh, const QPoint* v) { return mesh->m_MaskActive ? v->mask : 1.0f; }
} // namespace

// RobustFit uses the value in a remainder to pick an index, so a source set in m_FitRandom must
// not return negative numbers.
int PureMesh::NextFitRandom() { return m_FitRandom ? m_FitRandom() : WinRand(); }

bool PureMesh::RobustFit(float* out, FitModelFromPoints fit, FitModelError error, int k, int m)
{
    // The output is cleared first, so the caller finds zeros and not stray values when the fit
    // returns false early.
    for (int i = 0; i < k; ++i)
        out[i] = 0;
    std::vector<int32_t> cand;
    // Weakly masked vertices, at 0.1 or below, have no say in the shape, though MoveWeighted will
    // still move them a little.
    for (int32_t i = 0, n = VertexCount(); i < n; ++i)
        if (!m_MaskActive || Vertex(i)->mask > 0.1f)
            cand.push_back(i);
    int32_t count = int32_t(cand.size());
    if (count < 9 || m <= 0 || k <= 0)
        return false;
    m = std::min(m, int(count)); // a sample never asks for more vertices than there are
    std::vector<float> best(static_cast<size_t>(k)), sample(static_cast<size_t>(k)), avg(static_cast<size_t>(k));
    std::vector<CVec3> pts(static_cast<size_t>(m));
    float bestErr = 1e14f;
    bool have = false;
    for (int trial = 0; trial < 32; ++trial) {
        for (int j = 0; j < m; ++j) {
            int r = NextFitRandom();
            // A partial shuffle: slot j trades with a slot from j onward, so one sample never
            // holds a vertex twice. With count = 10, j = 2 and r = 21, 21 % 8 is 5 and slots 2 and
            // 7 swap. The list stays a permutation, so scoring still covers all candidates.
            std::swap(cand[j], cand[j + r % (count - j)]);
            pts[j] = Vertex(cand[j])->pos;
        }
        if (!fit(sample.data(), pts.data(), m))
            continue;
        float es = error(this, sample.data(), cand.data(), count);
        if (have) {
            // The mean of the new model and the best so far is tried as well, since two fair
            // samples often average to a better one. It replaces the sample only when its error is
            // lower.
            for (int i = 0; i < k; ++i)
                avg[i] = (sample[i] + best[i]) * 0.5f;
            bool usable = true;
            if (fit == PlaneModelFromPoints) {
                // Planes through the origin may face either way; their average
                // can cancel to a zero plane whose error is 0 everywhere.
                float len = std::sqrt(avg[0] * avg[0] + avg[1] * avg[1] + avg[2] * avg[2]);
                if (len > 1e-9f)
                    avg[0] /= len, avg[1] /= len, avg[2] /= len;
                else
                    usable = false;
            }
            float ea = usable ? error(this, avg.data(), cand.data(), count) : 1e14f;
            if (ea < es) {
                sample = avg;
                es = ea;
            }
        }
        // A NaN error fails this comparison, so a broken model can never become the best.
        if (es < bestErr) {
            best = sample;
            bestErr = es;
            have = true;
        }
    }
    for (int i = 0; i < k; ++i)
        out[i] = best[i];
    return have;
}

bool PlaneModelFromPoints(float* out, const CVec3* p, int32_t count)
{
    if (count < 3)
        return false;
    // The plane goes through the first three points; further ones are ignored. Doubles limit the
    // cancellation when the points lie close together.
    double e1[3] = {double(p[1].x) - p[0].x, double(p[1].y) - p[0].y, double(p[1].z) - p[0].z};
    double e2[3] = {double(p[2].x) - p[0].x, double(p[2].y) - p[0].y, double(p[2].z) - p[0].z};
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    for (double& c : n)
        c /= len;
    double d = -(n[0] * p[0].x + n[1] * p[0].y + n[2] * p[0].z);
    // Points on one line give a zero cross product, and dividing by its zero length makes d NaN.
    if (std::isnan(d))
        return false;
    // A plane has two equivalent sign choices. Fixing d >= 0 makes models comparable, so RobustFit
    // can average them: the plane z = 5 always comes out as normal (0, 0, -1) with d = 5.
    if (d < 0) {
        for (double& c : n)
            c = -c;
        d = -d;
    }
    out[0] = float(n[0]), out[1] = float(n[1]), out[2] = float(n[2]), out[3] = float(d);
    return true;
}

float PlaneModelError(PureMesh* mesh, const float* pl, const int32_t* cand, int32_t count)
{
    double sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const QPoint* v = mesh->Vertex(cand[i]);
        float w = VertexWeight(mesh, v);
        if (mesh->m_MaskActive && !(w > 0))
            continue;
        float r = pl[0] * v->pos.x + pl[1] * v->pos.y + pl[2] * v->pos.z + pl[3];
        // Squared distance times mask weight, so firmly masked vertices steer the choice of plane
        // more than faint ones.
        sum += double(w * (r * r));
    }
    return float(sum);
}

namespace {
double Det3(double a, double b, double c, double d, double e, double f, double g, double h, double i)
{
    return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
}

// Determinant of a 4 × 4 matrix by cofactor expansion along one column.
double Det4(const double m[4][4], int col)
{
    double sum = 0;
    for (int r = 0; r < 4; ++r) {
        double minor[9];
        int k = 0;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                if (i != r && j != col)
                    minor[k++] = m[i][j];
        double cof = Det3(minor[0], minor[1], minor[2], minor[3], minor[4], minor[5], minor[6], minor[7], minor[8]);
        // Signs alternate in a chessboard pattern. The choice of column changes only the rounding,
        // not the determinant.
        sum += (((r + col) & 1) ? -1.0 : 1.0) * m[r][col] * cof;
    }
    return sum;
}
} // namespace

bool SphereModelFromPoints(float* out, const CVec3* p, int32_t count)
{
    if (count < 4)
        return false;
    double m[4][4], sq[4];
    for (int r = 0; r < 4; ++r) {
        // A point on a sphere satisfies 2c·p + (r² - |c|²) = |p|², which is linear in the centre c
        // and the bracket. Four points give four such rows.
        m[r][0] = p[r].x, m[r][1] = p[r].y, m[r][2] = p[r].z, m[r][3] = 1.0;
        sq[r] = double(p[r].x) * p[r].x + double(p[r].y) * p[r].y + double(p[r].z) * p[r].z;
    }
    double d = 0;
    for (int col = 0; col < 3; ++col) {
        d = Det4(m, col);
        // Points in one plane make the determinant vanish and define no sphere. The negated test
        // also turns away NaN.
        if (!(std::fabs(2 * d) >= 1e-9))
            return false;
    }
    double c[3];
    for (int axis = 0; axis < 3; ++axis) {
        double mm[4][4];
        for (int r = 0; r < 4; ++r)
            for (int j = 0; j < 4; ++j)
                mm[r][j] = (j == axis) ? sq[r] : m[r][j];
        // Cramer's rule: the axis column is replaced by the squared lengths. For (1, 0, 0), (-1,
        // 0, 0), (0, 1, 0) and (0, 0, 1) these are all 1, equal to the last column, so each
        // determinant is 0 and the centre is the origin with radius 1.
        c[axis] = Det4(mm, axis) / (2 * d);
    }
    double dx = p[0].x - c[0], dy = p[0].y - c[1], dz = p[0].z - c[2];
    double r2 = dx * dx + dy * dy + dz * dz;
    if (!(r2 > 0))
        return false;
    out[0] = float(c[0]), out[1] = float(c[1]), out[2] = float(c[2]), out[3] = float(std::sqrt(r2));
    return true;
}

float SphereModelError(PureMesh* mesh, const float* s, const int32_t* cand, int32_t count)
{
    CVec3 centre(s[0], s[1], s[2]);
    double sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const QPoint* v = mesh->Vertex(cand[i]);
        if (mesh->m_MaskActive && !(v->mask > 0))
            continue;
        // The error is the distance to the sphere's surface. Unlike in the plane error, the mask
        // only decides whether a vertex counts, not how much.
        double e = double((v->pos - centre).Length()) - s[3];
        sum += e * e;
    }
    return float(sum);
}

namespace {
// Moves every weighted vertex toward its target.
template <typename Target>
void MoveWeighted(PureMesh* mesh, Target target)
{
    for (int32_t i = 0, n = mesh->VertexCount(); i < n; ++i) {
        QPoint* v = mesh->Vertex(i);
        float w = VertexWeight(mesh, v);
        if (!(w > 0))
            continue;
        CVec3 t = target(v->pos);
        // Weight 1 lands on the target and 0.5 stops halfway.
        v->pos = t * w + v->pos * (1 - w);
    }
}
} // namespace

void PureMesh::FitPlane()
{
    FlagsChangedEverywhere();
    float pl[4];
    if (!RobustFit(pl, PlaneModelFromPoints, PlaneModelError, 4, 3))
        return;
    CVec3 n(pl[0], pl[1], pl[2]);
    // Subtracts the signed distance along the unit normal. For the plane (0, 0, -1, 5) and p = (1,
    // 2, 8) the distance is -3, giving (1, 2, 5).
    MoveWeighted(this, [&](const CVec3& p) { return p - n * (Dot(n, p) + pl[3]); });
}

CVec3 PureMesh::FitVector()
{
    float pl[4];
    // Without a usable plane the answer is the y axis, so callers get a unit vector either way.
    if (!RobustFit(pl, PlaneModelFromPoints, PlaneModelError, 4, 3))
        return CVec3(0, 1, 0);
    return CVec3(pl[0], pl[1], pl[2]);
}

void PureMesh::FitPlaneOrtho()
{
    FlagsChangedEverywhere();
    double W = 0, S[3] = {0, 0, 0};
    int32_t n = VertexCount();
    for (int32_t i = 0; i < n; ++i) {
        const QPoint* v = Vertex(i);
        float w = VertexWeight(this, v);
        W += w;
        S[0] += double(w) * v->pos.x, S[1] += double(w) * v->pos.y, S[2] += double(w) * v->pos.z;
    }
    // A total weight below 1 is too little to place a centre, and the test also prevents a
    // division by zero.
    if (!(W >= 1))
        return;
    CVec3 c(float(S[0] / W), float(S[1] / W), float(S[2] / W));
    int bestAxis = -1;
    double bestE = 1e14;
    for (int axis = 0; axis < 3; ++axis) {
        double e = 0;
        for (int32_t i = 0; i < n; ++i) {
            const QPoint* v = Vertex(i);
            float w = VertexWeight(this, v);
            if (m_MaskActive && !(w > 0))
                continue;
            // The axis with the smallest summed offset from the weighted centre is the flattest
            // direction. Sums of 8, 3 and 5 choose y, and a tie goes to the earlier axis.
            e += double(w) * std::fabs((&v->pos.x)[axis] - (&c.x)[axis]);
        }
        if (e < bestE) {
            bestE = e;
            bestAxis = axis;
        }
    }
    if (bestAxis < 0)
        return;
    MoveWeighted(this, [&](const CVec3& p) {
        CVec3 q = p;
        (&q.x)[bestAxis] = (&c.x)[bestAxis];
        return q;
    });
}

void PureMesh::FitSphere()
{
    FlagsChangedEverywhere();
    float s[4];
    if (!RobustFit(s, SphereModelFromPoints, SphereModelError, 4, 4))
        return;
    CVec3 centre(s[0], s[1], s[2]);
    MoveWeighted(this, [&](const CVec3& p) {
        CVec3 d = p - centre;
        float len = d.Length();
        // A point exactly at the centre has no direction to be pushed in, so it stays there.
        if (len == 0)
            return centre;
        return centre + d * (s[3] / len);
    });
}

void PureMesh::FitQuadric()
{
    FlagsChangedEverywhere();
    int32_t n = VertexCount();
    if (n < 10)
        return;
    // A third of the vertices are sampled, but at least the 9 that nine coefficients need and at
    // most 64: 60 vertices give 20, 300 give 64.
    int m = std::clamp(int(n / 3), 9, 64);
    float c[9];
    if (!RobustFit(c, QuadricFitCallback, QuadricErrorCallback, 9, m))
        return;
    QuadricSurface q;
    q.valid = 1;
    for (int k = 0; k < 9; ++k)
        q.c[k] = c[k];
    MoveWeighted(this, [&](const CVec3& p) { return q.Project(p); });
}

CVec3 SurfaceOffsetPoint(CEditItem* surface, const CVec3& p)
{
    CVec3 pos(0, 0, 0), normal(0, 0, 0);
    // x and y serve as surface parameters and z as the height along the normal. This maps the mesh
    // onto the surface and does not look for the nearest surface point.
    surface->EvaluateSurface(p.x, p.y, pos, normal);
    return pos + normal * p.z;
}

void PureMesh::FitSurface(CEditItem* surface)
{
    FlagsChangedEverywhere();
    if (!surface)
        return;
    MoveWeighted(this, [&](const CVec3& p) { return SurfaceOffsetPoint(surface, p); });
}
