/*
 * Tests ear-clipping triangulation of flat outlines, its use on faces stored in point records, and
 * the overlap tests of triangles and planes with boxes. Outlines are built with their point number
 * in the third component, which the triangulator passes through, so output corners can be traced
 * to their source. ExpectTiles judges a result by winding, containment and total area instead of a
 * fixed list of triangles, which leaves the choice of ears open. The face tests first get tangent
 * directions from FaceBasis and then pass them to TriangulateFace.
 */
#include "foundation/Triangulate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Allowed error for summed areas and for basis components.
constexpr float kTol = 1e-4f;

// Turns x, y pairs into outline points numbered by their place in the list.
std::vector<CVec3> Outline(const std::vector<std::pair<float, float>>& xy) {
  std::vector<CVec3> out;
  for (size_t i = 0; i < xy.size(); ++i) out.push_back(OutlinePoint(xy[i].first, xy[i].second, static_cast<int>(i)));
  return out;
}

// Half the cross product of two edges, positive for counter-clockwise order: (0,0), (1,0), (0,1)
// gives 0.5. z is left out because in outlines it holds a point number, not a height.
float TriangleArea(const CVec3& a, const CVec3& b, const CVec3& c) {
  return 0.5f * ((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y));
}

// Even-odd test against a closed polygon of 2D points.
bool InsidePolygon(const std::vector<std::pair<float, float>>& poly, float x, float y) {
  bool in = false;
  // j trails i by one and starts at the last point, which closes the polygon. With no points the
  // loop does not run and the answer is false.
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const auto& a = poly[i];
    const auto& b = poly[j];
    // An edge counts when its ends lie on different sides of y. Horizontal edges fail this test,
    // so the division below cannot be by zero, and a corner exactly at y is not counted twice when
    // the outline passes through it. For (0.5, 0.5) in the unit square only the edge at x = 1 lies
    // to the right, so in flips once and ends true.
    if ((a.second > y) != (b.second > y) &&
        x < (b.first - a.first) * (y - a.second) / (b.second - a.second) + a.first)
      in = !in;
  }
  return in;
}

// An outline with an optional hole. The even-odd test ignores winding, so either list may run in
// either direction.
struct Region {
  std::vector<std::pair<float, float>> outer;
  std::vector<std::pair<float, float>> hole;  // may be empty
  bool Contains(float x, float y) const {
    return InsidePolygon(outer, x, y) && (hole.empty() || !InsidePolygon(hole, x, y));
  }
};

// Every triangle is counter-clockwise, lies inside the region (its centroid
// and the points just inside each corner), and the areas add up.
void ExpectTiles(const std::vector<CVec3>& tris, const Region& region, float area) {
  // A failed ASSERT leaves just this helper; the calling test goes on.
  ASSERT_EQ(tris.size() % 3, 0u);
  float sum = 0;
  for (size_t i = 0; i < tris.size(); i += 3) {
    const CVec3 &a = tris[i], &b = tris[i + 1], &c = tris[i + 2];
    const float t = TriangleArea(a, b, c);
    // Strictly greater, so flat triangles of zero area fail as well as clockwise ones.
    EXPECT_GT(t, 0.0f) << "triangle " << i / 3 << " is not counter-clockwise";
    sum += t;
    const float cx = (a.x + b.x + c.x) / 3, cy = (a.y + b.y + c.y) / 3;
    EXPECT_TRUE(region.Contains(cx, cy)) << "triangle " << i / 3 << " centroid " << cx << "," << cy;
    for (const CVec3* p : {&a, &b, &c}) {
      // One hundredth of the way to the centroid moves the point off the outline, where the
      // even-odd answer would depend on which edge it touches.
      const float px = p->x + (cx - p->x) * 0.01f, py = p->y + (cy - p->y) * 0.01f;
      EXPECT_TRUE(region.Contains(px, py)) << "triangle " << i / 3 << " near corner " << p->x << "," << p->y;
    }
  }
  // A gap lowers the sum and an overlap raises it, which the point samples alone could miss.
  EXPECT_NEAR(sum, area, kTol);
}

// Counter-clockwise outlines have positive area: the 4 by 3 right triangle gives 12 / 2 = 6. The
// empty outline and points on one line both give 0.
TEST(PolygonArea, SignFollowsWinding) {
  struct Case {
    std::vector<std::pair<float, float>> pts;
    float area;
  } cases[] = {
      {{{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1},
      {{{0, 0}, {0, 1}, {1, 1}, {1, 0}}, -1},
      {{{0, 0}, {4, 0}, {0, 3}}, 6},
      {{}, 0},
      {{{1, 1}, {2, 2}, {3, 3}}, 0},
  };
  for (const auto& c : cases) EXPECT_NEAR(PolygonArea2D(Outline(c.pts)), c.area, 1e-6f);
}

TEST(PolygonArea, PointInTriangleIncludesTheBoundary) {
  // The long side is x + y = 4, so (2, 2) lies on it and counts as inside while (3, 3) does not.
  // The points at -0.01 are just past the other two sides.
  const CVec3 a(0, 0, 0), b(4, 0, 0), c(0, 4, 0);
  struct Case {
    CVec3 p;
    bool in;
  } cases[] = {
      {{1, 1, 0}, true}, {{2, 0, 0}, true}, {{2, 2, 0}, true}, {{0, 0, 0}, true},
      {{3, 3, 0}, false}, {{-0.01f, 1, 0}, false}, {{1, -0.01f, 0}, false},
  };
  for (const auto& k : cases) EXPECT_EQ(PointInTriangle2D(a, b, c, k.p), k.in) << k.p.x << "," << k.p.y;
}

TEST(Triangulation, ConvexOutlinesInEitherWinding) {
  const std::vector<std::pair<float, float>> ccw = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const std::vector<std::pair<float, float>> cw = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  // The input winding must not show in the output: ExpectTiles asks for counter-clockwise
  // triangles in both rounds.
  for (const auto& pts : {ccw, cw}) {
    std::vector<CVec3> tris;
    ASSERT_TRUE(TriangulatePolygon2D(Outline(pts), &tris));
    EXPECT_EQ(tris.size(), 6u);
    ExpectTiles(tris, {pts, {}}, 1.0f);
  }
  std::vector<CVec3> tris;
  ASSERT_TRUE(TriangulatePolygon2D(Outline({{0, 0}, {3, 0}, {0, 2}}), &tris));
  EXPECT_EQ(tris.size(), 3u);
}

TEST(Triangulation, ConcaveOutlines) {
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> pts;
    float area;
  } cases[] = {
      {"L shape", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}}, 5},
      {"arrow", {{0, 0}, {2, 1}, {4, 0}, {2, 4}}, 6},
      {"comb", {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}}, 11},
      {"star, clockwise",
       {{0, 3}, {1, 1}, {3, 1}, {1.5f, -0.5f}, {2, -3}, {0, -1.5f}, {-2, -3}, {-1.5f, -0.5f}, {-3, 1}, {-1, 1}},
       0},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CVec3> outline = Outline(c.pts);
    // An area of 0 in the table means it is taken from the outline. The star runs clockwise and
    // its signed area is negative, hence fabs.
    const float area = c.area != 0 ? c.area : std::fabs(PolygonArea2D(outline));
    std::vector<CVec3> tris;
    ASSERT_TRUE(TriangulatePolygon2D(outline, &tris));
    // A simple polygon of n points splits into n - 2 triangles, so the comb with 12 points gives
    // 10 triangles and 30 corners.
    EXPECT_EQ(tris.size(), 3 * (c.pts.size() - 2));
    ExpectTiles(tris, {c.pts, {}}, area);
  }
}

TEST(Triangulation, OutlineWithABridgedHole) {
  // Outer square 0..4 counter-clockwise, hole 1..3 clockwise, joined by a
  // bridge from the hole's rightmost point (index 4) to outer point 1: both
  // ends of the bridge are visited twice.
  const std::vector<std::pair<float, float>> xy = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {3, 1}, {1, 1}, {1, 3}, {3, 3}};
  const int order[] = {0, 1, 4, 5, 6, 7, 4, 1, 2, 3};
  std::vector<CVec3> outline;
  // The number stored is that of the source point, not the position in the outline, so both visits
  // to points 1 and 4 carry the same index.
  for (int i : order) outline.push_back(OutlinePoint(xy[i].first, xy[i].second, i));
  std::vector<CVec3> tris;
  ASSERT_TRUE(TriangulatePolygon2D(outline, &tris));
  // The outline has ten entries, counting the repeated ones, which gives eight triangles. Their
  // area is 16 for the square less 4 for the hole.
  EXPECT_EQ(tris.size(), 3u * 8);
  Region ring{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, {{1, 1}, {3, 1}, {3, 3}, {1, 3}}};
  ExpectTiles(tris, ring, 12.0f);
  // The third component still carries the source indices.
  std::set<int> used;
  for (const CVec3& p : tris) used.insert(OutlineIndex(p));
  EXPECT_EQ(used, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(Triangulation, DegenerateOutlinesGiveUp) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<std::pair<float, float>> pts;
  } cases[] = {
      {"two points", {{0, 0}, {1, 0}}},
      {"collinear", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {"all one point", {{1, 1}, {1, 1}, {1, 1}}},
      {"bow tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}},
      {"NaN", {{0, 0}, {nan, 1}, {1, 1}, {0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CVec3> tris;
    const bool ok = TriangulatePolygon2D(Outline(c.pts), &tris);
    // The bow tie and the NaN outline may succeed or fail; for them the test just limits the size
    // of the output.
    if (c.pts.size() < 3 || std::string(c.name) == "collinear" || std::string(c.name) == "all one point")
      EXPECT_FALSE(ok);
    // The sizes are unsigned, so subtracting 2 from a count below 2 would wrap to a huge limit.
    EXPECT_LE(tris.size(), 3 * (c.pts.size() < 2 ? 0 : c.pts.size() - 2));
  }
  std::vector<CVec3> tris;
  // The overload taking a pointer and a count has to refuse an empty outline without reading from
  // the null pointer.
  EXPECT_FALSE(TriangulatePolygon2D(nullptr, 0, &tris));
}

TEST(Triangulation, CanClipEarRejectsReflexCornersAndCoveredPoints) {
  // Arrow: corner 1 (2,1) is reflex; the ear 0-1-2 is clockwise.
  const std::vector<CVec3> arrow = Outline({{0, 0}, {2, 1}, {4, 0}, {2, 4}});
  // Order lists the points still in the outline. Ear 3-0-1 has area 3 and point 2 at (4,0) lies
  // outside it, so it can go. Ear 2-3-0 has area 8 and is convex too, but (2,1) lies inside, and
  // cutting it would cover ground outside the arrow.
  const int order[] = {0, 1, 2, 3};
  EXPECT_FALSE(CanClipEar(arrow.data(), 0, 1, 2, 4, order));
  // Ear 3-0-1 is convex and empty; ear 2-3-0 holds the reflex point 1.
  EXPECT_TRUE(CanClipEar(arrow.data(), 3, 0, 1, 4, order));
  EXPECT_FALSE(CanClipEar(arrow.data(), 2, 3, 0, 4, order));
}

// ---- face capping over a mesh's point records ------------------------------------------

struct FakePoint {  // 44 bytes, position first, as a mesh vertex record
  // SPointArray is given just the start, the record size and the count, so the position has to be
  // the first member.
  float pos[3];
  float normal[3];
  float rest[5];
};

TEST(FaceCapping, BasisOfASquare) {
  // Two zeroed records come before the square, so the face indices 2 to 5 differ from the
  // positions 0 to 3 within the face.
  std::vector<FakePoint> pts(6);
  const float xyz[4][3] = {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < 3; ++k) pts[i + 2].pos[k] = xyz[i][k];
  const SPointArray arr{pts.data(), sizeof(FakePoint), 6};
  const int idx[] = {2, 3, 4, 5};
  CVec3 n, t, b;
  ASSERT_TRUE(FaceBasis(arr, idx, 4, &n, &t, &b));
  // The expected t is (1, -2) / sqrt(5) and b is (-2, -1) / sqrt(5): unit length, at right angles,
  // and not lined up with the square's sides. Their cross product t x b points along -z, against
  // the normal.
  const float k = 1 / std::sqrt(5.0f);
  EXPECT_NEAR(n.x, 0, kTol);
  EXPECT_NEAR(n.y, 0, kTol);
  EXPECT_NEAR(n.z, 1, kTol);
  EXPECT_NEAR(t.x, k, kTol);
  EXPECT_NEAR(t.y, -2 * k, kTol);
  EXPECT_NEAR(b.x, -2 * k, kTol);
  EXPECT_NEAR(b.y, -k, kTol);

  // Index 6 is one past the last of six records. The face is refused and the normal passed in
  // keeps its old value.
  const int bad[] = {2, 3, 6};
  CVec3 keep(7, 7, 7);
  EXPECT_FALSE(FaceBasis(arr, bad, 3, &keep, &t, &b));
  EXPECT_EQ(keep, CVec3(7, 7, 7));
  EXPECT_FALSE(FaceBasis(arr, idx, 0, &n, &t, &b));
}

TEST(FaceCapping, TriangulatesByVertexIndex) {
  std::vector<FakePoint> pts(5);
  // An L in the plane y = 1 (indices 0..4 after a leading unused record).
  const float xz[5][2] = {{9, 9}, {0, 0}, {2, 0}, {2, 1}, {0, 2}};
  for (int i = 0; i < 5; ++i) {
    pts[i].pos[0] = xz[i][0];
    pts[i].pos[1] = 1;
    pts[i].pos[2] = xz[i][1];
  }
  const SPointArray arr{pts.data(), sizeof(FakePoint), 5};
  const int idx[] = {1, 2, 3, 4};
  CVec3 n, t, b;
  ASSERT_TRUE(FaceBasis(arr, idx, 4, &n, &t, &b));
  // Either direction of the normal is accepted here.
  EXPECT_NEAR(std::fabs(n.y), 1, kTol);
  std::vector<int> tris;
  ASSERT_TRUE(TriangulateFace(arr, idx, 4, t, b, &tris));
  ASSERT_EQ(tris.size(), 6u);
  float area = 0;
  for (size_t i = 0; i < tris.size(); i += 3) {
    const FakePoint &p = pts[tris[i]], &q = pts[tris[i + 1]], &r = pts[tris[i + 2]];
    // The face lies at constant y, so its area is measured in x and z. fabs is needed because the
    // winding seen in that projection is not fixed by the test.
    area += std::fabs(0.5f * ((q.pos[0] - p.pos[0]) * (r.pos[2] - p.pos[2]) - (r.pos[0] - p.pos[0]) * (q.pos[2] - p.pos[2])));
  }
  EXPECT_NEAR(area, 3.0f, kTol);  // 2 x 1 rectangle plus a triangle of area 1
  // The output holds record numbers taken from idx, not positions in the face, which would run
  // from 0 to 3.
  for (int i : tris) EXPECT_TRUE(i >= 1 && i <= 4);

  // Index 5 equals the record count, so the whole face is refused and no triangles are added.
  const int outside[] = {1, 2, 5};
  tris.clear();
  EXPECT_FALSE(TriangulateFace(arr, outside, 3, t, b, &tris));
  EXPECT_TRUE(tris.empty());
}

// ---- triangle against box ----------------------------------------------------------------

TEST(TriangleBox, OverlapTable) {
  // The box spans -1 to 1 on each axis and touching counts as overlap. Its corner (1, 1, 1) has
  // coordinate sum 3, so the plane x + y + z = 3.5 misses it and 2.5 cuts it. In the last case the
  // triangle lies in x + y = 2.2, while the box reaches 2 at most.
  const CVec3 centre(0, 0, 0), half(1, 1, 1);
  struct Case {
    const char* name;
    CVec3 a, b, c;
    bool overlap;
  } cases[] = {
      {"inside", {-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0, 0.5f, 0}, true},
      {"slicing through, corners outside", {-5, -5, 0}, {5, -5, 0}, {0, 5, 0}, true},
      {"far away", {5, 5, 5}, {6, 5, 5}, {5, 6, 5}, false},
      {"beside a face", {1.5f, -3, -3}, {1.5f, 3, -3}, {1.5f, 0, 3}, false},
      {"touching a face", {1, -3, -3}, {1, 3, -3}, {1, 0, 3}, true},
      {"plane past the corner", {3.5f, 0, 0}, {0, 3.5f, 0}, {0, 0, 3.5f}, false},
      {"plane cutting the corner", {2.5f, 0, 0}, {0, 2.5f, 0}, {0, 0, 2.5f}, true},
      {"edge passes the corner", {2.2f, 0, -5}, {0, 2.2f, -5}, {0, 2.2f, 5}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TriangleBoxOverlap(centre, half, c.a, c.b, c.c), c.overlap);
    // Moving everything together changes nothing.
    const CVec3 shift(10, -20, 5);
    EXPECT_EQ(TriangleBoxOverlap(centre + shift, half, c.a + shift, c.b + shift, c.c + shift), c.overlap);
  }
}

TEST(TriangleBox, PlaneBoxOverlap) {
  // The box is centred on the origin, so a plane meets it when its distance is no more than the
  // box's reach along the normal. That reach is 3 along z, met exactly by -3 and passed by -3.1,
  // and 2 along y, less than 2.5.
  const CVec3 half(1, 2, 3);
  EXPECT_TRUE(PlaneBoxOverlap(CVec3(0, 0, 1), 0, half));
  EXPECT_TRUE(PlaneBoxOverlap(CVec3(0, 0, 1), -3, half));  // touching the top
  EXPECT_FALSE(PlaneBoxOverlap(CVec3(0, 0, 1), -3.1f, half));
  EXPECT_FALSE(PlaneBoxOverlap(CVec3(0, -1, 0), 2.5f, half));
}

}  // namespace
