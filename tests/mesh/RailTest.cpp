/*
 * Checks the conversion of points between world space and coordinates measured along one rail or
 * between two. FromWorld finds the nearest place on the rails and expresses the point relative to
 * it, and ToWorld goes back, so the two must undo each other. The filters chain them: FromWorld on
 * the source rails, then ToWorld on the destination rails. Straight rails along the axes keep the
 * expected values easy to work out, and crossing, empty and zero-length rails cover the cases
 * where a division could fail.
 */
#include "MeshTestUtil.h"
#include "curves/CPolyLine.h"
#include "mesh/RailFilter.h"
#include "mesh/RailPair.h"
#include "mesh/RailsFilter.h"
#include <cmath>
#include <gtest/gtest.h>
#include <memory>

namespace {
CPolyLine Line(std::initializer_list<CVec3> points)
{
    CPolyLine line;
    for (const CVec3& p : points)
        line.GetPoints().push_back(p);
    return line;
}

bool Finite(const CVec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A straight rail from the origin to (10, 0, 0).
class StraightRail : public ::testing::Test
{
protected:
    // Declared before rail, because members are built in declaration order and rail is constructed
    // from this line.
    CPolyLine line = Line({CVec3(0, 0, 0), CVec3(10, 0, 0)});
    RailCurve rail{&line};
};
} // namespace

TEST_F(StraightRail, ContinuesStraightBeyondBothEnds)
{
    EXPECT_FLOAT_EQ(rail.m_Length, 10.0f);
    // PointAt takes a distance along the rail, and values outside 0 to 10 run on along the end
    // directions. Both end directions point away from the rail.
    ExpectNear(rail.PointAt(-1), CVec3(-1, 0, 0));
    ExpectNear(rail.PointAt(12), CVec3(12, 0, 0));
    ExpectNear(rail.PointAt(4), CVec3(4, 0, 0));
    ExpectNear(rail.m_StartDir, CVec3(-1, 0, 0));
    ExpectNear(rail.m_EndDir, CVec3(1, 0, 0));
}

TEST_F(StraightRail, FrameAtHalfway)
{
    CVec3 p, up, side;
    // FrameAt takes a fraction of the length instead: 0.5 × 10 = 5.
    rail.FrameAt(0.5f, &p, &up, &side);
    ExpectNear(p, CVec3(5, 0, 0));
    ExpectNear(side, CVec3(0, -1, 0));
    ExpectNear(up, CVec3(0, 0, -1));
}

TEST_F(StraightRail, FromWorldAndBack)
{
    // The result is (offset along side, fraction of the length, offset along up). With side = -y
    // and up = -z, y = -2 gives 2 and z = 3 gives -3.
    CVec3 c = rail.FromWorld(CVec3(5, -2, 3));
    ExpectNear(c, CVec3(2, 0.5f, -3));
    ExpectNear(rail.ToWorld(c), CVec3(5, -2, 3));
}

TEST_F(StraightRail, ClosestPointBeforeTheStartAndAlong)
{
    CVec3 nearest;
    // The returned distance is signed: negative before the start, and more than the length past
    // the end.
    EXPECT_FLOAT_EQ(rail.ClosestPoint(CVec3(-3, 1, 0), &nearest), -3.0f);
    ExpectNear(nearest, CVec3(-3, 0, 0));
    EXPECT_FLOAT_EQ(rail.ClosestPoint(CVec3(5, 4, 0), &nearest), 5.0f);
    ExpectNear(nearest, CVec3(5, 0, 0));
    EXPECT_FLOAT_EQ(rail.ClosestPoint(CVec3(13, -1, 2), &nearest), 13.0f);
    ExpectNear(nearest, CVec3(13, 0, 0));
}

TEST(RailCurve, BentRailMeasuresAlongItsSegments)
{
    CPolyLine line = Line({CVec3(0, 0, 0), CVec3(4, 0, 0), CVec3(4, 3, 0)});
    RailCurve rail(&line);
    EXPECT_FLOAT_EQ(rail.m_Length, 7.0f);
    CVec3 nearest;
    // The nearest point lies 2 along the second segment, after the 4 of the first: 4 + 2 = 6.
    EXPECT_FLOAT_EQ(rail.ClosestPoint(CVec3(5, 2, 0), &nearest), 6.0f);
    ExpectNear(nearest, CVec3(4, 2, 0));
    // Two units past the end: 7 + 2 = 9.
    EXPECT_NEAR(rail.ClosestPoint(CVec3(4, 5, 0), &nearest), 9.0f, 1e-5f);
    ExpectNear(nearest, CVec3(4, 5, 0));
    ExpectNear(rail.ToWorld(rail.FromWorld(CVec3(3, 1.5f, 0.5f))), CVec3(3, 1.5f, 0.5f), 1e-4f);
}

TEST(RailCurve, RailAlongZKeepsAFrame)
{
    // The other rails' side matches direction × z, which vanishes for a rail along z, so a
    // substitute side is needed here.
    CPolyLine line = Line({CVec3(0, 0, 0), CVec3(0, 0, 10)});
    RailCurve rail(&line);
    CVec3 p, up, side;
    rail.FrameAt(0.5f, &p, &up, &side);
    ExpectNear(p, CVec3(0, 0, 5));
    ExpectNear(side, CVec3(-1, 0, 0));
    ExpectNear(up, CVec3(0, -1, 0));
    // Half of 10 gives z = 5; 2 along side (-x) and 3 along up (-y) give -2 and -3.
    ExpectNear(rail.ToWorld(CVec3(2, 0.5f, 3)), CVec3(-2, -3, 5));
    ExpectNear(rail.FromWorld(CVec3(-2, -3, 5)), CVec3(2, 0.5f, 3));
}

TEST(RailCurve, FrameFromDirectionAndPoints)
{
    CVec3 up, side;
    FrameFromDirection(CVec3(1, 1, 1), CVec3(1, 3, 1), &up, &side);
    ExpectNear(side, CVec3(1, 0, 0));
    ExpectNear(up, CVec3(0, 0, -1));
    // Coincident points have no direction, so both vectors must be zero, not NaN.
    FrameFromDirection(CVec3(1, 1, 1), CVec3(1, 1, 1), &up, &side);
    ExpectNear(side, CVec3(0, 0, 0));
    ExpectNear(up, CVec3(0, 0, 0));
    CVec3 first, second;
    // The first vector is the plane's normal: (3, 0, 0) × (0, 2, 0) = (0, 0, 6), scaled to unit
    // length.
    FrameFromPoints(CVec3(0, 0, 0), CVec3(0, 2, 0), CVec3(3, 0, 0), &first, &second);
    ExpectNear(first, CVec3(0, 0, 1));
    ExpectNear(second, CVec3(0, -1, 0));
    ExpectNear(ProjectPointOntoPlane(CVec3(3, 4, 5), CVec3(0, 0, 1), CVec3(0, 0, 1)), CVec3(3, 4, 1));
}

TEST(RailCurve, ShortPolylinesGiveFiniteAnswers)
{
    CPolyLine empty;
    CPolyLine one = Line({CVec3(2, 3, 4)});
    CPolyLine twice = Line({CVec3(2, 3, 4), CVec3(2, 3, 4)});
    // These lines have zero length, so a fraction of the length would be 0 / 0. The test asks for
    // finite results, not particular ones.
    for (const CPolyLine* line : {&empty, &one, &twice}) {
        RailCurve rail(line);
        CVec3 c = rail.FromWorld(CVec3(1, 1, 1));
        EXPECT_TRUE(Finite(c));
        EXPECT_TRUE(Finite(rail.ToWorld(c)));
    }
}

namespace {
class ParallelRails : public ::testing::Test
{
protected:
    CPolyLine a = Line({CVec3(0, 0, 0), CVec3(10, 0, 0)});
    CPolyLine b = Line({CVec3(0, 2, 0), CVec3(10, 2, 0)});
    // Must follow a and b, whose points it measures when built.
    RailPair pair{&a, &b};
};
} // namespace

TEST_F(ParallelRails, ToWorldAndFromWorld)
{
    // Here x is the fraction across from a to b, y the fraction along, and z the distance off the
    // ribbon: 0.5 × 10 = 5 along and 0.5 × 2 = 1 across.
    ExpectNear(pair.ToWorld(CVec3(0.5f, 0.5f, 0)), CVec3(5, 1, 0));
    ExpectNear(pair.FromWorld(CVec3(5, 1, 0)), CVec3(0.5f, 0.5f, 0));
    // The two start-to-end vectors, (10, 0, 0) each, added together.
    ExpectNear(pair.m_ChordSum, CVec3(20, 0, 0));
    // Off the ribbon: the normal side follows (ahead - a) × (b - a) = +z.
    ExpectNear(pair.ToWorld(CVec3(0.25f, 0.3f, 0.7f)), CVec3(3, 0.5f, 0.7f));
    ExpectNear(pair.FromWorld(CVec3(3, 0.5f, 0.7f)), CVec3(0.25f, 0.3f, 0.7f));
}

TEST_F(ParallelRails, FrameAtIsTheRibbonNormalAndAcross)
{
    CVec3 p, first, second;
    pair.FrameAt(0.5f, &p, &first, &second);
    ExpectNear(p, CVec3(5, 0, 0));
    ExpectNear(first, CVec3(0, 0, 1));
    ExpectNear(second, CVec3(0, -1, 0));
}

TEST(RailPair, CoincidentNearestPointsStayFinite)
{
    // The rails cross at (5, 0, 0): a point there has the same nearest point on both.
    CPolyLine a = Line({CVec3(0, 0, 0), CVec3(10, 0, 0)});
    CPolyLine b = Line({CVec3(5, -5, 0), CVec3(5, 5, 0)});
    RailPair pair(&a, &b);
    CVec3 c = pair.FromWorld(CVec3(5, 0, 0));
    EXPECT_TRUE(Finite(c));
    // The width here is zero, so the fraction across must fall back to 0 instead of 0 / 0.
    EXPECT_EQ(c.x, 0.0f);
    EXPECT_EQ(c.z, 0.0f);
    ExpectNear(pair.ToWorld(c), CVec3(5, 0, 0));
}

TEST(RailFilter, CarriesPointsToTheOtherRail)
{
    CPolyLine from = Line({CVec3(0, 0, 0), CVec3(10, 0, 0)});
    CPolyLine to = Line({CVec3(0, 5, 0), CVec3(10, 5, 0)});
    const CPolyLine* two[] = {&from, &to};
    std::unique_ptr<PureFilter> f(MakeRailFilter(two, 2));
    ASSERT_TRUE(dynamic_cast<RailFilter*>(f.get()));
    CVec3 out;
    // The source rail gives (2, 0.5, -3); the same coordinates on the rail at y = 5 give (5, 5 -
    // 2, 3).
    f->Filter(&out, CVec3(5, -2, 3));
    ExpectNear(out, CVec3(5, 3, 3));

    CPolyLine third = Line({CVec3(0, 0, 9), CVec3(1, 0, 9)});
    const CPolyLine* three[] = {&from, &to, &third};
    // Three lines still make a single-rail filter from the first two, so the result is the same.
    std::unique_ptr<PureFilter> g(MakeRailFilter(three, 3));
    ASSERT_TRUE(dynamic_cast<RailFilter*>(g.get()));
    g->Filter(&out, CVec3(5, -2, 3));
    ExpectNear(out, CVec3(5, 3, 3));

    // One line is too few, and a null array yields no filter whatever the count.
    EXPECT_EQ(MakeRailFilter(two, 1), nullptr);
    EXPECT_EQ(MakeRailFilter(nullptr, 4), nullptr);
}

TEST(RailsFilter, CarriesPointsBetweenPairs)
{
    CPolyLine a0 = Line({CVec3(0, 0, 0), CVec3(10, 0, 0)});
    CPolyLine b0 = Line({CVec3(0, 2, 0), CVec3(10, 2, 0)});
    // The destination pair is twice as wide and lifted by 1.
    CPolyLine a1 = Line({CVec3(0, 0, 1), CVec3(10, 0, 1)});
    CPolyLine b1 = Line({CVec3(0, 4, 1), CVec3(10, 4, 1)});
    // The source pair comes first, then the destination pair.
    const CPolyLine* four[] = {&a0, &b0, &a1, &b1};
    std::unique_ptr<PureFilter> f(MakeRailFilter(four, 4));
    ASSERT_TRUE(dynamic_cast<RailsFilter*>(f.get()));
    CVec3 out;
    // The source pair gives (0.25, 0.3, 0.7). Across the wider pair 0.25 × 4 = 1, while the height
    // is not scaled: 1 + 0.7 = 1.7.
    f->Filter(&out, CVec3(3, 0.5f, 0.7f));
    ExpectNear(out, CVec3(3, 1, 1.7f));
}
