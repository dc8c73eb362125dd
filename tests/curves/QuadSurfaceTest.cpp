// Quad surfaces built from curves: grids, normals, UVs, poles, seams and
// the empty surface that curves unable to give a grid leave.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "CurveTestUtil.h"
#include "curves/CGridPointFactory.h"
#include "curves/CVorlaLathe.h"
#include "curves/CVorlaLine.h"
#include "curves/CVorlaLoft.h"
#include "foundation/VecMath.h"

namespace {

constexpr double kPi = 3.14159265358979;

// The vector comes in by value, so normalising it here leaves the caller's copy as it was.
CVec3 Unit(CVec3 v) {
  v.Normalise();
  return v;
}

// Vertical profiles of height 2 standing at the given (x, z) places.
std::vector<CPolyLine> Posts(std::initializer_list<std::pair<float, float>> places) {
  // A post is a two-point line that starts at y = 0 and ends at y = 2, so in a lathe built from
  // posts row 0 is the bottom ring and the last row the top one.
  std::vector<CPolyLine> out;
  for (auto [x, z] : places) out.push_back(MakeLine({{x, 0, z}, {x, 2, z}}));
  return out;
}

// The grid is stored row by row with cols + 1 points to a row, because the last column has points
// of its own even where a ring closes. With 64 columns, row 2, column 5 is point 2 x 65 + 5 = 135.
// The column count is read from the surface on each call, so the index stays right after a rebuild
// with another size.
const QPoint& At(CVorlaPrimBase& s, int row, int col) { return s.GetQuadMesh()->m_Points[row * (s.GetCols() + 1) + col]; }
const QUVPoint& UVAt(CVorlaPrimBase& s, int row, int col) {
  return s.GetQuadMesh()->m_UVPoints[row * (s.GetCols() + 1) + col];
}

class UnitCylinder : public ::testing::Test {
 protected:
  // Two opposed straight profiles at radius 1: a cylinder of radius 1 and
  // height 2 about the y axis. The trial walk's rows are 31 chords of
  // 2 sin(pi / 32) and, since a row's last point repeats the start of the
  // last sector, one chord of 2 sin(84.375 deg) back to the half turn: 8.0674
  // long. So rows = trunc(sqrt(1024 x 2 / 8.0674)) = 15 and
  // cols = min(1024 / 15, trunc(sqrt(1024 x 8.0674 / 2))) = 64, 32 a side.
  int Build(bool mirrored = false, bool reverse = false, bool closed = false) {
    // The order of the flags changes here: closed is the last argument of Build but goes in before
    // the resolution, ahead of mirrored and reverse.
    return lathe.BuildFromProfiles(Posts({{1, 0}, {-1, 0}}), 0, closed, 32, mirrored, reverse, CVec3(0, 1, 0),
                                   CVec3(0, 1, 0));
  }
  CVorlaLathe lathe;
};

TEST_F(UnitCylinder, PointsNormalsAndUVsOfTheGrid) {
  EXPECT_EQ(Build(), 15);
  ASSERT_EQ(lathe.GetCols(), 64);
  ASSERT_EQ(lathe.GetRows(), 15);
  const QuadMesh& mesh = *lathe.GetQuadMesh();
  // 64 cells round the ring need 65 columns and 15 cells up need 16 rows, so there are 1040 points
  // but 960 faces, and two triangles to a face make 1920.
  EXPECT_EQ(mesh.m_Points.GetSize(), 65 * 16);
  EXPECT_EQ(mesh.m_UVPoints.count, 65 * 16);
  EXPECT_EQ(mesh.m_Faces.GetSize(), 64 * 15);
  EXPECT_EQ(mesh.m_TriangleCount, 2 * 64 * 15);
  for (int r = 0; r <= 15; ++r) {
    for (int c = 0; c <= 64; ++c) {
      const double a = 2 * kPi * c / 64;
      const QPoint& p = At(lathe, r, c);
      // Column 0 starts on the profile at x = 1 and the angle grows towards +z: column 16 stands
      // at (0, y, 1) and column 32 on the second profile at (-1, y, 0).
      EXPECT_VEC3_NEAR(p.pos, CVec3(float(std::cos(a)), 2.0f * r / 15, float(std::sin(a))), 1e-5f);
      EXPECT_VEC3_NEAR(p.normal, CVec3(float(std::cos(a)), 0, float(std::sin(a))), 1e-4f);
      const QUVPoint& uv = UVAt(lathe, r, c);
      EXPECT_FLOAT_EQ(uv.u, c / 64.0f);
      EXPECT_FLOAT_EQ(uv.v, r / 15.0f);
      EXPECT_EQ(uv.vertex, r * 65 + c);
    }
  }
  EXPECT_FALSE(lathe.PoleAtStart());
  EXPECT_FALSE(lathe.PoleAtEnd());
  // The spine has one point per row, on the axis at the height of that row: point 5 is at 2 x 5 /
  // 15 = 2/3.
  EXPECT_EQ(lathe.GetSpine().GetCount(), 16);
  EXPECT_VEC3_NEAR(lathe.GetSpine()[5], CVec3(0, 2.0f / 3, 0), 1e-6f);
  EXPECT_VEC3_NEAR(lathe.GetAxis(), CVec3(0, 1, 0), 0);
}

TEST_F(UnitCylinder, FacesRunRowThenColumnAndTheRingClosesOnItsFirstPoint) {
  Build();
  const QuadMesh& mesh = *lathe.GetQuadMesh();
  // Faces step by 64 a row while points step by 65, so this is face 133 although its first corner
  // is point 135.
  const QFace& f = mesh.m_Faces[2 * 64 + 5];  // row 2, column 5
  // The corners go up a row, across a column and back down: 135, 200, 201, 136. At column 0 that
  // is +y followed by +z, and y x z = +x, so the winding faces outward like the normals.
  const int expect[4] = {2 * 65 + 5, 3 * 65 + 5, 3 * 65 + 6, 2 * 65 + 6};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(f.v[k], expect[k]);
    EXPECT_EQ(f.uv[k], expect[k]);
  }
  // The comparison has no tolerance: a last column worked out afresh from the angle 2 pi could
  // differ in its final bits and leave a crack along the seam.
  for (int r = 0; r <= 15; ++r) EXPECT_EQ(At(lathe, r, 64).pos, At(lathe, r, 0).pos) << r;
}

TEST_F(UnitCylinder, ReverseAndMirroredHalvesRemapU) {
  Build(true, false);
  // Mirroring maps u to 2u over the first half turn and to 2 - 2u over the second, so u peaks at 1
  // in column 32 and is back at 0 in column 64, where the ring closes.
  EXPECT_FLOAT_EQ(UVAt(lathe, 3, 16).u, 0.5f);   // u 0.25 doubled
  EXPECT_FLOAT_EQ(UVAt(lathe, 3, 48).u, 0.5f);   // u 0.75 folded back
  EXPECT_FLOAT_EQ(UVAt(lathe, 3, 32).u, 1.0f);
  EXPECT_FLOAT_EQ(UVAt(lathe, 3, 64).u, 0.0f);
  // The same lathe is built again, so nothing of the mirrored mapping may linger. Reversing maps u
  // to 1 - u: column 16 goes from 0.25 to 0.75 and column 0 from 0 to 1.
  Build(false, true);
  EXPECT_FLOAT_EQ(UVAt(lathe, 3, 16).u, 0.75f);
  EXPECT_FLOAT_EQ(UVAt(lathe, 3, 0).u, 1.0f);
}

TEST_F(UnitCylinder, EvaluateSurfaceBlendsTheGridAndWrapsUAtOne) {
  Build();
  CVec3 p, n;
  // u is spread over cols + 1 = 65 columns here and v over the 15 rows, so v = 0.6 gives row 9.
  lathe.EvaluateSurface(1.0f, 0.6f, p, n);  // column 65 wraps to column 0; row 9
  EXPECT_VEC3_NEAR(p, At(lathe, 9, 0).pos, 1e-5f);
  lathe.EvaluateSurface(0.0f, 0.3f, p, n);  // row 4.5: halfway between rows 4 and 5
  EXPECT_VEC3_NEAR(p, (At(lathe, 4, 0).pos + At(lathe, 5, 0).pos) * 0.5f, 1e-6f);
  EXPECT_VEC3_NEAR(n, CVec3(1, 0, 0), 1e-4f);
  // GridPointAt spreads u over 64 columns, not 65, so 0.25 is exactly column 16; in
  // EvaluateSurface the same u would fall at 16.25.
  lathe.GridPointAt(0.25f, 0.6f, p, n, false);  // column 16
  EXPECT_VEC3_NEAR(p, At(lathe, 9, 16).pos, 1e-5f);
  lathe.GridPointAt(1.0f, 1.0f, p, n, false);  // column 64 wraps to 0, last row
  EXPECT_VEC3_NEAR(p, At(lathe, 15, 0).pos, 1e-6f);
}

TEST_F(UnitCylinder, WithMirroredHalvesGridPointAtSamplesEitherHalf) {
  Build(true, false);
  CVec3 p, n;
  // Columns 16 and 48 both carry the mirrored u of 0.5, so u alone can't tell them apart and the
  // last argument picks the half.
  lathe.GridPointAt(0.5f, 0.6f, p, n, false);  // s = 0.25: column 16
  EXPECT_VEC3_NEAR(p, At(lathe, 9, 16).pos, 1e-5f);
  lathe.GridPointAt(0.5f, 0.6f, p, n, true);  // s = 0.75: column 48
  EXPECT_VEC3_NEAR(p, At(lathe, 9, 48).pos, 1e-5f);
}

TEST_F(UnitCylinder, AClosedLoopWeldsTheFirstAndLastRows) {
  Build(false, false, true);
  // The loop runs to the last column inclusive, so the corner where the seam meets the weld is
  // compared as well. Closing the loop keeps the 15 rows, which is why row 15 is still the last
  // one.
  for (int c = 0; c <= lathe.GetCols(); ++c) {
    EXPECT_EQ(At(lathe, 0, c).pos, At(lathe, 15, c).pos);
    EXPECT_EQ(At(lathe, 0, c).normal, At(lathe, 15, c).normal);
  }
  EXPECT_VEC3_NEAR(At(lathe, 0, 0).pos, CVec3(1, 1, 0), 1e-5f);  // mean of y = 0 and y = 2
  EXPECT_FALSE(lathe.PoleAtStart());
}

TEST_F(UnitCylinder, CapEndsCollapseBothEndRowsWhateverTheirSize) {
  {
    // Capping is not an argument of Build; it is set through this scope object, so the build has
    // to run inside the braces while the object is alive.
    LatheBuildScope scope(true, false);
    Build();
  }
  ASSERT_GT(lathe.GetRows(), 0);
  EXPECT_TRUE(lathe.PoleAtStart());
  EXPECT_TRUE(lathe.PoleAtEnd());
  // The row count is read back instead of taken as 15, since the capped grid places its rows
  // differently.
  const int rows = lathe.GetRows();
  for (int c = 0; c <= lathe.GetCols(); ++c) {
    // The end rings have radius 1, far too wide to count as poles by size, yet their points all
    // land on the centre of the ring, on the axis.
    EXPECT_VEC3_NEAR(At(lathe, 0, c).pos, CVec3(0, 0, 0), 1e-5f);
    EXPECT_VEC3_NEAR(At(lathe, rows, c).pos, CVec3(0, 2, 0), 1e-5f);
    // The end normals point along the axis and away from the body, down at the start and up at the
    // end, where an open cylinder would have radial ones.
    EXPECT_LT(At(lathe, 0, c).normal.y, -0.99f);
    EXPECT_GT(At(lathe, rows, c).normal.y, 0.99f);
  }
  // The rows next to the ends crowd against them.
  EXPECT_NEAR(At(lathe, 1, 0).pos.y, 0.0002f, 1e-6f);
}

TEST(OneLineLathe, ASemicircleProfileGivesASphereWithAPoleAtEachEnd) {
  CVorlaLathe lathe;
  // The 129 points make 128 chords of pi / 128. The middle of a chord lies 1 - cos(pi / 256),
  // about 0.000075, inside the unit circle, well within the 0.001 allowed for the radius below.
  // Both ends of the arc lie on the y axis, which is what makes the two poles.
  const CPolyLine arc = MakeLine(ArcPoints(CVec3(0, 0, 0), 1, -kPi / 2, kPi / 2, 129));
  ASSERT_GT(lathe.BuildFromProfiles({arc}, 0, false, 32, false, false, CVec3(1, 0, 0), CVec3(0, 0, 0)), 0);
  EXPECT_TRUE(lathe.PoleAtStart());
  EXPECT_TRUE(lathe.PoleAtEnd());
  const int rows = lathe.GetRows(), cols = lathe.GetCols();
  for (int r = 0; r <= rows; ++r)
    for (int c = 0; c <= cols; ++c) {
      const QPoint& p = At(lathe, r, c);
      EXPECT_NEAR(p.pos.Length(), 1.0f, 1e-3f);
      if (r > 0 && r < rows) EXPECT_GT(Dot(p.normal, p.pos), 0.99f);  // outward
    }
  // The pole rows, skipped by the outward test above, are checked here with a wider tolerance for
  // the normals: the repeated seam column pulls their mean slightly towards column 0.
  for (int c = 0; c <= cols; ++c) {
    EXPECT_VEC3_NEAR(At(lathe, 0, c).pos, CVec3(0, -1, 0), 1e-5f);
    EXPECT_VEC3_NEAR(At(lathe, 0, c).normal, CVec3(0, -1, 0), 1e-2f);  // column 0 counts twice
    EXPECT_VEC3_NEAR(At(lathe, rows, c).normal, CVec3(0, 1, 0), 1e-2f);
  }
}

TEST(MultiLineLathe, ProfilesEndingCloseTogetherMakeAPole) {
  // Three profiles leaning in to meet at the top within 2 % of the mean row length.
  std::vector<CPolyLine> profiles;
  for (int i = 0; i < 3; ++i) {
    const double a = 2 * kPi * i / 3;
    const float x = float(std::cos(a)), z = float(std::sin(a));
    // The top ring has radius 0.001 and is about 0.006 round, against a mean row length of several
    // units, so it falls under the limit; the bottom ring, about 6.3 round, does not.
    profiles.push_back(MakeLine({{x, 0, z}, {x, 1, z}, {0.001f * x, 2, 0.001f * z}}));
  }
  CVorlaLathe lathe;
  ASSERT_GT(lathe.BuildFromProfiles(profiles, 0, false, 32, false, false, CVec3(0, 1, 0), CVec3(0, 0, 0)), 0);
  EXPECT_FALSE(lathe.PoleAtStart());
  EXPECT_TRUE(lathe.PoleAtEnd());
  const int rows = lathe.GetRows();
  // The top row must be one exact point, not three profile ends lying close together, so there is
  // no tolerance.
  for (int c = 0; c <= lathe.GetCols(); ++c) EXPECT_EQ(At(lathe, rows, c).pos, At(lathe, rows, 0).pos);
}

TEST(LineSurface, AStraightTubeHasRadiusOneAndOutwardNormals) {
  CVorlaLine line;
  const CPolyLine path = MakeLine({{0, 0, 0}, {10, 0, 0}});
  ASSERT_GT(line.BuildFromCurves(path, 1, 1, false, false, 0, 32, false, false), 0);
  const int rows = line.GetRows(), cols = line.GetCols();
  EXPECT_TRUE(line.PoleAtStart());
  EXPECT_TRUE(line.PoleAtEnd());
  for (int r = 2; r <= rows - 2; ++r)
    for (int c = 0; c <= cols; ++c) {
      const QPoint& p = At(line, r, c);
      EXPECT_NEAR(std::hypot(p.pos.y, p.pos.z), 1.0f, 1e-5f);
      const CVec3 radial = Unit(CVec3(0, p.pos.y, p.pos.z));
      // The rows nearest the ends are left out because their normals are influenced by the caps,
      // although their points already lie at radius 1.
      if (r > 3 && r < rows - 3) EXPECT_GT(Dot(p.normal, radial), 0.999f);
    }
  // Three rows at either end belong to the caps, so row 3 is at x = 0, row rows - 3 at x = 10, and
  // the rows - 6 steps between them share the length evenly. With 26 rows, row 13 would be at 10 x
  // 10 / 20 = 5.
  for (int r = 3; r <= rows - 3; ++r) EXPECT_NEAR(At(line, r, 0).pos.x, 10.0f * (r - 3) / (rows - 6), 1e-4f) << r;
  // The cap closes on the start of the path itself and its normal looks back along the path, so
  // the end is flat and does not bulge past x = 0.
  EXPECT_VEC3_NEAR(At(line, 0, 0).pos, CVec3(0, 0, 0), 1e-6f);
  EXPECT_VEC3_NEAR(At(line, 0, 0).normal, CVec3(-1, 0, 0), 1e-3f);
}

TEST(LineSurface, AClosedLoopTubeHasNoPolesAndMatchingEndRows) {
  CVorlaLine line;
  // The 65 points go the whole way round, so the last one falls on the first again.
  const CPolyLine ring = MakeLine(ArcPoints(CVec3(0, 0, 0), 5, 0, 2 * kPi, 65));
  ASSERT_GT(line.BuildFromCurves(ring, 1, 1, true, true, 0, 32, false, false), 0);
  EXPECT_FALSE(line.PoleAtStart());
  EXPECT_FALSE(line.PoleAtEnd());
  const int rows = line.GetRows();
  for (int c = 0; c <= line.GetCols(); ++c) {
    EXPECT_EQ(At(line, 0, c).pos, At(line, rows, c).pos);
    EXPECT_EQ(At(line, 0, c).normal, At(line, rows, c).normal);
  }
}

TEST(LoftSurface, AFlatSheetKeepsItsLastColumnAndOneNormal) {
  CVorlaLoft loft;
  // The rows run from the second curve to the third. The first curve stays at y = 0 while column 0
  // climbs to y = 1, so the heights come from the two cross curves and not from it.
  const std::vector<CPolyLine> curves = {MakeLine({{0, 0, 0}, {0, 0, 4}}), MakeLine({{0, 0, 0}, {2, 0, 0}}),
                                         MakeLine({{0, 1, 4}, {2, 1, 4}})};
  ASSERT_GT(loft.BuildFromCurves(curves, 16, false, false, false, 0), 0);
  const int rows = loft.GetRows(), cols = loft.GetCols();
  const CVec3 normal = Unit(CVec3(0, 4, -1));  // (0, 1, 4) x (1, 0, 0)
  for (int r = 0; r <= rows; ++r) {
    const float v = float(r) / rows;
    EXPECT_VEC3_NEAR(At(loft, r, 0).pos, CVec3(0, v, 4 * v), 1e-5f);
    // An open sheet must not wrap: the last column stays at x = 2, where a closed ring would
    // repeat column 0.
    EXPECT_VEC3_NEAR(At(loft, r, cols).pos, CVec3(2, v, 4 * v), 1e-5f);
    for (int c = 0; c <= cols; ++c) EXPECT_VEC3_NEAR(At(loft, r, c).normal, normal, 1e-5f);
  }
  EXPECT_FALSE(loft.IsClosedLoop());
  EXPECT_FALSE(loft.PoleAtStart());
}

TEST(SurfaceCounts, VertexAndTriangleCountsOfAGrid) {
  CVorlaLathe lathe;
  // The counts come from the arguments alone, so no build is needed: 33 x 33 = 1089 points, and 2
  // x 32 x 32 = 2048 triangles.
  EXPECT_EQ(lathe.VertexCount(32, 32), 1089);
  EXPECT_EQ(lathe.TriangleCount(32, 32), 2048);
  CVorlaLoft loft;
  EXPECT_EQ(loft.TriangleCount(3, 2), 12);
}

TEST(SurfaceBuffers, TheRebuildFillsOneRenderVertexPerGridPointAndTwoTrianglesPerCell) {
  CVorlaLathe lathe;
  lathe.BuildFromProfiles(Posts({{1, 0}, {-1, 0}}), 0, false, 32, false, false, CVec3(0, 1, 0), CVec3(0, 1, 0));
  // The build makes the grid; this call fills the render buffers from it, so the counts and bounds
  // below have to be read after it.
  lathe.Rebuild(&lathe, true);
  EXPECT_EQ(lathe.GetVertexCount(), 65 * 16);
  EXPECT_EQ(lathe.GetTriangleCount(), 2 * 64 * 15);
  // The grid's own normals survive the rebuild.
  EXPECT_VEC3_NEAR(lathe.RenderVertices()[0].normal, CVec3(1, 0, 0), 1e-4f);
  // The bounds hold the three minima and then the three maxima: entry 0 is the lowest x, entry 4
  // the highest y.
  const float* b = lathe.GetBounds();
  EXPECT_NEAR(b[0], -1, 1e-5f);
  EXPECT_NEAR(b[4], 2, 1e-5f);
  // The caller owns both arrays and must size them from the counts first: 1920 triangles take 5760
  // indices.
  std::vector<uint32_t> idx(static_cast<size_t>(lathe.GetTriangleCount()) * 3);
  std::vector<MeshRenderVertex> verts(static_cast<size_t>(lathe.GetVertexCount()));
  // The 100 is added to the indices, so a mesh can sit behind others in a shared buffer: the first
  // triangle, points 0, 65 and 66, becomes 100, 165 and 166.
  lathe.FillRenderMesh(&lathe, idx.data(), verts.data(), 100, 0, 0xFF112233);
  EXPECT_EQ(idx[0], 100u);
  EXPECT_EQ(idx[1], 100u + 65);
  EXPECT_EQ(idx[2], 100u + 66);
  EXPECT_EQ(verts[5].colour, 0xFF112233u);
  // A copy carries the grid and spine.
  std::unique_ptr<CEditItem> copy(lathe.Clone());
  // Clone hands back a base pointer that the caller owns; the cast shows that the copy is still a
  // lathe, and the assertion stops the test before a null one is used.
  auto* other = dynamic_cast<CVorlaLathe*>(copy.get());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetCols(), 64);
  EXPECT_EQ(other->GetSpine().GetCount(), 16);
  EXPECT_EQ(other->GetVertexCount(), 65 * 16);
}

struct DegenerateCase {
  // This becomes part of the test's name, so it must be unique among the cases and hold just
  // letters and digits.
  const char* name;
  std::vector<CPolyLine> curves;
  int resolution;
};

class DegenerateSurfaces : public ::testing::TestWithParam<DegenerateCase> {};

// Curves or resolutions that give no grid leave every surface kind empty;
// the build never throws.
TEST_P(DegenerateSurfaces, GiveAnEmptySurface) {
  const DegenerateCase& d = GetParam();
  CVorlaLathe lathe;
  CVorlaLoft loft;
  CVorlaLine line;
  // Starting at -1 means a 0 below must have come from the lathe's build.
  int rows = -1;
  EXPECT_NO_THROW(rows = lathe.BuildFromProfiles(d.curves, 0, false, d.resolution, false, false, CVec3(1, 0, 0),
                                                 CVec3(0, 0, 0)));
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(lathe.GetQuadMesh()->m_Points.GetSize(), 0);
  EXPECT_EQ(lathe.GetCols(), 0);
  EXPECT_NO_THROW(rows = loft.BuildFromCurves(d.curves, d.resolution, false, false, false, 0));
  EXPECT_EQ(rows, 0);
  EXPECT_EQ(loft.GetQuadMesh()->m_Faces.GetSize(), 0);
  // A line follows one path, so it takes the first curve, or an empty one when the list has none
  // to index.
  const CPolyLine path = d.curves.empty() ? CPolyLine() : d.curves[0];
  // The row count is not checked: in OneEmptyAmongTwo the first curve is a whole line, which can
  // carry a tube by itself.
  EXPECT_NO_THROW(line.BuildFromCurves(path, 1, 1, false, false, 0, d.resolution, false, false));
  lathe.Rebuild(&lathe, true);
  EXPECT_EQ(lathe.GetVertexCount(), 0);
}

// The cases fail in two ways: unusable curves at the normal resolution of 32, or the unit
// cylinder's two sound profiles at a resolution of 0, -4 or 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DegenerateSurfaces,
    ::testing::Values(DegenerateCase{"NoCurves", {}, 32},
                      DegenerateCase{"EmptyProfile", {CPolyLine()}, 32},
                      DegenerateCase{"OneEmptyAmongTwo", {MakeLine({{1, 0, 0}, {1, 2, 0}}), CPolyLine()}, 32},
                      DegenerateCase{"SinglePoint", {MakeLine({{1, 1, 1}})}, 32},
                      DegenerateCase{"ZeroResolution", {MakeLine({{1, 0, 0}, {1, 2, 0}}), MakeLine({{-1, 0, 0}, {-1, 2, 0}})}, 0},
                      DegenerateCase{"NegativeResolution", {MakeLine({{1, 0, 0}, {1, 2, 0}}), MakeLine({{-1, 0, 0}, {-1, 2, 0}})}, -4},
                      DegenerateCase{"OneResolution", {MakeLine({{1, 0, 0}, {1, 2, 0}}), MakeLine({{-1, 0, 0}, {-1, 2, 0}})}, 1},
                      DegenerateCase{"CoincidentPoints", {MakeLine({{1, 1, 1}, {1, 1, 1}, {1, 1, 1}})}, 32}),
    [](const ::testing::TestParamInfo<DegenerateCase>& info) { return std::string(info.param.name); });

TEST(DegenerateSurfaces, AFailedRebuildEmptiesAnEarlierSurface) {
  CVorlaLathe lathe;
  // The first build has to succeed, or the empty grid and spine found afterwards would prove
  // nothing.
  ASSERT_GT(lathe.BuildFromProfiles(Posts({{1, 0}, {-1, 0}}), 0, false, 32, false, false, CVec3(), CVec3()), 0);
  EXPECT_EQ(lathe.BuildFromProfiles({CPolyLine()}, 0, false, 32, false, false, CVec3(), CVec3()), 0);
  EXPECT_EQ(lathe.GetQuadMesh()->m_Points.GetSize(), 0);
  EXPECT_EQ(lathe.GetSpine().GetCount(), 0);
}

}  // namespace

namespace {

TEST_F(UnitCylinder, AMeshFittedToTheSurfaceTakesItsPointsAsUVAndHeight) {
  Build();
  QuadMesh mesh;
  // x and y are read as u and v and z as the height along the normal: v = 0.6 is row 9 at y = 1.2,
  // and 0.5 along the normal (1, 0, 0) moves x from 1 to 1.5.
  mesh.AddPoint(CVec3(0, 0.6f, 0.5f));   // column 0, row 9, half a unit out
  // The surface spreads u over cols + 1 columns: 16 / 65 is column 16.
  mesh.AddPoint(CVec3(16.0f / 65, 1.0f, 0));
  // The mesh's points are overwritten in place, so the parameters they held are gone afterwards.
  mesh.FitSurface(&lathe);
  EXPECT_VEC3_NEAR(mesh.m_Points[0].pos, CVec3(1.5f, 1.2f, 0), 1e-4f);
  EXPECT_VEC3_NEAR(mesh.m_Points[1].pos, CVec3(0, 2, 1), 1e-5f);
}

}  // namespace
