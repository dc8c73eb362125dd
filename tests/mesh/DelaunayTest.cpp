#include "mesh/Delaunay2D.h"
#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {
// A triangulation started from one large counter-clockwise triangle.
struct Enclosed : Delaunay2D
{
    Enclosed()
    {
        AddPoint(-1000, -1000);
        AddPoint(1000, -1000);
        AddPoint(0, 1000);
        AddTriangle(0, 1, 2);
    }
};

// Twice the signed area; positive when counter-clockwise.
double Orient(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c)
{
    return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

// In-circle test of points with integer coordinates, exact in 128-bit
// integers: positive when d lies strictly inside the circumcircle of the
// counter-clockwise a, b, c, zero on it.
__int128 InCircleExact(const DelaunayPoint& a, const DelaunayPoint& b, const DelaunayPoint& c, const DelaunayPoint& d)
{
    auto whole = [](float v) {
        EXPECT_EQ(v, std::floor(v));
        return int64_t(v);
    };
    const int64_t ax = whole(a.x) - whole(d.x), ay = whole(a.y) - whole(d.y);
    const int64_t bx = whole(b.x) - whole(d.x), by = whole(b.y) - whole(d.y);
    const int64_t cx = whole(c.x) - whole(d.x), cy = whole(c.y) - whole(d.y);
    const __int128 la = ax * ax + ay * ay, lb = bx * bx + by * by, lc = cx * cx + cy * cy;
    return la * (bx * cy - cx * by) - lb * (ax * cy - cx * ay) + lc * (ax * by - bx * ay);
}

double TotalArea(const Delaunay2D& d)
{
    double sum = 0;
    for (int32_t i = 0; i < d.m_TriangleCount; ++i) {
        const DelaunayTriangle& t = d.m_Triangles[i];
        sum += Orient(d.m_Points[t.a], d.m_Points[t.b], d.m_Points[t.c]) / 2;
    }
    return sum;
}
} // namespace

TEST(Delaunay2D, NothingIsInsertedWithoutTriangles)
{
    Delaunay2D d;
    EXPECT_EQ(d.m_PointCapacity, 32);
    EXPECT_EQ(d.m_TriangleCapacity, 32);
    d.InsertPoint(1, 2);
    EXPECT_EQ(d.m_PointCount, 0);
    EXPECT_EQ(d.m_TriangleCount, 0);
}

TEST(Delaunay2D, PointsOfAGridLeaveEveryCircumcircleEmpty)
{
    // Whole-number points, many of them on one circle together, checked by an
    // exact in-circle test: no point may lie strictly inside the circle of a
    // triangle between inner points.
    Enclosed d;
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> pos(-6, 6);
    for (int i = 0; i < 400; ++i)
        d.InsertPoint(float(pos(rng)), float(pos(rng)));
    // Repeats are not added: at most the 169 grid points.
    EXPECT_GT(d.m_PointCount, 3 + 150);
    EXPECT_LE(d.m_PointCount, 3 + 169);
    // Euler: a triangulated point set inside its hull triangle has 2n - 5 triangles.
    EXPECT_EQ(d.m_TriangleCount, 2 * d.m_PointCount - 5);
    EXPECT_NEAR(TotalArea(d), 2000.0 * 2000.0 / 2, 1.0);
    int inner = 0;
    for (int32_t i = 0; i < d.m_TriangleCount; ++i) {
        const DelaunayTriangle& t = d.m_Triangles[i];
        const DelaunayPoint &a = d.m_Points[t.a], &b = d.m_Points[t.b], &c = d.m_Points[t.c];
        ASSERT_GT(Orient(a, b, c), 0) << i;
        if (t.a < 3 || t.b < 3 || t.c < 3)
            continue;
        ++inner;
        for (int32_t p = 3; p < d.m_PointCount; ++p)
            ASSERT_LE(InCircleExact(a, b, c, d.m_Points[p]), 0) << "triangle " << i << " point " << p;
    }
    EXPECT_GT(inner, 200);
}

TEST(Delaunay2D, TheDiagonalOfAQuadFollowsTheEmptyCircle)
{
    // A(0, 0), B(4, 0), C(2, 1): their circle has centre (2, -1.5) and radius
    // 2.5. D below the middle of AB lies inside it at (2, -0.5), so the
    // triangulation flips to the diagonal CD; at (2, -5) it lies outside and
    // AB stays.
    struct Case
    {
        float dy;
        bool diagonalCD;
    } cases[] = {{-0.5f, true}, {-3.9f, true}, {-4.1f, false}, {-5.0f, false}};
    for (const Case& c : cases) {
        Enclosed d;
        d.InsertPoint(0, 0);
        d.InsertPoint(4, 0);
        d.InsertPoint(2, 1);
        d.InsertPoint(2, c.dy);
        ASSERT_EQ(d.m_PointCount, 7) << c.dy;
        bool ab = false, cd = false;
        for (int32_t i = 0; i < d.m_TriangleCount; ++i) {
            const DelaunayTriangle& t = d.m_Triangles[i];
            auto has = [&](int32_t v) { return t.a == v || t.b == v || t.c == v; };
            ab = ab || (has(3) && has(4));
            cd = cd || (has(5) && has(6));
        }
        EXPECT_EQ(cd, c.diagonalCD) << c.dy;
        EXPECT_EQ(ab, !c.diagonalCD) << c.dy;
    }
}

TEST(Delaunay2D, ManyPointsFarInsideTheEnclosingTriangleStayConsistent)
{
    // Rounding of the single-precision lifted planes once tore cavities here
    // after a few hundred points, leaving overlapping triangles.
    Enclosed d;
    std::mt19937 rng(19);
    std::uniform_real_distribution<double> pos(-10, 10);
    for (int i = 0; i < 4000; ++i) {
        float x = float(pos(rng)), y = float(pos(rng));
        d.InsertPoint(x, y);
        ASSERT_EQ(d.m_TriangleCount, 2 * d.m_PointCount - 5) << "after point " << i;
    }
    EXPECT_NEAR(TotalArea(d), 2000.0 * 2000.0 / 2, 1.0);
}

TEST(Delaunay2D, PointInsideOneTriangleMakesThree)
{
    Delaunay2D d;
    d.AddPoint(0, 0);
    d.AddPoint(4, 0);
    d.AddPoint(0, 4);
    d.AddTriangle(0, 1, 2);
    d.InsertPoint(1, 1);
    ASSERT_EQ(d.m_PointCount, 4);
    ASSERT_EQ(d.m_TriangleCount, 3);
    for (int32_t i = 0; i < 3; ++i) {
        const DelaunayTriangle& t = d.m_Triangles[i];
        EXPECT_EQ(t.c, 3);
        EXPECT_GT(Orient(d.m_Points[t.a], d.m_Points[t.b], d.m_Points[t.c]), 0);
        // The plane's normal of a counter-clockwise triangle points down.
        EXPECT_LT(t.normal[2], 0);
    }
    EXPECT_DOUBLE_EQ(TotalArea(d), 8.0);
}

TEST(Delaunay2D, PointOnTheCircumcircleRemovesNothing)
{
    Delaunay2D d;
    d.AddPoint(0, 0);
    d.AddPoint(2, 0);
    d.AddPoint(0, 2);
    d.AddTriangle(0, 1, 2);
    // The circle through the corners has centre (1, 1) and passes (2, 2).
    d.InsertPoint(2, 2);
    EXPECT_EQ(d.m_PointCount, 3);
    EXPECT_EQ(d.m_TriangleCount, 1);
}

TEST(Delaunay2D, PointOnAnOuterEdgeDropsTheFlatTriangle)
{
    Delaunay2D d;
    d.AddPoint(0, 0);
    d.AddPoint(4, 0);
    d.AddPoint(0, 4);
    d.AddTriangle(0, 1, 2);
    d.InsertPoint(2, 0);
    EXPECT_EQ(d.m_PointCount, 4);
    EXPECT_EQ(d.m_TriangleCount, 2);
    EXPECT_DOUBLE_EQ(TotalArea(d), 8.0);
    // A flat triangle is never counted.
    d.AddTriangle(0, 3, 1);
    EXPECT_EQ(d.m_TriangleCount, 2);
}

TEST(Delaunay2D, StoresGrowByThirtyTwo)
{
    Enclosed d;
    EXPECT_EQ(d.m_PointCapacity, 32);
    for (int i = 0; i < 30; ++i)
        d.InsertPoint(float(i % 6) + 0.1f * float(i), float(i / 6) + 0.05f * float(i % 5));
    EXPECT_EQ(d.m_PointCount, 33);
    EXPECT_EQ(d.m_PointCapacity, 64);
    EXPECT_EQ(d.m_TriangleCapacity % 32, 0);
    EXPECT_GE(d.m_TriangleCapacity, d.m_TriangleCount);
    // Points appended directly grow the store too.
    Delaunay2D e;
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(e.AddPoint(float(i), 0), i);
    EXPECT_EQ(e.m_PointCapacity, 128);
    EXPECT_EQ(e.m_Points[99].z, 99.0f * 99.0f);
}

TEST(Delaunay2D, CavityLargerThanTheOldBoundaryList)
{
    // A polygon of 1500 corners on the unit circle, fanned from corner 0:
    // every triangle's circumcircle is the unit circle, so the centre
    // removes them all and the cavity's boundary is the whole polygon.
    const int n = 1500;
    Delaunay2D d;
    for (int i = 0; i < n; ++i) {
        double a = 2 * 3.141592653589793 * i / n;
        d.AddPoint(float(std::cos(a)), float(std::sin(a)));
    }
    for (int i = 1; i + 1 < n; ++i)
        d.AddTriangle(0, i, i + 1);
    ASSERT_EQ(d.m_TriangleCount, n - 2);
    double area = TotalArea(d);
    d.InsertPoint(0, 0);
    ASSERT_EQ(d.m_PointCount, n + 1);
    ASSERT_EQ(d.m_TriangleCount, n);
    for (int32_t i = 0; i < d.m_TriangleCount; ++i) {
        const DelaunayTriangle& t = d.m_Triangles[i];
        EXPECT_EQ(t.c, n);
        EXPECT_GT(Orient(d.m_Points[t.a], d.m_Points[t.b], d.m_Points[t.c]), 0);
    }
    EXPECT_NEAR(TotalArea(d), area, 1e-6);
}

TEST(Delaunay2D, RepeatedAndNaNPointsAreNotAdded)
{
    Enclosed d;
    d.InsertPoint(1, 1);
    d.InsertPoint(3, -2);
    d.InsertPoint(-4, 2);
    int32_t triangles = d.m_TriangleCount;
    double area = TotalArea(d);
    for (float x : {1.0f, 3.0f, -4.0f})
        d.InsertPoint(x, x == 1 ? 1.0f : (x == 3 ? -2.0f : 2.0f));
    d.InsertPoint(std::nanf(""), 0);
    d.InsertPoint(0, std::nanf(""));
    EXPECT_EQ(d.m_PointCount, 6);
    EXPECT_EQ(d.m_TriangleCount, triangles);
    EXPECT_DOUBLE_EQ(TotalArea(d), area);
    // Out-of-range corners are refused.
    d.AddTriangle(0, 1, 5000);
    d.AddTriangle(-1, 1, 2);
    EXPECT_EQ(d.m_TriangleCount, triangles);
}

namespace {
DelaunayPoint Lifted(double x, double y)
{
    return {float(x), float(y), float(x * x + y * y)};
}
} // namespace

TEST(Delaunay2D, ExactSignsAgreeWithWholeNumberArithmetic)
{
    // Whole numbers scaled by 2^-20 are exact in single precision, so the
    // 128-bit determinant of the whole numbers has the sign the predicate
    // must give. Corners on one circle of radius 5·2^k, and the fourth point
    // on it or one step off, make the fast filter undecided.
    std::mt19937 rng(7);
    const DelaunayPoint onCircle[] = {Lifted(3, 4), Lifted(-4, 3), Lifted(5, 0), Lifted(0, -5), Lifted(-3, -4),
                                      Lifted(4, -3)};
    int zeros = 0, checked = 0;
    for (int scale : {1, 1000, 100000}) {
        for (int i = 0; i < 400; ++i) {
            std::uniform_int_distribution<int> pick(0, 5), step(-1, 1);
            DelaunayPoint q[4];
            for (int k = 0; k < 4; ++k) {
                const DelaunayPoint& o = onCircle[pick(rng)];
                q[k] = Lifted(o.x * scale + (k == 3 ? step(rng) : 0), o.y * scale + (k == 3 ? step(rng) : 0));
            }
            const double f = 1.0 / (1 << 20);
            DelaunayPoint s[4];
            for (int k = 0; k < 4; ++k)
                s[k] = Lifted(q[k].x * f, q[k].y * f);
            const double o = Orient(q[0], q[1], q[2]);
            const int orient = OrientSign(s[0], s[1], s[2]);
            ASSERT_EQ(orient, (o > 0) - (o < 0)) << i;
            if (orient <= 0)
                continue;
            const __int128 exact = InCircleExact(q[0], q[1], q[2], q[3]);
            ASSERT_EQ(InCircleSign(s[0], s[1], s[2], s[3]), (exact > 0) - (exact < 0)) << scale << " " << i;
            zeros += exact == 0;
            ++checked;
        }
    }
    EXPECT_GT(zeros, 20);
    EXPECT_GT(checked - zeros, 50);
}

TEST(Delaunay2D, RandomPointsLeaveEveryCircumcircleEmpty)
{
    // Single-precision points far apart and a cluster of near ones, whose
    // triangles are too small for their lifted planes to be told from flat,
    // checked against every triangle by the exact predicate.
    Enclosed d;
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> pos(-10, 10), tiny(-1e-3, 1e-3);
    for (int i = 0; i < 2500; ++i) {
        double x = pos(rng), y = pos(rng);
        if (i % 5 == 0)
            x = tiny(rng), y = tiny(rng);
        d.InsertPoint(float(x), float(y));
    }
    EXPECT_EQ(d.m_PointCount, 3 + 2500);
    EXPECT_EQ(d.m_TriangleCount, 2 * d.m_PointCount - 5);
    EXPECT_NEAR(TotalArea(d), 2000.0 * 2000.0 / 2, 1.0);
    for (int32_t i = 0; i < d.m_TriangleCount; ++i) {
        const DelaunayTriangle& t = d.m_Triangles[i];
        const DelaunayPoint &a = d.m_Points[t.a], &b = d.m_Points[t.b], &c = d.m_Points[t.c];
        ASSERT_EQ(OrientSign(a, b, c), 1) << i;
        for (int32_t p = 0; p < d.m_PointCount; ++p)
            ASSERT_LE(InCircleSign(a, b, c, d.m_Points[p]), 0) << "triangle " << i << " point " << p;
    }
}

TEST(Delaunay2D, TheWalkGivesTheTrianglesAndTheOrderOfTheScan)
{
    // The same insertions located by walking and by scanning every triangle:
    // random points, whole-number points on shared circles and repeated,
    // points outside the enclosing triangle (after which the scan takes
    // over), and points on its edges.
    struct Case
    {
        const char* name;
        int kind;
    } cases[] = {{"random", 0}, {"grid", 1}, {"outside", 2}, {"onEdges", 3}};
    for (const Case& c : cases) {
        Enclosed walk, scan;
        scan.EnableWalk(false);
        std::mt19937 rng(31);
        std::uniform_real_distribution<double> pos(-10, 10);
        std::uniform_int_distribution<int> whole(-8, 8);
        for (int i = 0; i < 3000; ++i) {
            float x, y;
            if (c.kind == 1)
                x = float(whole(rng)), y = float(whole(rng));
            else if (c.kind == 2 && i >= 2500 && i % 50 == 0)
                x = float(pos(rng) * 300), y = float(pos(rng) * 300);
            else if (c.kind == 3 && i % 40 == 0)
                x = float(pos(rng) * 50), y = -1000;
            else
                x = float(pos(rng)), y = float(pos(rng));
            walk.InsertPoint(x, y);
            scan.InsertPoint(x, y);
            ASSERT_EQ(walk.m_TriangleCount, scan.m_TriangleCount) << c.name << " point " << i;
        }
        ASSERT_EQ(walk.m_PointCount, scan.m_PointCount) << c.name;
        // Most insertions were the walk's, or the comparison says little.
        EXPECT_GT(walk.Walked(), 2000) << c.name << " walked " << walk.Walked();
        EXPECT_EQ(scan.Walked(), 0) << c.name;
        for (int32_t i = 0; i < walk.m_TriangleCount; ++i) {
            const DelaunayTriangle &a = walk.m_Triangles[i], &b = scan.m_Triangles[i];
            ASSERT_TRUE(a.a == b.a && a.b == b.b && a.c == b.c) << c.name << " triangle " << i;
        }
    }
}
