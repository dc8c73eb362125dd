/*
 * Fits a general quadric to points and measures how far mesh vertices lie from it.
 * FitQuadricToPoints solves for nine coefficients, in the same order and with the same factors of
 * 2 that Evaluate uses, so the two must change together. Project walks a point towards the
 * surface, and QuadricErrorCallback averages the squared length of that walk over a sample of
 * candidates. The two callbacks exchange the coefficients as nine floats.
 */
#include "mesh/QuadricSurface.h"
#include "mesh/DenseMatrix.h"
#include "mesh/PureMesh.h"
#include <cmath>

double QuadricSurface::Evaluate(double x, double y, double z) const
{
    return c[0] * x * x + c[1] * y * y + c[2] * z * z + 2 * c[3] * x * y + 2 * c[4] * x * z + 2 * c[5] * y * z +
           2 * c[6] * x + 2 * c[7] * y + 2 * c[8] * z - 1.0;
}

CVec3 QuadricSurface::Project(const CVec3& pt) const
{
    const double h = double(0.0001f), span = double(0.0002f);
    double p[3] = {pt.x, pt.y, pt.z};
    double f0 = Evaluate(p[0], p[1], p[2]);
    double previous = 1e14;
    int i = 0;
    for (;;) {
        double g[3];
        // The gradient comes from central differences, two evaluations per axis.
        for (int a = 0; a < 3; ++a) {
            double hi[3] = {p[0], p[1], p[2]}, lo[3] = {p[0], p[1], p[2]};
            hi[a] += h;
            lo[a] -= h;
            g[a] = (Evaluate(hi[0], hi[1], hi[2]) - Evaluate(lo[0], lo[1], lo[2])) / span;
        }
        double glen = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
        // Written as a negation so that NaN stops the loop too. At the centre of a sphere the
        // gradient vanishes and the point comes back unmoved.
        if (!(glen >= 1e-9))
            break;
        // Newton step along the gradient: a step of |f| / |grad f| would
        // overshoot far points to the other side of the surface.
        double s = f0 / (glen * glen);
        // q is the full step and r the half step; the one with the smaller |f| wins. On the unit
        // sphere from (2, 0, 0), f is 3 and the gradient 4, so q is at 1.25 and r at 1.625, and q
        // is taken.
        double q[3], r[3];
        for (int a = 0; a < 3; ++a) {
            q[a] = p[a] - s * g[a];
            r[a] = (p[a] + q[a]) * 0.5;
        }
        double fq = Evaluate(q[0], q[1], q[2]), fr = Evaluate(r[0], r[1], r[2]);
        const double* np = q;
        double nf = fq;
        if (std::fabs(fr) < std::fabs(fq))
            np = r, nf = fr;
        // The first three steps are accepted even if they make things worse. After that a worse
        // step ends the loop before p is overwritten, so the better point is returned.
        if (i > 2 && previous < std::fabs(nf))
            break;
        p[0] = np[0], p[1] = np[1], p[2] = np[2];
        if (std::fabs(nf) < 1e-9)
            break;
        if (++i > 15)
            break;
        previous = std::fabs(nf);
        f0 = nf;
    }
    return CVec3(float(p[0]), float(p[1]), float(p[2]));
}

QuadricSurface FitQuadricToPoints(const CVec3* points, int32_t count)
{
    QuadricSurface q;
    // Nine unknowns need at least nine points; with fewer, the result keeps valid at 0.
    if (count <= 8)
        return q;
    DenseMatrix a(count, 9), b(count, 1);
    for (int32_t i = 0; i < count; ++i) {
        double x = points[i].x, y = points[i].y, z = points[i].z;
        double* row = a[i];
        row[0] = x * x, row[1] = y * y, row[2] = z * z;
        row[3] = 2 * x * y, row[4] = 2 * x * z, row[5] = 2 * y * z;
        row[6] = 2 * x, row[7] = 2 * y, row[8] = 2 * z;
        // The constant term is fixed at 1, so f is -1 at the origin whatever the fit, and a
        // surface through the origin cannot be represented exactly.
        b[i][0] = 1.0;
    }
    // Solves the normal equations: the coefficients are the inverse of AᵀA times Aᵀb.
    DenseMatrix at = a.Transpose();
    DenseMatrix atb = at.Multiply(b);
    DenseMatrix ata = at.Multiply(a);
    DenseMatrix inv = ata.Solve(DenseMatrix::Identity(9));
    DenseMatrix coeffs = inv.Multiply(atb);
    for (int k = 0; k < 9; ++k)
        q.c[k] = coeffs[k][0];
    q.valid = 1;
    return q;
}

bool QuadricFitCallback(float* out, const CVec3* points, int32_t count)
{
    QuadricSurface q = FitQuadricToPoints(points, count);
    // On failure out is left untouched, so callers must look at the return value.
    if (q.valid)
        for (int k = 0; k < 9; ++k)
            out[k] = float(q.c[k]);
    return q.valid != 0;
}

float QuadricErrorCallback(PureMesh* mesh, const float* coeffs, const int32_t* candidates, int32_t count)
{
    QuadricSurface q;
    q.valid = 1;
    for (int k = 0; k < 9; ++k)
        q.c[k] = coeffs[k];
    // Thins large sets: 95 candidates give a step of 9 and 11 samples, while fewer than 20 are all
    // visited.
    int32_t step = count / 10 > 1 ? count / 10 : 1;
    double sum = 0;
    int32_t used = 0;
    for (int32_t i = 0; i < count; i += step) {
        QPoint* v = mesh->Vertex(candidates[i]);
        float w = 1;
        if (mesh->m_MaskActive) {
            // The mask scales the squared distance, but the sum is divided by the number of
            // samples, not by the total weight.
            w = v->mask;
            if (!(w > 0))
                continue;
        }
        CVec3 d = v->pos - q.Project(v->pos);
        float d2 = d.x * d.x + d.y * d.y + d.z * d.z;
        sum += double(w * d2);
        ++used;
    }
    // Nothing sampled: no evidence for the model, so it can never win.
    return used ? float(sum / used) : 1e14f;
}
