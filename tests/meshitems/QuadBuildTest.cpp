// Building a polygon mesh item from render vertices, its selection marker,
// the loft thickening, the sculpt-map image and the vertex-splitting
// utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <array>
#include <iterator>
#include <typeinfo>
#include <memory>
#include <string>
#include <unistd.h>

#include "QuadTestUtil.h"
#include "app/SceneServices.h"
#include "curves/CVorlaLathe.h"
#include "meshitems/CEditDyna.h"
#include "render/COverlayBatch.h"
#include "tools/CToolSelect.h"

namespace {

MeshRenderVertex RV(float x, float y, float z, float u, float v, DWORD colour = 0xFF808080u) {
  MeshRenderVertex r{};
  r.pos = CVec3(x, y, z);
  r.u = u;
  r.v = v;
  r.colour = colour;
  return r;
}

class QuadBuild : public QuadSceneFixture {};

// ---- SetMeshData ----

TEST_F(QuadBuild, PairedTrianglesOfASquareBecomeOneQuad) {
  const MeshRenderVertex v[] = {RV(0, 0, 0, 0, 0), RV(1, 0, 0, 1, 0), RV(1, 1, 0, 1, 1), RV(0, 1, 0, 0, 1)};
  const uint32_t tris[] = {0, 1, 2, 0, 2, 3};
  CEditQuad paired;
  paired.SetMeshData(tris, v, 4, 2, true);
  const QuadMesh& m = *paired.GetQuadMesh();
  ASSERT_EQ(m.m_Faces.GetSize(), 1);
  const QFace& q = m.m_Faces[0];
  ASSERT_FALSE(q.IsTriangle());
  // Corners at the points of render vertices 1, 2, 3 and 0.
  const int order[4] = {1, 2, 3, 0};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(m.m_Points[q.v[k]].pos, v[order[k]].pos) << k;
    EXPECT_EQ(m.m_UVPoints[q.uv[k]].u, v[order[k]].u) << k;
    EXPECT_EQ(m.m_UVPoints[q.uv[k]].vertex, q.v[k]) << k;
  }
  EXPECT_EQ(paired.GetExportFaceCount(), 2);
  EXPECT_EQ(paired.GetExportVertexCount(), 4);

  CEditQuad single;
  single.SetMeshData(tris, v, 4, 2, false);
  ASSERT_EQ(single.GetQuadMesh()->m_Faces.GetSize(), 2);
  EXPECT_TRUE(single.GetQuadMesh()->m_Faces[1].IsTriangle());
}

// Points are welded by position; UV points by point and (u, v).
struct WeldCase {
  const char* name;
  float u2, v2;  // texture coordinate of the duplicate of vertex 0
  int points, uvPoints;
};

class Weld : public QuadBuild, public ::testing::WithParamInterface<WeldCase> {};

TEST_P(Weld, SharesPointsByPositionAndUVPointsByCoordinates) {
  const WeldCase& c = GetParam();
  const MeshRenderVertex v[] = {RV(0, 0, 0, 0.5f, 0.5f, 0xFF112233u), RV(1, 0, 0, 1, 0), RV(0, 1, 0, 0, 1),
                                RV(0, 0, 0, c.u2, c.v2, 0xFF445566u), RV(-1, 0, 0, 0, 0), RV(0, -1, 0, 1, 1)};
  const uint32_t tris[] = {0, 1, 2, 3, 4, 5};
  CEditQuad q;
  q.SetMeshData(tris, v, 6, 2, false);
  const QuadMesh& m = *q.GetQuadMesh();
  EXPECT_EQ(m.m_Points.GetSize(), c.points);
  EXPECT_EQ(m.m_UVPoints.count, c.uvPoints);
  ASSERT_EQ(m.m_Colours.count, c.points);
  // The shared point keeps the colour of the last render vertex on it.
  EXPECT_EQ(m.m_Colours[m.m_Faces[0].v[0]], 0xFF445566u);
  EXPECT_EQ(m.m_Faces[0].v[0], m.m_Faces[1].v[0]);
}

INSTANTIATE_TEST_SUITE_P(QuadBuild, Weld,
                         ::testing::Values(WeldCase{"SameTextureCoordinate", 0.5f, 0.5f, 5, 5},
                                           WeldCase{"OtherTextureCoordinate", 0.5f, 0.75f, 5, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuadBuild, DegenerateTrianglesAreDroppedUnlessASculptMapIsBeingMade) {
  // The first triangle has two corners on one position (different UVs).
  const MeshRenderVertex v[] = {RV(0, 0, 0, 0, 0), RV(0, 0, 0, 1, 0), RV(0, 1, 0, 0, 1),
                                RV(2, 0, 0, 0, 0), RV(3, 0, 0, 1, 0), RV(2, 1, 0, 0, 1)};
  const uint32_t tris[] = {0, 1, 2, 3, 4, 5};
  CEditQuad off;
  off.SetMeshData(tris, v, 6, 2, false);
  EXPECT_EQ(off.GetQuadMesh()->m_Faces.GetSize(), 1);
  options[16] = 1;  // CLAYLING_MODE
  CEditQuad on;
  on.SetMeshData(tris, v, 6, 2, false);
  EXPECT_EQ(on.GetQuadMesh()->m_Faces.GetSize(), 2);
  // With a repeated UV point the triangle goes in either mode.
  const uint32_t repeated[] = {0, 0, 2, 3, 4, 5};
  CEditQuad again;
  again.SetMeshData(repeated, v, 6, 2, false);
  ASSERT_EQ(again.GetQuadMesh()->m_Faces.GetSize(), 1);
  EXPECT_EQ(again.GetQuadMesh()->m_Points[again.GetQuadMesh()->m_Faces[0].v[0]].pos, CVec3(2, 0, 0));
}

TEST_F(QuadBuild, ACurveBuiltSurfaceConvertsToAPlainMeshItem) {
  CVorlaLathe surface;
  FillQuad(surface, {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0)}, {{0, 1, 2}});
  std::unique_ptr<CEditItem> clone(surface.Clone());
  EXPECT_EQ(clone->GetClassTag(), "QUADMESH");
  std::unique_ptr<CEditItem> converted(surface.ConvertToQuadMesh());
  ASSERT_TRUE(converted && converted->AsQuad());
  EXPECT_EQ(typeid(*converted), typeid(CEditQuad));
  EXPECT_EQ(converted->AsQuad()->GetQuadMesh()->m_Faces.GetSize(), 1);
}

// ---- selection marker ----

TEST_F(QuadBuild, ASelectedItemDrawsACrossWhenAskedTo) {
  CEditQuad* item = Add(NewQuad({CVec3(0, 0, 0), CVec3(4, 0, 0), CVec3(0, 3, 0)}, {{0, 1, 2}}));
  COverlayBatch::Clear();
  item->DrawOverlay(item);
  EXPECT_EQ(COverlayBatch::LineVertexCount(), 0);  // option off
  options[38] = 1;
  item->DrawOverlay(item);
  EXPECT_EQ(COverlayBatch::LineVertexCount(), 0);  // not selected
  scene.SelectOnly(item);
  item->DrawOverlay(item);
  ASSERT_EQ(COverlayBatch::LineVertexCount(), 6);
  const OverlayVertex* v = COverlayBatch::LineVertices();
  // Centre (2, 1.5, 0); half length 0.025 x 5.
  EXPECT_FLOAT_EQ(v[0].x, 2 - 0.125f);
  EXPECT_FLOAT_EQ(v[1].x, 2 + 0.125f);
  EXPECT_FLOAT_EQ(v[3].y, 1.5f + 0.125f);
  EXPECT_EQ(v[0].colour, 0xFFFF4400u);
  COverlayBatch::Clear();
  GetSelectTool()->selectMode = 1;  // a lasso drag under way
  SelectDragMoveCount() = 3;
  item->DrawOverlay(item);
  GetSelectTool()->selectMode = 0;
  ASSERT_EQ(COverlayBatch::LineVertexCount(), 6);
  EXPECT_EQ(COverlayBatch::LineVertices()[5].colour, 0xFFFF8800u);
  COverlayBatch::Clear();
}

// ---- thickening ----

struct ThickenCase {
  const char* name;
  std::vector<int32_t> loop;
  float t, b;
  float frontZ, backZ;  // z of the sheet's points and of their copies
};

class Thicken : public QuadBuild, public ::testing::WithParamInterface<ThickenCase> {};

TEST_P(Thicken, DoublesTheSheetAndStitchesItsBorder) {
  const ThickenCase& c = GetParam();
  std::unique_ptr<CEditQuad> item(
      NewQuad({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0)}, {{0, 1, 2, 3}}));
  QuadMesh& m = *item->GetQuadMesh();
  m.m_Colours.SetSize(4);
  for (int i = 0; i < 4; ++i) m.m_Colours[i] = 0xFF000010u + static_cast<DWORD>(i);
  item->Thicken(c.loop, c.t, c.b);
  ASSERT_EQ(m.m_Points.GetSize(), 8);
  ASSERT_EQ(m.m_UVPoints.count, 8);
  ASSERT_EQ(m.m_Faces.GetSize(), 2 + 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(m.m_Points[i].pos.z, c.frontZ, 1e-6f) << i;
    EXPECT_NEAR(m.m_Points[4 + i].pos.z, c.backZ, 1e-6f) << i;
    EXPECT_EQ(m.m_Points[4 + i].pos.x, m.m_Points[i].pos.x);
    EXPECT_EQ(m.m_UVPoints[4 + i].vertex, 4 + i);
    // The colours double with the points.
    ASSERT_EQ(m.m_Colours.count, 8);
    EXPECT_EQ(m.m_Colours[4 + i], m.m_Colours[i]);
  }
  // The back layer winds the other way.
  const QFace& back = m.m_Faces[1];
  EXPECT_EQ(back.v[0], 5);
  EXPECT_EQ(back.v[1], 4);
  EXPECT_EQ(back.v[2], 7);
  EXPECT_EQ(back.v[3], 6);
  // Rim quads from each loop entry to the next and their copies.
  for (size_t i = 0; i < c.loop.size(); ++i) {
    const QFace& rim = m.m_Faces[2 + static_cast<int32_t>(i)];
    const int32_t a = c.loop[i], n = c.loop[(i + 1) % c.loop.size()];
    EXPECT_FALSE(rim.IsTriangle());
    EXPECT_EQ(rim.uv[0], a);
    EXPECT_EQ(rim.uv[1], n);
    EXPECT_EQ(rim.uv[2], n + 4);
    EXPECT_EQ(rim.uv[3], a + 4);
    EXPECT_EQ(rim.v[2], m.m_UVPoints[n + 4].vertex);
  }
  EXPECT_EQ(m.m_TriangleCount, 12);
}

INSTANTIATE_TEST_SUITE_P(
    QuadBuild, Thicken,
    ::testing::Values(
        // Counter-clockwise seen from +z: the border normal is (0, 0, -1).
        ThickenCase{"CounterClockwise", {0, 1, 2, 3}, 1.0f, 0.1f, -0.4f, 0.4f},
        ThickenCase{"StraightWalls", {0, 1, 2, 3}, 1.0f, 0.0f, -0.5f, 0.5f},
        // Clockwise flips the normal and the layers swap sides.
        ThickenCase{"Clockwise", {3, 2, 1, 0}, 1.0f, 0.1f, 0.4f, -0.4f},
        // Without thickness the inset pushes the layers past each other.
        ThickenCase{"NoThickness", {0, 1, 2, 3}, 0.0f, 0.1f, 0.1f, -0.1f}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuadBuild, ThickeningKeepsTrianglesTrianglesAndIgnoresABadLoop) {
  std::unique_ptr<CEditQuad> item(NewQuad({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0)}, {{0, 1, 2}}));
  item->Thicken({0, 1, 7}, 1, 0);  // 7 is no UV point: nothing changes
  EXPECT_EQ(item->GetQuadMesh()->m_Points.GetSize(), 3);
  item->Thicken({0, 1, 2}, 1, 0);
  const QFace& back = item->GetQuadMesh()->m_Faces[1];
  EXPECT_TRUE(back.IsTriangle());
  EXPECT_EQ(back.v[0], 4);
  EXPECT_EQ(back.v[1], 3);
  EXPECT_EQ(back.v[2], 5);
}

// ---- sculpt map ----

class SculptMap : public QuadBuild {
 protected:
  void TearDown() override {
    std::remove(path.c_str());
    QuadBuild::TearDown();
  }
  std::vector<uint8_t> Read() {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Blue, green and red of buffer pixel (column, row); row 0 is the top,
  // stored last.
  static std::array<int, 3> Pixel(const std::vector<uint8_t>& file, int column, int row) {
    const size_t at = 54 + static_cast<size_t>(127 - row) * 384 + static_cast<size_t>(column) * 3;
    return {file[at], file[at + 1], file[at + 2]};
  }
  // Two points stamped at two UV points, no faces.
  CEditQuad* Stamps(const CVec3& a, const CVec3& b, float ua, float ub) {
    CEditQuad* item = NewQuad({a, b}, {});
    QuadMesh& m = *item->GetQuadMesh();
    m.m_UVPoints[0].u = m.m_UVPoints[0].v = ua;
    m.m_UVPoints[1].u = m.m_UVPoints[1].v = ub;
    return item;
  }
  std::string path = ::testing::TempDir() + "sculpt_" + std::to_string(getpid()) + ".BMP";
};

TEST_F(SculptMap, AnEmptyMeshWritesNoFile) {
  CEditQuad item;
  EXPECT_FALSE(item.WriteSculptMap(path));
  item.WriteClaylingMap(path);
  EXPECT_TRUE(Read().empty());
}

struct StampCase {
  const char* name;
  bool uniform;
  std::array<int, 3> low, high;  // blue, green, red at the two corners
};

class SculptStamps : public SculptMap, public ::testing::WithParamInterface<StampCase> {};

TEST_P(SculptStamps, ScaleTheBoxIntoTheColourRange) {
  const StampCase& c = GetParam();
  options[17] = c.uniform;
  // A box of extents 2 x 1 x 1 away from the origin.
  std::unique_ptr<CEditQuad> item(Stamps(CVec3(4, 9.5f, -3.5f), CVec3(6, 10.5f, -2.5f), 0, 1));
  ASSERT_TRUE(item->WriteSculptMap(path));
  const std::vector<uint8_t> file = Read();
  ASSERT_EQ(file.size(), 54u + 128u * 128u * 3u);
  EXPECT_EQ(Pixel(file, 0, 0), c.low);
  EXPECT_EQ(Pixel(file, 127, 127), c.high);  // (1, 1) is clamped into the last pixel
  EXPECT_EQ(Pixel(file, 64, 64), (std::array<int, 3>{0, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(SculptMap, SculptStamps,
                         ::testing::Values(StampCase{"LargestExtent", false, {63, 255, 63}, {191, 0, 191}},
                                           StampCase{"EachAxis", true, {0, 255, 0}, {255, 0, 255}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SculptMap, AFlatAxisSitsInTheMiddleInsteadOfDividingByZero) {
  options[17] = 1;  // every axis on its own: z has no extent
  std::unique_ptr<CEditQuad> item(Stamps(CVec3(0, 0, 1), CVec3(2, 2, 1), 0, 0.996f));
  ASSERT_TRUE(item->WriteSculptMap(path));
  const std::vector<uint8_t> file = Read();
  EXPECT_EQ(Pixel(file, 0, 0), (std::array<int, 3>{0, 255, 127}));
  // trunc(128 x 0.996 + 0.5) = 127.
  EXPECT_EQ(Pixel(file, 127, 127), (std::array<int, 3>{255, 0, 127}));
  // All points on one spot: no extent at all.
  options[17] = 0;
  std::unique_ptr<CEditQuad> spot(Stamps(CVec3(3, 3, 3), CVec3(3, 3, 3), 0, 1));
  ASSERT_TRUE(spot->WriteSculptMap(path));
  EXPECT_EQ(Pixel(Read(), 0, 0), (std::array<int, 3>{127, 127, 127}));
}

TEST_F(SculptMap, FacesFillTheirUVFootprintWithInterpolatedPositions) {
  std::unique_ptr<CEditQuad> item(
      NewQuad({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0)}, {{0, 1, 2, 3}}));
  ASSERT_TRUE(item->WriteSculptMap(path));
  const std::vector<uint8_t> file = Read();
  // Around the middle: x and y near 0.5 of the box, z in the middle.
  const std::array<int, 3> mid = Pixel(file, 64, 64);
  EXPECT_NEAR(mid[0], 128, 3);
  EXPECT_NEAR(mid[1], 127, 3);
  EXPECT_EQ(mid[2], 127);
  // Every pixel is reached: red (z) is 127 everywhere.
  for (int r = 0; r < 128; r += 9)
    for (int col = 0; col < 128; col += 7) EXPECT_EQ(Pixel(file, col, r)[2], 127) << col << "," << r;
}

TEST_F(SculptMap, AFaceSmallerThanHalfAPixelWritesOnePixel) {
  std::unique_ptr<CEditQuad> item(NewQuad({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 1)}, {{0, 1, 2}}));
  QuadMesh& m = *item->GetQuadMesh();
  for (int k = 0; k < 3; ++k) m.m_UVPoints[k].u = m.m_UVPoints[k].v = 0.3f + 0.001f * k;
  ASSERT_TRUE(item->WriteSculptMap(path));
  const std::vector<uint8_t> file = Read();
  int lit = 0;
  for (int r = 0; r < 128; ++r)
    for (int col = 0; col < 128; ++col) lit += Pixel(file, col, r) != std::array<int, 3>{0, 0, 0};
  EXPECT_LE(lit, 2);  // one fill pixel, and the UV stamps rounded to the next pixel
  EXPECT_NE(Pixel(file, 38, 38), (std::array<int, 3>{0, 0, 0}));  // trunc(0.3 x 128)
}

TEST_F(SculptMap, AFailedSaveIsReported) {
  std::unique_ptr<CEditQuad> item(NewSheet(0, 1));
  const std::string bad = ::testing::TempDir() + "no_such_dir_" + std::to_string(getpid()) + "/x.BMP";
  EXPECT_FALSE(item->WriteSculptMap(bad));
  ::testing::internal::CaptureStderr();
  item->WriteClaylingMap(bad);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Could not write the sculpt map"), std::string::npos) << said;
}

// ---- vertex utilities ----

TEST_F(QuadBuild, FindUVPointOfVertexSearchesFromTheStartIndex) {
  UVPointStore store;
  store.Append(QUVPoint{0.1f, 0.2f, 5, 0});
  store.Append(QUVPoint{0.3f, 0.4f, 6, 0});
  EXPECT_EQ(FindUVPointOfVertex(6, 0, store), 1);
  EXPECT_EQ(FindUVPointOfVertex(5, 0, store), 0);
  // Past every UV point of vertex 5: a new (0, 0) point, marked.
  EXPECT_EQ(FindUVPointOfVertex(5, 1, store), 2);
  ASSERT_EQ(store.count, 3);
  EXPECT_EQ(store[2].vertex, 5);
  EXPECT_EQ(store[2].u, 0.0f);
  EXPECT_EQ(store[2].flags, 1);
}

TEST_F(QuadBuild, SplittingAtCreasesGivesEveryCubeCornerThreePoints) {
  std::unique_ptr<CEditQuad> cube(NewQuad({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0),
                                           CVec3(0, 0, 1), CVec3(1, 0, 1), CVec3(1, 1, 1), CVec3(0, 1, 1)},
                                          {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6},
                                           {3, 0, 4, 7}}));
  QuadMesh& m = *cube->GetQuadMesh();
  SplitVerticesAtCreases(m.m_Points, m.m_UVPoints, m.m_Faces);
  EXPECT_EQ(m.m_Points.GetSize(), 24);
  EXPECT_EQ(m.m_UVPoints.count, 24);
  for (int32_t f = 0; f < 6; ++f)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m.m_Faces[f].uv[k], m.m_Faces[f].v[k]);
  // A flat pair of quads keeps its shared points.
  std::unique_ptr<CEditQuad> flat(
      NewQuad({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(2, 0, 0), CVec3(0, 1, 0), CVec3(1, 1, 0), CVec3(2, 1, 0)},
              {{0, 1, 4, 3}, {1, 2, 5, 4}, {0, 4, 3}}));
  QuadMesh& f = *flat->GetQuadMesh();
  f.m_Faces.SetSize(2);
  SplitVerticesAtCreases(f.m_Points, f.m_UVPoints, f.m_Faces);
  EXPECT_EQ(f.m_Points.GetSize(), 6);
}

TEST_F(QuadBuild, UnweldingGivesEveryCornerAPointOfItsOwn) {
  std::unique_ptr<CEditQuad> item(NewQuad({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0)},
                                          {{0, 1, 2, 3}, {0, 2, 3}}));
  QuadMesh& m = *item->GetQuadMesh();
  UnweldFaceCorners(m.m_Points, m.m_UVPoints, m.m_Faces);
  EXPECT_EQ(m.m_Points.GetSize(), 7);
  EXPECT_TRUE(m.m_Faces[1].IsTriangle());
  EXPECT_EQ(m.m_Points[m.m_Faces[1].v[1]].pos, CVec3(1, 1, 0));
  EXPECT_EQ(m.m_UVPoints[6].u, 0.0f);  // x of point 6
}

// ---- conversion to the adaptive mesh item ----

// The adaptive mesh keeps the polygon mesh's own vertices: points are never
// welded by position, quads split along their first diagonal.
struct ToDynaCase {
  const char* name;
  std::vector<CVec3> points;
  FaceList faces;
  int32_t triangles;
  int32_t halfEdges;
  std::vector<std::array<int32_t, 3>> firstCorners;  // of the leading triangles
};

class ConvertToDyna : public QuadSceneFixture, public ::testing::WithParamInterface<ToDynaCase> {};

TEST_P(ConvertToDyna, KeepsPointsColoursUVsMaskAndPlacement) {
  const ToDynaCase& c = GetParam();
  std::unique_ptr<CEditQuad> quad(NewQuad(c.points, c.faces));
  QuadMesh& q = *quad->GetQuadMesh();
  const int32_t n = q.VertexCount();
  q.m_Colours.SetSize(n);
  for (int32_t i = 0; i < n; ++i) {
    q.m_Colours[i] = 0x10203000u + DWORD(i);
    q.m_Points[i].mask = 0.125f * float(i);
  }
  q.m_MaskActive = 1;
  quad->group.id = 42;
  D3DXMatrixTranslation(&quad->worldMatrix, 1, 2, 3);

  std::unique_ptr<CEditItem> made(quad->ConvertToDynaMesh());
  ASSERT_TRUE(made && made->AsDyna());
  DynaMesh& m = *made->AsDyna()->GetDynaMesh();
  ASSERT_EQ(m.VertexCount(), n);
  EXPECT_EQ(m.FaceCount(), c.triangles);
  EXPECT_EQ(m.HalfEdgeCount(), c.halfEdges);
  ASSERT_EQ(m.m_Colours.count, n);
  for (int32_t i = 0; i < n; ++i) {
    EXPECT_EQ(m.V(i).pos, c.points[size_t(i)]) << i;
    EXPECT_FLOAT_EQ(m.V(i).mask, 0.125f * float(i)) << i;
    EXPECT_EQ(m.m_Colours[i], 0x10203000u + DWORD(i)) << i;
  }
  ASSERT_EQ(m.m_UVPoints.count, q.m_UVPoints.count);
  for (int32_t i = 0; i < q.m_UVPoints.count; ++i) {
    EXPECT_EQ(m.m_UVPoints[i].vertex, q.m_UVPoints[i].vertex);
    EXPECT_FLOAT_EQ(m.m_UVPoints[i].u, q.m_UVPoints[i].u);
  }
  for (size_t t = 0; t < c.firstCorners.size(); ++t) {
    int32_t a, b, cc, d;
    m.FaceVertices(int32_t(t), a, b, cc, d);
    EXPECT_EQ((std::array<int32_t, 3>{a, b, cc}), c.firstCorners[t]) << t;
  }
  EXPECT_EQ(m.m_MaskActive, 1);
  EXPECT_EQ(made->group.id, 42);
  EXPECT_FLOAT_EQ(made->worldMatrix._43, 3.0f);
  // The source is left as it was.
  EXPECT_EQ(q.m_Faces.GetSize(), int32_t(c.faces.size()));
}

INSTANTIATE_TEST_SUITE_P(
    QuadBuild, ConvertToDyna,
    ::testing::Values(
        // Two quads on a shared edge: 4 triangles, 9 edges.
        ToDynaCase{"QuadsSharingAnEdge",
                   {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(2, 0, 0), CVec3(0, 1, 0), CVec3(1, 1, 0), CVec3(2, 1, 0)},
                   {{0, 1, 4, 3}, {1, 2, 5, 4}},
                   4,
                   18,
                   {{0, 1, 4}, {0, 4, 3}, {1, 2, 5}}},
        // Two triangles that touch only by position stay apart: 6 edges, not 5.
        ToDynaCase{"CoincidentPointsStayApart",
                   {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0)},
                   {{0, 1, 2}, {3, 4, 5}},
                   2,
                   12,
                   {{0, 1, 2}, {3, 4, 5}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
