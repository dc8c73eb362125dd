// Automatic UV unwrap through "!Misc:Dyna:Unwrap": charts by facing, packed
// into the unit square without overlap and without flipped triangles on a
// sphere, a cube and a torus.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "MiscTestSupport.h"
#include "exchange/UvUnwrap.h"
#include "meshitems/CEditDyna.h"
#include "meshitems/CEditQuad.h"

namespace {

// Builds small triangle meshes in code, unwraps them and checks the UVs that come out. Shapes pass
// through FaceOutwards or are wound by hand, then AddDyna puts them in the scene as the selected
// item. From there a test builds an UnwrapFilter on the item and reads its charts and vertices, or
// sends a command and takes the resulting quad item from the scene. ExpectNoOverlapNoFlip is the
// shared check on such a quad item: it paints the triangles on a grid and compares their turning
// senses.
constexpr float kPi = 3.14159265358979f;

struct Shape {
  std::vector<CVec3> points;
  std::vector<uint32_t> indices;
};

// A closed surface from a grid of (i, j) samples; `pole` rows collapse.
Shape Grid(int columns, int rows, const std::function<CVec3(int, int)>& at, bool wrapRows) {
  Shape s;
  // With wrapRows the last band joins back to row 0 through the modulo in id, so no row is stored
  // twice. Without it one more row closes the last band: 16 bands need 17 rows. Columns wrap in
  // both cases.
  const int rowCount = wrapRows ? rows : rows + 1;
  for (int j = 0; j < rowCount; ++j)
    for (int i = 0; i < columns; ++i) s.points.push_back(at(i, j));
  auto id = [&](int i, int j) { return uint32_t((j % rowCount) * columns + (i % columns)); };
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      const uint32_t a = id(i, j), b = id(i + 1, j), c = id(i + 1, j + 1), d = id(i, j + 1);
      s.indices.insert(s.indices.end(), {a, b, c, a, c, d});
    }
  return s;
}

Shape Sphere() {
  Shape s;
  const int columns = 24, rows = 12;
  s.points.push_back(CVec3(0, -1, 0));
  for (int j = 1; j < rows; ++j)
    for (int i = 0; i < columns; ++i) {
      const float phi = kPi * float(j) / rows - kPi / 2, theta = 2 * kPi * float(i) / columns;
      s.points.push_back(CVec3(std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta)));
    }
  s.points.push_back(CVec3(0, 1, 0));
  const uint32_t top = uint32_t(s.points.size() - 1);
  // Index 0 is the south pole, so the rings start at 1: id(0, 1) is 1 and id(0, 2) is 25. The
  // modulo joins column 24 back to column 0.
  auto id = [&](int i, int j) { return uint32_t(1 + (j - 1) * columns + i % columns); };
  for (int i = 0; i < columns; ++i) {
    s.indices.insert(s.indices.end(), {0, id(i, 1), id(i + 1, 1)});
    s.indices.insert(s.indices.end(), {top, id(i + 1, rows - 1), id(i, rows - 1)});
    for (int j = 1; j < rows - 1; ++j)
      s.indices.insert(s.indices.end(), {id(i, j), id(i, j + 1), id(i + 1, j + 1), id(i, j), id(i + 1, j + 1), id(i + 1, j)});
  }
  return s;
}

// A ring of radius 2 about the y axis with a tube of radius 0.7, closed both ways: 512 points and
// 1024 triangles. FaceOutwards relies on that axis and on the radius 2.
Shape Torus() {
  return Grid(32, 16,
              [](int i, int j) {
                const float a = 2 * kPi * float(i) / 32, b = 2 * kPi * float(j) / 16;
                const float r = 2 + 0.7f * std::cos(b);
                return CVec3(r * std::cos(a), 0.7f * std::sin(b), r * std::sin(a));
              },
              true);
}

Shape Cube() {
  Shape s;
  // Each face a 3 x 3 grid of quads, corners shared between faces.
  auto add = [&](CVec3 origin, CVec3 du, CVec3 dv) {
    // Each call adds 16 points of its own, numbered from base, so the cube has 96 points and 108
    // triangles.
    const uint32_t base = uint32_t(s.points.size());
    for (int j = 0; j <= 3; ++j)
      for (int i = 0; i <= 3; ++i)
        s.points.push_back(CVec3(origin.x + (du.x * i + dv.x * j) / 3, origin.y + (du.y * i + dv.y * j) / 3,
                                 origin.z + (du.z * i + dv.z * j) / 3));
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const uint32_t a = base + uint32_t(j * 4 + i), b = a + 1, c = a + 5, d = a + 4;
        s.indices.insert(s.indices.end(), {a, b, c, a, c, d});
      }
  };
  // In these calls du and dv are chosen so that dv x du points out of the cube. Here (0, 2, 0) x
  // (2, 0, 0) = (0, 0, -4), which is outward for the face at z = -1.
  add({-1, -1, -1}, {2, 0, 0}, {0, 2, 0});
  add({-1, -1, 1}, {0, 2, 0}, {2, 0, 0});
  add({-1, -1, -1}, {0, 0, 2}, {2, 0, 0});
  add({-1, 1, -1}, {2, 0, 0}, {0, 0, 2});
  add({-1, -1, -1}, {0, 2, 0}, {0, 0, 2});
  add({1, -1, -1}, {0, 0, 2}, {0, 2, 0});
  return s;
}

CVec3 Minus(const CVec3& a, const CVec3& b) { return CVec3(a.x - b.x, a.y - b.y, a.z - b.z); }
CVec3 CrossOf(const CVec3& a, const CVec3& b) {
  return CVec3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

// Winds every triangle so that the unwrap's facing, (p2 - p0) x (p1 - p0),
// points away from the shape's centre line.
void FaceOutwards(Shape& s, bool torus) {
  for (size_t t = 0; t < s.indices.size(); t += 3) {
    const CVec3 &p0 = s.points[s.indices[t]], &p1 = s.points[s.indices[t + 1]], &p2 = s.points[s.indices[t + 2]];
    const CVec3 n = CrossOf(Minus(p2, p0), Minus(p1, p0));
    // The triangle's centre, seen from the origin, serves as the outward direction, so a shape has
    // to lie around the origin, as the sphere, cube and torus do.
    CVec3 c((p0.x + p1.x + p2.x) / 3, (p0.y + p1.y + p2.y) / 3, (p0.z + p1.z + p2.z) / 3);
    if (torus) {
      const float r = std::sqrt(c.x * c.x + c.z * c.z);
      // For the torus the outward direction starts at the nearest point of the circle of radius 2
      // inside the tube: a centre at (2.7, 0, 0) leaves (0.7, 0, 0), and one at (1.3, 0, 0) leaves
      // (-0.7, 0, 0).
      c = Minus(c, CVec3(2 * c.x / r, 0, 2 * c.z / r));
    }
    if (n.x * c.x + n.y * c.y + n.z * c.z < 0) std::swap(s.indices[t + 1], s.indices[t + 2]);
  }
}

class UvUnwrap : public MiscFixture {
 protected:
  UvUnwrap() {
    CEditQuad::RegisterItemClasses();
    CEditDyna::RegisterItemClass();
  }
  // Adds the shape to the scene and makes it the only selected item. A successful unwrap command
  // leaves a quad item in its place, so tests look in scene.items again afterwards instead of
  // using the returned pointer.
  CEditDyna* AddDyna(const Shape& s) {
    std::vector<MeshRenderVertex> v(s.points.size(), MeshRenderVertex{});
    for (size_t i = 0; i < s.points.size(); ++i) v[i].pos = s.points[i];
    auto* item = new CEditDyna();
    item->SetMeshData(s.indices.data(), v.data(), int(v.size()), int(s.indices.size() / 3), false);
    item->Rebuild(item, true);
    item->group.SetId(1);
    item->properties.name = "Shape";
    scene.AppendItem(item);
    scene.SelectOnly(item);
    return item;
  }
};

// Every triangle of the result keeps a positive area in the same turning
// sense, and no point of the unit square is inside two triangles.
void ExpectNoOverlapNoFlip(CEditQuad* quad, const char* what) {
  const QuadMesh& mesh = *quad->GetQuadMesh();
  const UVPointStore& uv = mesh.m_UVPoints;
  ASSERT_GT(mesh.m_Faces.GetSize(), 0) << what;
  constexpr int N = 1024;
  // Coverage is sampled at the cell centres of a 1024 x 1024 grid, so an overlap too thin to reach
  // a centre does not count.
  std::vector<uint8_t> cover(N * N, 0);
  int positive = 0, negative = 0, overlaps = 0;
  double covered = 0;
  for (int32_t f = 0; f < mesh.m_Faces.GetSize(); ++f) {
    const QFace& face = mesh.m_Faces[f];
    ASSERT_TRUE(face.IsTriangle());
    float x[3], y[3];
    for (int k = 0; k < 3; ++k) {
      x[k] = uv[face.uv[k]].u, y[k] = uv[face.uv[k]].v;
      ASSERT_GE(x[k], 0.0f) << what;
      ASSERT_LE(x[k], 1.0f) << what;
      ASSERT_GE(y[k], 0.0f) << what;
      ASSERT_LE(y[k], 1.0f) << what;
    }
    // This is twice the signed area, and its sign gives the turning sense. A zero area is counted
    // with the negative ones.
    const double area = double(x[1] - x[0]) * (y[2] - y[0]) - double(x[2] - x[0]) * (y[1] - y[0]);
    (area > 0 ? positive : negative)++;
    covered += std::fabs(area) / 2;
    if (area == 0) continue;
    const double sign = area > 0 ? 1 : -1;
    // The bounding box is clamped to the grid: a corner at u = 1 gives cell 1024, one past the
    // last index 1023.
    const int x0 = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}) * N)));
    const int x1 = std::min(N - 1, int(std::ceil(std::max({x[0], x[1], x[2]}) * N)));
    const int y0 = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]}) * N)));
    const int y1 = std::min(N - 1, int(std::ceil(std::max({y[0], y[1], y[2]}) * N)));
    for (int py = y0; py <= y1; ++py)
      for (int px = x0; px <= x1; ++px) {
        const double cx = (px + 0.5) / N, cy = (py + 0.5) / N;
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
          const int l = (k + 1) % 3;
          const double e = (x[l] - x[k]) * (cy - y[k]) - (y[l] - y[k]) * (cx - x[k]);
          // Multiplying by sign lets both turning senses pass the same test. The small threshold
          // leaves out centres lying on an edge, so two neighbours that share the edge do not both
          // claim the cell.
          inside = e * sign > 1e-9;
        }
        // The old count is tested before it is raised, so the first triangle on a cell is free and
        // each later one adds an overlap.
        if (inside && cover[size_t(py * N + px)]++) ++overlaps;
      }
  }
  EXPECT_EQ(overlaps, 0) << what;
  // The charts use a fair part of the square (the packing leaves gaps).
  EXPECT_GT(covered, 0.3) << what;
  EXPECT_LE(covered, 1.0) << what;
  EXPECT_TRUE(positive == 0 || negative == 0) << what << ": " << positive << " one way, " << negative << " the other";
}

TEST_F(UvUnwrap, SphereCubeAndTorusUnwrapWithoutOverlapOrFlips) {
  struct Case {
    const char* name;
    Shape shape;
    bool torus;
  } cases[] = {{"sphere", Sphere(), false}, {"cube", Cube(), false}, {"torus", Torus(), true}};
  for (Case& c : cases) {
    scene.DeleteAllItems();
    FaceOutwards(c.shape, c.torus);
    AddDyna(c.shape);
    Send("!Misc:Dyna:Unwrap");
    ASSERT_EQ(scene.items.size(), 1u) << c.name;
    CEditQuad* quad = scene.items.front()->AsQuad();
    ASSERT_NE(quad, nullptr) << c.name;
    EXPECT_EQ(quad->properties.name, "Shape");
    EXPECT_EQ(quad->GetQuadMesh()->m_Faces.GetSize(), int32_t(c.shape.indices.size() / 3)) << c.name;
    ExpectNoOverlapNoFlip(quad, c.name);
  }
}

TEST_F(UvUnwrap, ACubeMakesSixChartsWithTheLargestAtTheOrigin) {
  Shape cube = Cube();
  FaceOutwards(cube, false);
  CEditDyna* item = AddDyna(cube);
  UnwrapFilter filter(item);
  int used = 0;
  for (const UnwrapChart& c : filter.Charts()) used += c.used;
  EXPECT_EQ(used, 6);
  EXPECT_EQ(filter.Charts().size(), 6u);
  // All corners inside the unit square; some chart sits at (0, 0).
  float minU = 1, minV = 1;
  for (const MeshRenderVertex& v : filter.Vertices()) minU = std::min(minU, v.u), minV = std::min(minV, v.v);
  EXPECT_NEAR(minU, 0.0f, 0.02f);
  EXPECT_NEAR(minV, 0.0f, 0.02f);
}

TEST_F(UvUnwrap, AFlatSheetFacingPlusZIsOneChartFillingTheSquare) {
  // A 4 x 4 grid of points in the plane z = 0, three by three squares.
  Shape sheet;
  for (int j = 0; j < 4; ++j)
    for (int i = 0; i < 4; ++i) sheet.points.push_back(CVec3(float(i), float(j), 0));
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 3; ++i) {
      const uint32_t a = uint32_t(j * 4 + i), b = a + 1, c = a + 5, d = a + 4;
      // This order makes (p2 - p0) x (p1 - p0) point to +z: for the first triangle (1, 0, 0) x (1,
      // 1, 0) = (0, 0, 1).
      sheet.indices.insert(sheet.indices.end(), {a, c, b, a, d, c});
    }
  CEditDyna* item = AddDyna(sheet);
  UnwrapFilter filter(item);
  for (int32_t chart : filter.TriangleCharts()) EXPECT_EQ(chart, 3);
  float maxU = 0, maxV = 0, minU = 1, minV = 1;
  for (const MeshRenderVertex& v : filter.Vertices()) {
    maxU = std::max(maxU, v.u), maxV = std::max(maxV, v.v);
    minU = std::min(minU, v.u), minV = std::min(minV, v.v);
  }
  // The margin is half a percent of the chart's size on each side.
  EXPECT_NEAR(minU, 0.005f / 1.01f, 1e-4f);
  // With a margin on both sides the chart's size of 1 grows to 1.01, so u runs from about 0.00495
  // to 0.99505.
  EXPECT_NEAR(maxU, 1.005f / 1.01f, 1e-4f);
  EXPECT_NEAR(minV, 0.005f / 1.01f, 1e-4f);
  EXPECT_NEAR(maxV, 1.005f / 1.01f, 1e-4f);
}

TEST_F(UvUnwrap, TwoSeparatePartsFacingOneWayMakeTwoCharts) {
  Shape s;
  for (float offset : {0.0f, 5.0f}) {
    const uint32_t base = uint32_t(s.points.size());
    s.points.insert(s.points.end(), {CVec3(offset, 0, 0), CVec3(offset + 1, 0, 0), CVec3(offset, 1, 0)});
    s.indices.insert(s.indices.end(), {base, base + 2, base + 1});
  }
  CEditDyna* item = AddDyna(s);
  UnwrapFilter filter(item);
  // Six charts stand for the directions and a seventh is added for the second part: the first
  // triangle stays in chart 3 and the other gets chart 6.
  ASSERT_EQ(filter.Charts().size(), 7u);
  EXPECT_EQ(filter.TriangleCharts(), (std::vector<int32_t>{3, 6}));
}

// One triangle facing (1, 0, w): +z is weighted three times, so it wins
// from w = 1/3 on; -z is weighted 0.8.
TEST_F(UvUnwrap, TheFacingWeightsChooseTheDirection) {
  // Facing +x scores 1. At w = 0.4, +z scores 3 x 0.4 = 1.2 and wins; at 0.3 it scores 0.9 and +x,
  // chart 4, wins. For -z, 0.8 x 0.4 = 0.32 loses, while 0.8 x 2 = 1.6 wins with chart 0.
  struct Case {
    float w;
    int32_t chart;
  } cases[] = {{0.4f, 3}, {0.3f, 4}, {-0.4f, 4}, {-2.0f, 0}};
  for (const Case& c : cases) {
    scene.DeleteAllItems();
    Shape s;
    // (p2 - p0) x (p1 - p0) = (1, 0, w).
    s.points = {CVec3(0, 0, 0), CVec3(0, 1, 0), CVec3(c.w, 0, -1)};
    s.indices = {0, 1, 2};
    CEditDyna* item = AddDyna(s);
    ASSERT_EQ(item->GetDynaMesh()->FaceCount(), 1) << c.w;
    UnwrapFilter filter(item);
    EXPECT_EQ(filter.TriangleCharts(), std::vector<int32_t>{c.chart}) << c.w;
  }
}

// The grid layout through its command: the cube's six charts at one scale,
// chart i inside cell (i mod 3, i div 3) of a 3 x 3 grid.
TEST_F(UvUnwrap, TheGridLayoutPutsEachChartInItsOwnCell) {
  Shape cube = Cube();
  FaceOutwards(cube, false);
  CEditDyna* item = AddDyna(cube);
  UnwrapFilter filter(item, UnwrapLayout::Grid);
  ASSERT_EQ(filter.Charts().size(), 6u);
  const std::vector<int32_t>& charts = filter.TriangleCharts();
  std::vector<float> lowU(6, 1), highU(6, 0);
  for (size_t t = 0; t < charts.size(); ++t) {
    const int32_t c = charts[t];
    ASSERT_GE(c, 0);
    for (size_t k = 0; k < 3; ++k) {
      // Vertices() holds three corners for each triangle in the order of TriangleCharts(), so
      // triangle t owns entries 3t to 3t + 2.
      const MeshRenderVertex& v = filter.Vertices()[t * 3 + k];
      // Chart 4, for example, sits in column 1 and row 1, so its u and v both lie between 1/3 and
      // 2/3.
      EXPECT_GE(v.u, float(c % 3) / 3 - 1e-5f) << c;
      EXPECT_LE(v.u, float(c % 3 + 1) / 3 + 1e-5f) << c;
      EXPECT_GE(v.v, float(c / 3) / 3 - 1e-5f) << c;
      EXPECT_LE(v.v, float(c / 3 + 1) / 3 + 1e-5f) << c;
      lowU[size_t(c)] = std::min(lowU[size_t(c)], v.u), highU[size_t(c)] = std::max(highU[size_t(c)], v.u);
    }
  }
  // The faces of a cube are alike: every chart as wide as the others.
  for (size_t c = 1; c < 6; ++c) EXPECT_NEAR(highU[c] - lowU[c], highU[0] - lowU[0], 1e-5f);
  // A cell is 1/3 wide, so more than 0.3 means that a chart takes up over nine tenths of its
  // cell's width.
  EXPECT_GT(highU[0] - lowU[0], 0.3f);

  Send("!Misc:Dyna:UnwrapGrid");
  ASSERT_EQ(scene.items.size(), 1u);
  CEditQuad* quad = scene.items.front()->AsQuad();
  ASSERT_NE(quad, nullptr);
  ExpectNoOverlapNoFlip(quad, "grid");
}

// The front-and-back layout: a sheet facing +z and one facing -z become two
// charts, the back one mirrored in u, packed side by side.
TEST_F(UvUnwrap, TheFrontAndBackLayoutMakesTwoCharts) {
  Shape s;
  for (int side = 0; side < 2; ++side) {
    const uint32_t base = uint32_t(s.points.size());
    const float z = side ? -1.0f : 0.0f;
    for (int j = 0; j < 4; ++j)
      for (int i = 0; i < 4; ++i) s.points.push_back(CVec3(float(i), float(j), z));
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) {
        const uint32_t a = base + uint32_t(j * 4 + i), b = a + 1, c = a + 5, d = a + 4;
        if (side) s.indices.insert(s.indices.end(), {a, b, c, a, c, d});
        else s.indices.insert(s.indices.end(), {a, c, b, a, d, c});
      }
  }
  CEditDyna* item = AddDyna(s);
  UnwrapFilter filter(item, UnwrapLayout::FrontBack);
  ASSERT_EQ(filter.Charts().size(), 2u);
  const std::vector<int32_t>& charts = filter.TriangleCharts();
  // Each sheet has 3 x 3 squares of two triangles, so the front owns triangles 0 to 17 and the
  // back 18 to 35.
  for (size_t t = 0; t < charts.size(); ++t) EXPECT_EQ(charts[t], t < 18 ? 0 : 1) << t;
  // Point (0, 0) against point (3, 0) of each sheet: u grows with x on the
  // front and against it on the back.
  auto uOf = [&](size_t firstTriangle, float x) {
    for (size_t t = firstTriangle; t < firstTriangle + 18; ++t)
      for (size_t k = 0; k < 3; ++k) {
        const MeshRenderVertex& v = filter.Vertices()[t * 3 + k];
        if (v.pos.x == x && v.pos.y == 0) return v.u;
      }
    return -1.0f;
  };
  EXPECT_LT(uOf(0, 0), uOf(0, 3));
  EXPECT_GT(uOf(18, 0), uOf(18, 3));
  for (const MeshRenderVertex& v : filter.Vertices()) {
    EXPECT_GE(v.u, 0.0f);
    EXPECT_LE(v.u, 1.0f);
    EXPECT_GE(v.v, 0.0f);
    EXPECT_LE(v.v, 0.5f) << "two square charts side by side fill half the square";
  }

  Send("!Misc:Dyna:UnwrapFrontBack");
  ASSERT_EQ(scene.items.size(), 1u);
  CEditQuad* quad = scene.items.front()->AsQuad();
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->GetQuadMesh()->m_Faces.GetSize(), 36);
  ExpectNoOverlapNoFlip(quad, "front and back");
}

TEST_F(UvUnwrap, AnItemWithoutTrianglesStays) {
  CEditDyna* item = AddDyna(Shape{});
  Send("!Misc:Dyna:Unwrap");
  ASSERT_EQ(scene.items.size(), 1u);
  // The pointers are compared, so this shows that the very same item is still there, not a new one
  // like it.
  EXPECT_EQ(scene.items.front(), item);
}

}  // namespace
