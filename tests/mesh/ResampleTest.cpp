/*
 * Checks how UV scaling and curve resampling behave through the values they leave behind. Each
 * resampling case stores the wanted number of samples in the target, runs the resampler on a
 * source curve, and reads the count again, because the call replaces it with the number really
 * produced. The sources range from a straight line and a bend to empty, single-point and NaN
 * curves.
 */
#include "MeshTestUtil.h"
#include "curves/CPolyLine.h"
#include "mesh/ResampleByTurning.h"
#include <cmath>
#include <gtest/gtest.h>

namespace {
CPolyLine WithCount(int n)
{
    CPolyLine line;
    line.SetCount(n);
    return line;
}
} // namespace

TEST(ScaleMeshUV, ScalesAboutTheOrigin)
{
    QuadMesh m;
    MakeGrid(m, 1, 1);
    // Powers of two keep the float products exact, so EXPECT_EQ is enough: u goes 0.25, 0.5, then
    // 0.25 and 0.125 after the two halvings.
    m.m_UVPoints[1].u = 0.25f;
    m.m_UVPoints[1].v = 0.5f;
    ScaleMeshUV(m, 2);
    EXPECT_EQ(m.m_UVPoints[1].u, 0.5f);
    EXPECT_EQ(m.m_UVPoints[1].v, 1.0f);
    ScaleMeshUV(m, 0.5f);
    ScaleMeshUV(m, 0.5f);
    EXPECT_EQ(m.m_UVPoints[1].u, 0.125f);
    EXPECT_EQ(m.m_UVPoints[1].v, 0.25f);
    EXPECT_EQ(m.m_Points[1].pos, CVec3(1, 0, 0));
}

TEST(ResampleByTurning, StraightCurveKeepsBothEnds)
{
    CPolyLine source;
    source.GetPoints() = {CVec3(0, 0, 0), CVec3(4, 0, 0), CVec3(10, 0, 0)};
    // Six samples are requested, but a line without turning yields just its ends; the source point
    // at x = 4 is dropped.
    CPolyLine target = WithCount(6);
    ResampleByTurning(source, target);
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_EQ(target[0], CVec3(0, 0, 0));
    EXPECT_EQ(target[1], CVec3(10, 0, 0));
}

TEST(ResampleByTurning, SamplesCrowdWhereTheCurveBends)
{
    // A quarter circle of radius 1, then a straight run of length 20.
    CPolyLine source;
    for (int i = 0; i <= 40; ++i) {
        double a = 1.5707963267948966 * i / 40;
        source.GetPoints().push_back(CVec3(float(std::cos(a)), float(std::sin(a)), 0));
    }
    // The arc ends at (0, 1) heading along -x, so this run continues its tangent and adds no
    // corner.
    source.GetPoints().push_back(CVec3(-20, 1, 0));
    CPolyLine target = WithCount(12);
    ResampleByTurning(source, target);
    ASSERT_GE(target.GetCount(), 10);
    ASSERT_LE(target.GetCount(), 12);
    EXPECT_EQ(target[0], source[0]);
    EXPECT_EQ(target[target.GetCount() - 1], CVec3(-20, 1, 0));
    int onArc = 0;
    for (int i = 1; i + 1 < target.GetCount(); ++i)
        if (target[i].x >= -0.01f)
            ++onArc;
    // Of n samples, n - 2 are interior, so at most one of them may lie on the straight run: with
    // 12 samples, at least 9 of 10 are on the arc.
    EXPECT_GE(onArc, target.GetCount() - 3);
    // Consecutive samples differ.
    for (int i = 1; i < target.GetCount(); ++i)
        EXPECT_NE(target[i], target[i - 1]);
}

TEST(ResampleByTurning, ShortSourcesAndSmallCounts)
{
    CPolyLine empty;
    CPolyLine target = WithCount(5);
    ResampleByTurning(empty, target);
    EXPECT_EQ(target.GetCount(), 0);

    CPolyLine one;
    one.GetPoints() = {CVec3(1, 2, 3)};
    target = WithCount(5);
    ResampleByTurning(one, target);
    ASSERT_EQ(target.GetCount(), 1);
    EXPECT_EQ(target[0], CVec3(1, 2, 3));

    CPolyLine bent;
    bent.GetPoints() = {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0)};
    // Requests below two are raised to two, and two samples leave room for the ends alone, not for
    // the corner at (1, 0, 0).
    for (int n : {0, 1, 2}) {
        target = WithCount(n);
        ResampleByTurning(bent, target);
        ASSERT_EQ(target.GetCount(), 2) << n;
        EXPECT_EQ(target[1], CVec3(1, 1, 0));
    }
    CPolyLine nan;
    nan.GetPoints() = {CVec3(0, 0, 0), CVec3(std::nanf(""), 0, 0), CVec3(1, 1, 0)};
    target = WithCount(8);
    ResampleByTurning(nan, target);
    EXPECT_LE(target.GetCount(), 8);
}
