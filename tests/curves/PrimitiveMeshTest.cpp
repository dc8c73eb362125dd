// Primitive mesh generation: exact array sizes, positions, and closed
// outward-facing surfaces for every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <utility>

#include "CurveTestUtil.h"
#include "curves/PrimitiveMesh.h"
#include "foundation/VecMath.h"
#include "mesh/QuadMesh.h"

namespace {

SPrimitiveFrame Frame(int res, float s13 = 1, float s14 = 1, float s15 = 1, float bevel = 0.1f, bool quadCap = false) {
  SPrimitiveFrame f;
  f.resolution = res;
  f.size[0] = s13;
  f.size[1] = s14;
  f.size[2] = s15;
  f.bevel = bevel;
  f.quadCap = quadCap;
  return f;
}

// Every index in range, every UV point tied to a point, every point used,
// and every edge shared by exactly two faces in opposite directions: a
// closed, consistently wound surface.
void ExpectClosedAndConsistent(const QuadMesh& m) {
  const int np = m.m_Points.GetSize(), nuv = m.m_UVPoints.count;
  for (int i = 0; i < nuv; ++i) {
    ASSERT_GE(m.m_UVPoints[i].vertex, 0) << i;
    ASSERT_LT(m.m_UVPoints[i].vertex, np) << i;
  }
  std::vector<int> used(static_cast<size_t>(np), 0);
  std::map<std::pair<int, int>, int> directed;
  for (int f = 0; f < m.m_Faces.GetSize(); ++f) {
    const QFace& q = m.m_Faces[f];
    const int n = q.IsTriangle() ? 3 : 4;
    for (int k = 0; k < n; ++k) {
      ASSERT_GE(q.v[k], 0);
      ASSERT_LT(q.v[k], np);
      ASSERT_GE(q.uv[k], 0);
      ASSERT_LT(q.uv[k], nuv);
      // A face corner's UV point belongs to the corner's vertex.
      EXPECT_EQ(m.m_UVPoints[q.uv[k]].vertex, q.v[k]) << "face " << f;
      ++used[static_cast<size_t>(q.v[k])];
      ++directed[{q.v[k], q.v[(k + 1) % n]}];
    }
  }
  for (int i = 0; i < np; ++i) EXPECT_GT(used[static_cast<size_t>(i)], 0) << "point " << i;
  for (const auto& [edge, count] : directed) {
    EXPECT_EQ(count, 1) << edge.first << "-" << edge.second;
    EXPECT_EQ(directed.count({edge.second, edge.first}), 1u) << edge.first << "-" << edge.second;
  }
}

// Faces of a convex shape about its centre face away from it.
void ExpectOutward(const QuadMesh& m, const CVec3& centre) {
  int tested = 0;
  for (int f = 0; f < m.m_Faces.GetSize(); ++f) {
    const QFace& q = m.m_Faces[f];
    const CVec3 &a = m.m_Points[q.v[0]].pos, &b = m.m_Points[q.v[1]].pos, &c = m.m_Points[q.v[2]].pos,
                &d = m.m_Points[q.v[3]].pos;
    const CVec3 normal = q.IsTriangle() ? Cross(b - a, c - a) : Cross(c - a, d - b);
    if (normal.Length() < 1e-7f) continue;  // a zero-width bevel cell
    const CVec3 mid = (a + b + c + d) * 0.25f;
    EXPECT_GT(Dot(normal, mid - centre), 0.0f) << "face " << f;
    ++tested;
  }
  EXPECT_GT(tested, m.m_Faces.GetSize() / 2);
}

struct SizeCase {
  const char* name;
  int kind;
  SPrimitiveFrame frame;
  int points, uvs, faces;
};

class PrimitiveSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PrimitiveSizes, ArraysAreSizedExactlyAndTheSurfaceIsClosed) {
  const SizeCase& c = GetParam();
  QuadMesh mesh;
  ASSERT_TRUE(GeneratePrimitiveMesh(c.kind, c.frame, mesh));
  EXPECT_EQ(mesh.m_Points.GetSize(), c.points);
  EXPECT_EQ(mesh.m_UVPoints.count, c.uvs);
  EXPECT_EQ(mesh.m_Faces.GetSize(), c.faces);
  ExpectClosedAndConsistent(mesh);
  ExpectOutward(mesh, c.frame.centre);
}

SPrimitiveFrame Turned(SPrimitiveFrame f) {
  // A = z, C = x, B = C x A = -y, moved away from the origin.
  f.axisA = CVec3(0, 0, 1);
  f.axisC = CVec3(1, 0, 0);
  f.axisB = CVec3(0, -1, 0);
  f.centre = CVec3(3, -2, 5);
  return f;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrimitiveSizes,
    ::testing::Values(
        // Below 16 one segment per axis: 8 points, 24 UVs, 6 faces.
        SizeCase{"CubeRes15", kPrimitiveCube, Frame(15), 8, 24, 6},
        // 16 to 32: 3 segments: 8 + 24 edge points + 6 x 4 inner points.
        SizeCase{"CubeRes32", kPrimitiveCube, Frame(32), 56, 96, 54},
        // Unit cube above 32: res - 32 = 8 segments: 8 + 12 x 7 + 6 x 49.
        SizeCase{"CubeRes40", kPrimitiveCube, Frame(40), 386, 486, 384},
        // Size (2, 1, 1): k = 8 sqrt(6 / 10) = 6.197, so 12, 6, 6 segments.
        SizeCase{"LongCubeRes40", kPrimitiveCube, Frame(40, 2, 1, 1), 8 + 4 * 11 + 4 * 5 + 4 * 5 + 2 * (55 + 25 + 55),
                 2 * (13 * 7 + 7 * 7 + 13 * 7), 2 * (72 + 36 + 72)},
        SizeCase{"TurnedCube", kPrimitiveCube, Turned(Frame(32, 1, 2, 3)), 56, 96, 54},
        // Grid-capped cylinder at 32: 8 x 8 cap grid (G = 81), U = 32 rim
        // points, Y = 4 wall rings.
        SizeCase{"GridCylinderRes32", kPrimitiveCylinder, Frame(32, 1, 1, 1, 0.1f, true), 2 * (81 + 32) + 32 * 4,
                 2 * 81 + 4 * 32 + 32 * 4, 32 * 5 + 2 * (32 + 64)},
        // n = 3 gives S = 1, V = 1: U = 4.
        SizeCase{"GridCylinderRes4", kPrimitiveCylinder, Frame(4, 1, 1, 1, 0.1f, true), 2 * (4 + 4) + 4 * 4,
                 2 * 4 + 16 + 16, 4 * 5 + 2 * (4 + 1)},
        // n = 5 gives S = 1, V = 2: U = 6.
        SizeCase{"GridCylinderRes6", kPrimitiveCylinder, Turned(Frame(6, 1, 1, 1, 0.1f, true)), 2 * (6 + 6) + 6 * 4,
                 2 * 6 + 24 + 24, 6 * 5 + 2 * (6 + 2)},
        // Revolved cylinder at 32: an 8-point profile and 31 columns.
        SizeCase{"RevolvedCylinderRes32", kPrimitiveCylinder, Frame(32), 31 * 6 + 2, 32 * 6 + 2, 31 * 7},
        // Quad sphere at 32: 8 x 8 cells per cube face.
        SizeCase{"QuadSphereRes32", kPrimitiveSphere, Frame(32, 1, 1, 1, 0, true), 386, 386, 384},
        SizeCase{"QuadSphereRes4", kPrimitiveSphere, Frame(4, 1, 1, 1, 0, true), 8, 8, 6},
        // Revolved sphere at 32: a 16-point profile and 31 columns.
        SizeCase{"RevolvedSphereRes32", kPrimitiveSphere, Turned(Frame(32, 2, 0.5f)), 31 * 14 + 2, 32 * 14 + 2, 31 * 15},
        // Below 8 the profile keeps 3 points: one ring.
        SizeCase{"RevolvedSphereRes6", kPrimitiveSphere, Frame(6), 5 * 1 + 2, 6 * 1 + 2, 5 * 2}),
    [](const ::testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(PrimitiveBox, CornersAndBevelWideBorderCells) {
  QuadMesh mesh;
  BuildBoxMesh(Frame(32, 1, 1, 1, 0.1f), mesh);
  // Corner i = P + bit 0 B + bit 1 A + bit 2 C, P = (-0.5, -0.5, -0.5).
  EXPECT_VEC3_NEAR(mesh.m_Points[0].pos, CVec3(-0.5f, -0.5f, -0.5f), 1e-6f);
  EXPECT_VEC3_NEAR(mesh.m_Points[1].pos, CVec3(-0.5f, 0.5f, -0.5f), 1e-6f);
  EXPECT_VEC3_NEAR(mesh.m_Points[2].pos, CVec3(0.5f, -0.5f, -0.5f), 1e-6f);
  EXPECT_VEC3_NEAR(mesh.m_Points[7].pos, CVec3(0.5f, 0.5f, 0.5f), 1e-6f);
  // The first edge run (0, 1) along B holds its inner points one bevel in from each end.
  EXPECT_VEC3_NEAR(mesh.m_Points[8].pos, CVec3(-0.5f, -0.4f, -0.5f), 1e-6f);
  EXPECT_VEC3_NEAR(mesh.m_Points[9].pos, CVec3(-0.5f, 0.4f, -0.5f), 1e-6f);
  // Face 0 (corners 0, 1, 3, 2): its first UV point is corner 0 at (v, 1 - u) = (0, 1).
  EXPECT_EQ(mesh.m_UVPoints[0].vertex, 0);
  EXPECT_FLOAT_EQ(mesh.m_UVPoints[0].u, 0);
  EXPECT_FLOAT_EQ(mesh.m_UVPoints[0].v, 1);
  EXPECT_FLOAT_EQ(mesh.m_UVPoints[1].v, 0.9f);  // u = t(1) = 0.1
  // Face 0's first inner point lies one bevel in along both edges.
  EXPECT_VEC3_NEAR(mesh.m_Points[32].pos, CVec3(-0.4f, -0.4f, -0.5f), 1e-6f);
}

TEST(PrimitiveBox, AZeroBevelGivesCoincidentGridLinesNotFewerCells) {
  QuadMesh mesh;
  BuildBoxMesh(Frame(32, 1, 1, 1, 0), mesh);
  EXPECT_EQ(mesh.m_Faces.GetSize(), 54);
  EXPECT_EQ(mesh.m_Points[8].pos, mesh.m_Points[0].pos);
  EXPECT_EQ(mesh.m_Points[9].pos, mesh.m_Points[1].pos);
}

TEST(PrimitiveBox, SegmentCounts) {
  int a, b, c;
  BoxSegmentCounts(Frame(10), &a, &b, &c);
  EXPECT_EQ(a + b + c, 3);
  BoxSegmentCounts(Frame(16), &a, &b, &c);
  EXPECT_EQ(a * b * c, 27);
  BoxSegmentCounts(Frame(50, 2, 1, 1), &a, &b, &c);  // k = 18 sqrt(0.6) = 13.94
  EXPECT_EQ(a, 27);
  EXPECT_EQ(b, 13);
  EXPECT_EQ(c, 13);
  BoxSegmentCounts(Frame(33, 0.1f, 0.1f, 0.1f), &a, &b, &c);  // small boxes keep three
  EXPECT_EQ(a, 3);
  BoxSegmentCounts(Frame(64, 0, 0, 0), &a, &b, &c);  // no area
  EXPECT_EQ(a, 3);
}

TEST(PrimitiveCylinder, CountsAboveSixtyFourColumns) {
  int n, r, w;
  CylinderCounts(Frame(32), &n, &r, &w);
  EXPECT_EQ(n, 31);
  EXPECT_EQ(r, 1);
  EXPECT_EQ(w, 1);
  // n = 99, t = 35: the profile already carries enough rows (45).
  CylinderCounts(Frame(100, 1, 1, 1, 0.1f), &n, &r, &w);
  EXPECT_EQ(n, 99);
  EXPECT_EQ(r, 18);
  EXPECT_EQ(w, 17);
  // A flat cylinder: p = 2 + 0.05, trunc(99 p / 2 pi) = 32 < 35 rescales with
  // f = sqrt(64 x 35 / (2 pi p)) = 13.187: t = 27, n = 82, r = trunc(27 / 1.05).
  CylinderCounts(Frame(100, 1, 0.05f, 1, 0), &n, &r, &w);
  EXPECT_EQ(n, 82);
  EXPECT_EQ(r, 25);
  EXPECT_EQ(w, 2);
}

TEST(PrimitiveCylinder, RevolvedProfileRingsAndHeights) {
  QuadMesh mesh;
  BuildCylinderMesh(Frame(32, 2, 1, 1, 0.25f), mesh);
  // Poles on the axis at +H and -H.
  EXPECT_VEC3_NEAR(mesh.m_Points[0].pos, CVec3(0, 1, 0), 1e-6f);
  EXPECT_VEC3_NEAR(mesh.m_Points[1].pos, CVec3(0, -1, 0), 1e-6f);
  // Column 0 lies along C: profile points (R - b, H), (R, H), (R, H - b), ...
  EXPECT_VEC3_NEAR(mesh.m_Points[2].pos, CVec3(0, 1, 1.75f), 1e-6f);
  EXPECT_VEC3_NEAR(mesh.m_Points[3].pos, CVec3(0, 1, 2), 1e-6f);
  EXPECT_VEC3_NEAR(mesh.m_Points[4].pos, CVec3(0, 0.75f, 2), 1e-6f);
  EXPECT_VEC3_NEAR(mesh.m_Points[5].pos, CVec3(0, -0.75f, 2), 1e-6f);
  // Column j turns by 2 pi j / 31 towards -A.
  const double phi = 2 * 3.14159265358979 / 31;
  EXPECT_VEC3_NEAR(mesh.m_Points[2 + 6 + 1].pos, CVec3(float(-2 * std::sin(phi)), 1, float(2 * std::cos(phi))), 1e-5f);
  // The last column's faces close on column 0 with the seam UVs at u = 1.
  const QFace& closing = mesh.m_Faces[30 * 7 + 1];
  EXPECT_EQ(closing.v[1], 2);
  EXPECT_FLOAT_EQ(mesh.m_UVPoints[closing.uv[1]].u, 1.0f);
  EXPECT_FLOAT_EQ(mesh.m_UVPoints[closing.uv[0]].u, 30.0f / 31);
}

TEST(PrimitiveCylinder, GridCappedWallRingsAndRim) {
  QuadMesh mesh;
  BuildCylinderMesh(Frame(32, 1, 1, 1, 0.1f, true), mesh);
  const int G = 81, U = 32;
  // Rim point 0 at 5 pi / 4: sin = cos = -sqrt(1/2), at the inner radius.
  const float h = std::sqrt(0.5f);
  EXPECT_VEC3_NEAR(mesh.m_Points[2 * G].pos, CVec3(-0.9f * h, 1, -0.9f * h), 1e-5f);
  EXPECT_VEC3_NEAR(mesh.m_Points[2 * G + U].pos, CVec3(-0.9f * h, -1, -0.9f * h), 1e-5f);
  // Wall column 0: +H, H - b, b - H, -H at the full radius.
  const int wall = 2 * G + 2 * U;
  const float heights[4] = {1, 0.9f, -0.9f, -1};
  for (int i = 0; i < 4; ++i) EXPECT_VEC3_NEAR(mesh.m_Points[wall + i].pos, CVec3(-h, heights[i], -h), 1e-5f);
  // The cap centre sits on the axis at +H.
  EXPECT_VEC3_NEAR(mesh.m_Points[4 * 9 + 4].pos, CVec3(0, 1, 0), 1e-6f);
  // Grid corner (0, 0) is pulled a third of the way to rim point 0.
  const float x = 2.0f * -4 / 10, q = std::sqrt(2 * x * x) / 2.2f, f = 1.1f * (1 - q * q);
  const CVec3 corner(0.9f * f * x, 1, 0.9f * f * x);
  EXPECT_VEC3_NEAR(mesh.m_Points[0].pos, corner * 0.67f + CVec3(-0.9f * h, 1, -0.9f * h) * 0.33f, 1e-5f);
}

TEST(PrimitiveSphere, PointsLieOnTheSquashedSphere) {
  for (bool quad : {false, true}) {
    QuadMesh mesh;
    SPrimitiveFrame f = Frame(32, 2, 0.5f, 1, 0, quad);
    f.centre = CVec3(1, 2, 3);
    BuildSphereMesh(f, mesh);
    float top = -1e9f, wide = -1e9f;
    for (int i = 0; i < mesh.m_Points.GetSize(); ++i) {
      const CVec3 p = mesh.m_Points[i].pos - f.centre;
      // (x / R)^2 + (y / QR)^2 + (z / R)^2 = 1
      EXPECT_NEAR(p.x * p.x / 4 + p.y * p.y + p.z * p.z / 4, 1.0f, 1e-4f) << quad << " " << i;
      top = std::max(top, p.y);
      wide = std::max(wide, p.x);
    }
    EXPECT_NEAR(top, 1.0f, 1e-4f);
    EXPECT_NEAR(wide, 2.0f, 0.05f);
  }
}

TEST(PrimitiveKinds, AnUnknownKindGivesAnEmptyMesh) {
  QuadMesh mesh;
  BuildBoxMesh(Frame(15), mesh);
  EXPECT_FALSE(GeneratePrimitiveMesh(7, Frame(32), mesh));
  EXPECT_EQ(mesh.m_Points.GetSize(), 0);
  EXPECT_EQ(mesh.m_Faces.GetSize(), 0);
}

TEST(BevelGrid, ParametersOfTheGridLines) {
  EXPECT_FLOAT_EQ(BevelGridParameter(0, 5, 1, 10), 0);
  EXPECT_FLOAT_EQ(BevelGridParameter(1, 5, 1, 10), 0.1f);
  EXPECT_FLOAT_EQ(BevelGridParameter(2, 5, 1, 10), 0.1f + 0.8f / 3);
  EXPECT_FLOAT_EQ(BevelGridParameter(4, 5, 1, 10), 0.9f);
  EXPECT_FLOAT_EQ(BevelGridParameter(5, 5, 1, 10), 1);
  EXPECT_FLOAT_EQ(BevelGridParameter(1, 3, 1, 0), 0);  // no length: no bevel
}

}  // namespace
