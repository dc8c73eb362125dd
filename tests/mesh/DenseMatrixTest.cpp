/*
 * Checks the dense matrix type, the solvers behind it and the quadric surface fit. Solve takes
 * square systems as well as tall ones, which it answers in the least-squares sense. The fit turns
 * points into nine coefficients, which Project and the error callback then measure other points
 * against. Expected values are small enough to work out by hand.
 */
#include "MeshTestUtil.h"
#include "mesh/DenseMatrix.h"
#include "mesh/LUFactorisation.h"
#include "mesh/QRFactorisation.h"
#include "mesh/QuadricSurface.h"
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {
// Fills row by row: with c = 3 the fifth value (i = 4) lands in row 1, column 1. The list must not
// hold more than r × c values, since the row index is not checked here.
DenseMatrix FromRows(int r, int c, std::initializer_list<double> v)
{
    DenseMatrix m(r, c);
    int i = 0;
    for (double x : v) {
        m[i / c][i % c] = x;
        ++i;
    }
    return m;
}
} // namespace

TEST(DenseMatrix, TransposeAndMultiply)
{
    DenseMatrix a = FromRows(2, 3, {1, 2, 3, 4, 5, 6});
    DenseMatrix t = a.Transpose();
    ASSERT_EQ(t.Rows(), 3);
    ASSERT_EQ(t.Cols(), 2);
    EXPECT_EQ(t[2][0], 3);
    EXPECT_EQ(t[0][1], 4);
    DenseMatrix p = a.Multiply(t); // 2 × 2
    EXPECT_EQ(p[0][0], 14);
    EXPECT_EQ(p[0][1], 32);
    EXPECT_EQ(p[1][1], 77);
}

TEST(DenseMatrix, CopyAndSelfAssignmentKeepValues)
{
    DenseMatrix a = FromRows(2, 2, {1, 2, 3, 4});
    DenseMatrix b(a);
    b[0][0] = 9;
    EXPECT_EQ(a[0][0], 1);
    a = a;
    EXPECT_EQ(a[1][1], 4);
    DenseMatrix c(5, 5);
    c = a;
    EXPECT_EQ(c.Rows(), 2);
    EXPECT_EQ(c[1][0], 3);
}

TEST(DenseMatrix, LUPivotsOnTheLargestEntry)
{
    // Column 0 is (0, 2, 1), so row 1 becomes the first pivot. That is the only swap needed, which
    // makes the sign -1.
    DenseMatrix a = FromRows(3, 3, {0, 1, 1, 2, 0, 1, 1, 1, 0});
    LUFactorisation lu(a);
    EXPECT_EQ(lu.Pivots()[0], 1);
    EXPECT_EQ(lu.PivotSign(), -1);
    EXPECT_TRUE(lu.IsNonSingular());
    DenseMatrix b = FromRows(3, 1, {2, 3, 2}); // x = (1, 1, 1)
    DenseMatrix x = a.Solve(b);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(x[i][0], 1.0, 1e-12);
}

TEST(DenseMatrix, SquareSolveAgainstIdentityInverts)
{
    DenseMatrix a = FromRows(3, 3, {4, 1, 0, 1, 3, 1, 0, 1, 2});
    // Each column of the identity is one right-hand side, so the solutions side by side form the
    // inverse.
    DenseMatrix inv = a.Solve(DenseMatrix::Identity(3));
    DenseMatrix id = a.Multiply(inv);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(id[i][j], i == j ? 1.0 : 0.0, 1e-12);
}

TEST(DenseMatrix, TallSolveGivesLeastSquaresLine)
{
    // y = 2x + 1 with symmetric noise: the least-squares line is exact.
    DenseMatrix a = FromRows(4, 2, {0, 1, 1, 1, 2, 1, 3, 1});
    DenseMatrix b = FromRows(4, 1, {1.5, 2.5, 5.5, 6.5});
    // The sums are x = 6, x² = 14, y = 16 and xy = 33 over 4 points: slope (4·33 - 6·16) / (4·14 -
    // 36) = 1.8, intercept (16 - 1.8·6) / 4 = 1.3.
    DenseMatrix x = a.Solve(b);
    ASSERT_EQ(x.Rows(), 2);
    EXPECT_NEAR(x[0][0], 1.8, 1e-12);
    EXPECT_NEAR(x[1][0], 1.3, 1e-12);
}

TEST(DenseMatrix, SingularAndMismatchedSystemsDoNotCrash)
{
    DenseMatrix s = FromRows(2, 2, {1, 2, 2, 4});
    EXPECT_FALSE(LUFactorisation(s).IsNonSingular());
    // Row 1 is twice row 0 but the right-hand sides are equal, so no solution exists and only the
    // shape is checked.
    DenseMatrix x = s.Solve(FromRows(2, 1, {1, 1}));
    EXPECT_EQ(x.Rows(), 2);
    DenseMatrix tall = FromRows(3, 2, {1, 2, 0, 0, 0, 0});
    EXPECT_FALSE(QRFactorisation(tall).IsFullRank());
    DenseMatrix wrong = s.Solve(FromRows(3, 1, {1, 1, 1}));
    EXPECT_EQ(wrong[0][0], 0.0);
    DenseMatrix p = s.Multiply(tall); // 2 × 2 times 3 × 2
    EXPECT_EQ(p[0][0], 0.0);
}

TEST(QuadricFit, PointsOnTheUnitSphereGiveTheSphere)
{
    std::vector<CVec3> pts = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    // On the axis points every product of two coordinates is 0, so these four further points are
    // needed to settle the mixed terms.
    const float s = 1.0f / std::sqrt(3.0f), h = std::sqrt(0.5f);
    pts.push_back(CVec3(s, s, s));
    pts.push_back(CVec3(-s, s, -s));
    pts.push_back(CVec3(h, 0, -h));
    pts.push_back(CVec3(0, -h, h));
    QuadricSurface q = FitQuadricToPoints(pts.data(), int32_t(pts.size()));
    ASSERT_TRUE(q.valid);
    const double want[9] = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    for (int k = 0; k < 9; ++k)
        EXPECT_NEAR(q.c[k], want[k], 1e-4) << k;
    CVec3 on = q.Project(CVec3(1.1f, 0, 0));
    EXPECT_NEAR(on.x, 1.0f, 1e-4f);
    EXPECT_NEAR(on.y, 0.0f, 1e-6f);
    float out[9];
    EXPECT_TRUE(QuadricFitCallback(out, pts.data(), int32_t(pts.size())));
    EXPECT_NEAR(out[1], 1.0f, 1e-4f);
    // Eight points cannot determine nine coefficients, so both entry points refuse them.
    EXPECT_FALSE(QuadricFitCallback(out, pts.data(), 8));
    EXPECT_FALSE(FitQuadricToPoints(pts.data(), 8).valid);
}

TEST(QuadricFit, ProjectLeavesAPointWithoutGradientInPlace)
{
    QuadricSurface q;
    q.valid = 1; // every coefficient 0: f = -1 everywhere, no gradient
    CVec3 p = q.Project(CVec3(3, 4, 5));
    EXPECT_EQ(p, CVec3(3, 4, 5));
}

TEST(QuadricFit, ErrorSamplesAboutTenVerticesAndSkipsUnmasked)
{
    QuadMesh mesh;
    for (int i = 0; i < 25; ++i)
        mesh.AddPoint(CVec3(1.1f, 0, 0)); // 0.1 outside the unit sphere
    std::vector<int32_t> cand(25);
    for (int i = 0; i < 25; ++i)
        cand[i] = i;
    const float sphere[9] = {1, 1, 1, 0, 0, 0, 0, 0, 0};
    EXPECT_NEAR(QuadricErrorCallback(&mesh, sphere, cand.data(), 25), 0.01f, 1e-4f);

    // Step 2 over 25 candidates visits the even entries; only those carry weight.
    mesh.m_MaskActive = 1;
    // The odd entries have full weight but are never sampled, so no weight is gathered and the
    // error comes back huge.
    for (int i = 0; i < 25; ++i)
        mesh.Vertex(i)->mask = (i % 2) ? 1.0f : 0.0f;
    EXPECT_GE(QuadricErrorCallback(&mesh, sphere, cand.data(), 25), 1e13f);
    // One sample now counts: 0.5 × 0.1² = 0.005. The sum is divided by the number of weighted
    // samples, not by their total weight, which would give 0.01.
    mesh.Vertex(4)->mask = 0.5f;
    EXPECT_NEAR(QuadricErrorCallback(&mesh, sphere, cand.data(), 25), 0.005f, 1e-4f);
}
