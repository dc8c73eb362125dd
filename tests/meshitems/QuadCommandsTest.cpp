// The "Misc" mesh commands on the selected polygon mesh item, sent through
// the bus to items in a scene: mirror, delete the mirrored half, detach,
// explode, connected mask, extrude, reverse, join, convert, the UV
// projections and the boundary extraction.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

#include "app/AppServices.h"
#include "../mesh/MainViewCamera.h"
#include "../app/PlainTestItem.h"
#include "QuadTestUtil.h"
#include "tests/app/FrameProbe.h"
#include "curves/CEditPath.h"
#include "curves/CEditSketch.h"
#include "tools/Cursor3D.h"

namespace {

// A grid of quads over [x0, x1] x [y0, y1] in the plane z = 0 with steps of
// 0.5, counter-clockwise seen from +z; the quads whose lower left corner is
// listed are left out.
CEditQuad* Grid(float x0, float x1, float y0, float y1, std::set<std::pair<float, float>> holes = {}) {
  const int nx = static_cast<int>(std::lround((x1 - x0) / 0.5f)), ny = static_cast<int>(std::lround((y1 - y0) / 0.5f));
  std::vector<CVec3> points;
  for (int j = 0; j <= ny; ++j)
    for (int i = 0; i <= nx; ++i) points.emplace_back(x0 + 0.5f * i, y0 + 0.5f * j, 0);
  FaceList faces;
  auto at = [nx](int i, int j) { return j * (nx + 1) + i; };
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i)
      if (!holes.count({x0 + 0.5f * i, y0 + 0.5f * j}))
        faces.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
  return NewQuad(points, faces);
}

// Sides used by exactly one face.
std::vector<std::pair<int32_t, int32_t>> OpenSides(const QuadMesh& m) {
  std::map<std::pair<int32_t, int32_t>, int> count;
  for (int32_t f = 0; f < m.m_Faces.GetSize(); ++f) {
    const QFace& q = m.m_Faces[f];
    const int n = q.CornerCount();
    for (int k = 0; k < n; ++k) {
      const int32_t a = q.v[k], b = q.v[(k + 1) % n];
      ++count[{std::min(a, b), std::max(a, b)}];
    }
  }
  std::vector<std::pair<int32_t, int32_t>> out;
  for (const auto& [side, n] : count)
    if (n == 1) out.push_back(side);
  return out;
}

bool HasPoint(const QuadMesh& m, const CVec3& p) {
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i)
    if ((m.m_Points[i].pos - p).Length() < 1e-5f) return true;
  return false;
}

DWORD ColourOf(const CVec3& p) {
  return 0xFF000000u | (static_cast<DWORD>(std::lround(p.y * 2)) << 8) | static_cast<DWORD>(std::lround(std::fabs(p.x) * 2));
}

class QuadCommands : public QuadSceneFixture {
 protected:
  CEditQuad* Select(CEditQuad* item) {
    Add(item);
    scene.SelectOnly(item);
    return item;
  }
  void Send(const std::string& line) { router.Execute(line); }
};

// ---- Mirror ----

TEST_F(QuadCommands, MirrorClosesTheSeamOnThePlaneAndLeavesHolesWhereTheyAre) {
  CEditQuad* item = Select(Grid(0, 3, 0, 2, {{2.0f, 1.0f}}));
  QuadMesh& m = *item->GetQuadMesh();
  m.m_Colours.SetSize(m.m_Points.GetSize());
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) m.m_Colours[i] = ColourOf(m.m_Points[i].pos);
  Send("!Misc:Mesh:Mirror");
  ASSERT_GT(m.m_Faces.GetSize(), 0);
  // The hole's corners keep their x on both sides.
  for (const CVec3& p : {CVec3(2, 1, 0), CVec3(2.5f, 1, 0), CVec3(2, 1.5f, 0), CVec3(-2, 1, 0), CVec3(-2.5f, 1, 0)})
    EXPECT_TRUE(HasPoint(m, p)) << p.x << "," << p.y;
  // Every point off the plane has its mirror image; no open side runs along
  // the plane.
  int onPlane = 0;
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) {
    const CVec3& p = m.m_Points[i].pos;
    if (p.x == 0) ++onPlane;
    else EXPECT_TRUE(HasPoint(m, CVec3(-p.x, p.y, p.z)));
  }
  EXPECT_GT(onPlane, 0);
  for (const auto& [a, b] : OpenSides(m))
    EXPECT_FALSE(m.m_Points[a].pos.x == 0 && m.m_Points[b].pos.x == 0) << a << "-" << b;
  // One colour per point, mirrored points showing the colour of their source.
  ASSERT_EQ(m.m_Colours.count, m.m_Points.GetSize());
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) EXPECT_EQ(m.m_Colours[i], ColourOf(m.m_Points[i].pos)) << i;
  // The mirrored faces wind the opposite way, so both halves face +z.
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) EXPECT_NEAR(m.m_Points[i].normal.z, 1.0f, 1e-4f) << i;
}

// A closed square tube along x with rings at x = -1.5, -0.5, 0.5 and 1.5:
// the cut runs between rings far from the plane, and the mirror must still
// close the tube.
TEST_F(QuadCommands, MirrorOfACoarseClosedMeshLeavesNoOpenSeam) {
  const float xs[4] = {-1.5f, -0.5f, 0.5f, 1.5f};
  const float ring[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  std::vector<CVec3> points;
  for (float x : xs)
    for (const auto& yz : ring) points.emplace_back(x, yz[0], yz[1]);
  FaceList faces;
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 4; ++j)
      faces.push_back({4 * k + j, 4 * k + (j + 1) % 4, 4 * (k + 1) + (j + 1) % 4, 4 * (k + 1) + j});
  faces.push_back({3, 2, 1, 0});
  faces.push_back({12, 13, 14, 15});
  CEditQuad* item = Select(NewQuad(points, faces));
  Send("!Misc:Mesh:Mirror");
  const QuadMesh& m = *item->GetQuadMesh();
  ASSERT_GT(m.m_Faces.GetSize(), 0);
  EXPECT_TRUE(OpenSides(m).empty());
  // The seam ring lies on the plane, shared by both halves.
  int onPlane = 0;
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) onPlane += m.m_Points[i].pos.x == 0;
  EXPECT_EQ(onPlane, 4);
}

TEST_F(QuadCommands, MirrorOfAMeshWhollyOnTheNegativeSideLeavesItEmpty) {
  CEditQuad* item = Select(Grid(-3, -1, 0, 1));
  Send("!Misc:Mesh:Mirror");
  EXPECT_EQ(item->GetQuadMesh()->m_Faces.GetSize(), 0);
  EXPECT_EQ(item->GetQuadMesh()->m_Points.GetSize(), 0);
}

// Which triangles survive deleting the mirrored half, by their corner x.
struct HalfCase {
  float x0, x1, x2;
  bool kept;
};

class MirrorHalf : public QuadCommands, public ::testing::WithParamInterface<HalfCase> {};

TEST_P(MirrorHalf, KeepsFacesReachingPastThePlaneOnAverage) {
  const HalfCase& c = GetParam();
  std::unique_ptr<CEditQuad> item(NewQuad({CVec3(c.x0, 0, 0), CVec3(c.x1, 1, 0), CVec3(c.x2, 0, 1)}, {{0, 1, 2}}));
  item->DeleteMirrorHalf();
  EXPECT_EQ(item->GetQuadMesh()->m_Faces.GetSize(), c.kept ? 1 : 0);
  EXPECT_EQ(item->GetQuadMesh()->m_Points.GetSize(), c.kept ? 3 : 0);
}

INSTANTIATE_TEST_SUITE_P(QuadCommands, MirrorHalf,
                         ::testing::Values(HalfCase{0.01f, 0.01f, -0.005f, true},
                                           HalfCase{0.002f, -0.003f, -0.003f, false},
                                           HalfCase{0.001f, 0.0005f, 0, false},
                                           HalfCase{-1, -1, -1, false}));

TEST_F(QuadCommands, DeleteMirrorLeavesOnlyThePositiveHalf) {
  CEditQuad* item = Select(Grid(-2, 2, 0, 2));
  Send("!Misc:Mesh:DeleteMirror");
  const QuadMesh& m = *item->GetQuadMesh();
  ASSERT_GT(m.m_Faces.GetSize(), 0);
  for (int32_t f = 0; f < m.m_Faces.GetSize(); ++f) {
    const QFace& q = m.m_Faces[f];
    EXPECT_TRUE(q.IsTriangle());
    float sum = 0;
    for (int k = 0; k < 3; ++k) sum += m.m_Points[q.v[k]].pos.x;
    EXPECT_GE(sum / 3, 0.001f);
  }
}

// ---- Detach, Explode, Connected ----

TEST_F(QuadCommands, DetachSplitsOffTheMaskedFacesAndSelectsThem) {
  CEditQuad* item = Select(Grid(0, 1, 0, 0.5f));  // two quads sharing a side
  QuadMesh& m = *item->GetQuadMesh();
  m.m_MaskActive = 1;
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) m.m_Points[i].mask = m.m_Points[i].pos.x >= 0.5f ? 1.0f : 0.0f;
  Send("!Misc:Mesh:Detach");
  const std::vector<CEditQuad*> quads = QuadItems();
  ASSERT_EQ(quads.size(), 2u);
  for (CEditQuad* q : quads) EXPECT_NE(q, item);
  // The unmasked face first, the masked one second and selected.
  EXPECT_EQ(quads[0]->GetQuadMesh()->m_Points[0].pos, CVec3(0, 0, 0));
  EXPECT_EQ(quads[1]->GetQuadMesh()->m_Points[0].pos, CVec3(0.5f, 0, 0));
  EXPECT_EQ(scene.GetSelectedItem(), quads[1]);
  EXPECT_EQ(scene.GetSelectionCount(), 1);
  EXPECT_NE(quads[0]->GetId(), quads[1]->GetId());
  // The parts carry UV points of their own, in range.
  for (CEditQuad* q : quads) {
    const QuadMesh& p = *q->GetQuadMesh();
    ASSERT_EQ(p.m_Faces.GetSize(), 1);
    EXPECT_EQ(p.m_Points.GetSize(), 4);
    EXPECT_EQ(p.m_UVPoints.count, 4);
    EXPECT_EQ(p.m_Colours.count, 0);
  }
}

struct DetachNothingCase {
  const char* name;
  bool maskActive;
  float weight;
};

class DetachNothing : public QuadCommands, public ::testing::WithParamInterface<DetachNothingCase> {};

TEST_P(DetachNothing, LeavesTheItemInPlace) {
  CEditQuad* item = Select(Grid(0, 1, 0, 0.5f));
  QuadMesh& m = *item->GetQuadMesh();
  m.m_MaskActive = GetParam().maskActive;
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) m.m_Points[i].mask = GetParam().weight;
  Send("!Misc:Mesh:Detach");
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(scene.items[0], item);
  EXPECT_EQ(item->Detach(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(QuadCommands, DetachNothing,
                         ::testing::Values(DetachNothingCase{"EverythingMasked", true, 1.0f},
                                           DetachNothingCase{"NothingMasked", true, 0.0f},
                                           DetachNothingCase{"MaskOff", false, 1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct ExplodeCase {
  const char* name;
  std::vector<CVec3> points;
  FaceList faces;
  size_t parts;
};

class Explode : public QuadCommands, public ::testing::WithParamInterface<ExplodeCase> {};

TEST_P(Explode, MakesOneItemPerPartSharingPoints) {
  const ExplodeCase& c = GetParam();
  CEditQuad* item = Select(NewQuad(c.points, c.faces));
  Send("!Misc:Mesh:Explode");
  const std::vector<CEditQuad*> quads = QuadItems();
  ASSERT_EQ(quads.size(), c.parts);
  for (CEditQuad* q : quads) EXPECT_NE(q, item);
  // In face order: the first part starts at the first face's first point.
  EXPECT_EQ(quads[0]->GetQuadMesh()->m_Points[0].pos, c.points[static_cast<size_t>(c.faces[0][0])]);
  for (CEditQuad* q : quads)
    for (int32_t f = 0; f < q->GetQuadMesh()->m_Faces.GetSize(); ++f) {
      const QFace& face = q->GetQuadMesh()->m_Faces[f];
      if (face.IsTriangle()) EXPECT_EQ(face.uv[3], face.uv[2]);
    }
}

const std::vector<CVec3> kEight = {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0),
                                   CVec3(2, 1, 0), CVec3(2, 2, 0), CVec3(1, 2, 0), CVec3(5, 5, 0)};

INSTANTIATE_TEST_SUITE_P(
    QuadCommands, Explode,
    ::testing::Values(ExplodeCase{"SharingOnePoint", kEight, {{0, 1, 2, 3}, {2, 4, 5, 6}}, 1},
                      ExplodeCase{"Disjoint", kEight, {{4, 5, 6}, {0, 1, 3}}, 2},
                      ExplodeCase{"ThreeWithAChain", kEight, {{0, 1, 2}, {7, 4, 5}, {2, 3, 6}}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuadCommands, ConnectedGrowsTheMaskThroughSharedPoints) {
  CEditQuad* item =
      Select(NewQuad(kEight, {{0, 1, 2, 3}, {2, 4, 5, 6}, {7, 7, 7}}));
  QuadMesh& m = *item->GetQuadMesh();
  // The third face is a lone point: a face on its own.
  m.m_Faces[2].SetTriangle(7, 7, 7, 7, 7, 7);
  Send("!Misc:Mesh:Connected");  // the mask is off: nothing happens
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(m.m_Points[i].mask, 0.0f);
  m.m_MaskActive = 1;
  m.m_Points[0].mask = 0.2f;
  Send("!Misc:Mesh:Connected");
  for (int32_t i = 0; i < 7; ++i) EXPECT_EQ(m.m_Points[i].mask, 1.0f) << i;
  EXPECT_EQ(m.m_Points[7].mask, 0.0f);
}

// ---- Extrude, Reverse, Join, Convert ----

TEST_F(QuadCommands, ExtrudeUsesTheBrushSizeAndDropsTheColours) {
  GetWarpCursor()->size = 10.0f;
  CEditQuad* item = Select(Grid(0, 1, 0, 1));
  QuadMesh& m = *item->GetQuadMesh();
  m.m_MaskActive = 1;
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) m.m_Points[i].mask = 1;
  m.m_Colours.SetSize(m.m_Points.GetSize());
  QuadMesh expected;
  expected = m;
  expected.Extrude(2.0f, 0.1f, false);
  Send("!Misc:Mesh:Extrude");
  ASSERT_EQ(m.m_Points.GetSize(), expected.m_Points.GetSize());
  ASSERT_GT(m.m_Points.GetSize(), 9);
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) EXPECT_VEC3_NEAR(m.m_Points[i].pos, expected.m_Points[i].pos, 1e-6f);
  EXPECT_EQ(m.m_Colours.count, 0);
  EXPECT_EQ(m.m_Colours.capacity, 0);
}

TEST_F(QuadCommands, ReverseFlipsEveryFace) {
  CEditQuad* item = Select(NewQuad({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 1, 0)}, {{0, 1, 2}}));
  EXPECT_NEAR(item->GetQuadMesh()->m_Points[0].normal.z, 1.0f, 1e-5f);
  Send("!Misc:Mesh:Reverse");
  const QFace& q = item->GetQuadMesh()->m_Faces[0];
  EXPECT_EQ(q.v[0], 1);
  EXPECT_EQ(q.v[1], 0);
  EXPECT_NEAR(item->GetQuadMesh()->m_Points[0].normal.z, -1.0f, 1e-5f);
}

TEST_F(QuadCommands, JoinReplacesTheSelectionByOneWhiteMeshItem) {
  CEditQuad* a = Select(Grid(0, 1, 0, 0.5f));
  CEditQuad* b = Add(NewQuad({CVec3(5, 0, 0), CVec3(6, 0, 0), CVec3(5, 1, 0)}, {{0, 1, 2}}));
  scene.AddToSelection(b);
  a->SetColourArgb(0xFF102030);
  const int32_t oldIds = std::max(a->GetId(), b->GetId());
  Send("!Misc:Mesh:Join");
  ASSERT_EQ(scene.items.size(), 1u);
  CEditQuad* joined = scene.items[0]->AsQuad();
  ASSERT_TRUE(joined);
  EXPECT_GT(joined->GetId(), oldIds);
  EXPECT_EQ(joined->GetColourArgb(), 0xFFFFFFFFu);
  const QuadMesh& m = *joined->GetQuadMesh();
  EXPECT_EQ(m.m_Points.GetSize(), 9);
  // The two quads come back as quads, the triangle as a triangle.
  EXPECT_EQ(joined->GetExportFaceCount(), 5);
  EXPECT_EQ(m.m_Faces.GetSize(), 3);
}

TEST_F(QuadCommands, ConvertLeavesAPolygonMeshItemAsItIs) {
  CEditQuad* item = Select(Grid(0, 1, 0, 1));
  const int32_t id = item->GetId();
  Send("!Misc:Mesh:Convert");
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(scene.items[0], item);
  EXPECT_EQ(item->GetId(), id);
}

TEST_F(QuadCommands, WithoutASelectedMeshItemTheCommandsDoNothing) {
  auto* sketch = new CEditSketch();
  Add(sketch);
  CEditQuad* quad = Add(Grid(0, 1, 0, 1));
  scene.SelectOnly(sketch);
  for (const char* a : {"Mirror", "DeleteMirror", "Detach", "Explode", "Connected", "Extrude", "Reverse",
                        "UVFrontBack", "UVPersp", "BevelledStitch", "NoSuchWord"})
    Send(std::string("!Misc:Mesh:") + a);
  EXPECT_EQ(scene.items.size(), 2u);
  EXPECT_EQ(quad->GetQuadMesh()->m_Faces.GetSize(), 4);
  EXPECT_EQ(quad->GetQuadMesh()->m_Faces[0].v[1], 1);
}

// ---- UV projections ----

TEST_F(QuadCommands, FrontAndBackProjectionFillsTheHalvesSideBySide) {
  const std::vector<CVec3> square = {CVec3(-2, -1, 0), CVec3(2, -1, 0), CVec3(2, 1, 0), CVec3(-2, 1, 0)};
  // Counter-clockwise seen from +z: the front half, u in [0, 0.5].
  CEditQuad* front = Select(NewQuad(square, {{0, 1, 2, 3}}));
  Send("!Misc:Mesh:UVFrontBack");
  const QuadMesh& f = *front->GetQuadMesh();
  ASSERT_EQ(f.m_UVPoints.count, 4);
  EXPECT_VEC3_NEAR(CVec3(f.m_UVPoints[0].u, f.m_UVPoints[0].v, 0), CVec3(0, 1, 0), 1e-6f);
  EXPECT_VEC3_NEAR(CVec3(f.m_UVPoints[2].u, f.m_UVPoints[2].v, 0), CVec3(0.5f, 0, 0), 1e-6f);
  // Wound the other way: the back half, mirrored in u.
  CEditQuad* back = Select(NewQuad(square, {{3, 2, 1, 0}}));
  Send("!Misc:Mesh:UVFrontBack");
  const QuadMesh& b = *back->GetQuadMesh();
  ASSERT_EQ(b.m_UVPoints.count, 4);
  EXPECT_EQ(b.m_UVPoints[0].vertex, 3);
  EXPECT_VEC3_NEAR(CVec3(b.m_UVPoints[0].u, b.m_UVPoints[0].v, 0), CVec3(1, 0, 0), 1e-6f);  // (-2, 1)
  EXPECT_VEC3_NEAR(CVec3(b.m_UVPoints[2].u, b.m_UVPoints[2].v, 0), CVec3(0.5f, 1, 0), 1e-6f);  // (2, -1)
}

TEST_F(QuadCommands, FrontAndBackProjectionGivesSharedPointsOneUVPointPerSide) {
  // Two triangles over the same three points, one facing each way.
  CEditQuad* item = Select(NewQuad({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(0, 2, 0)}, {{0, 1, 2}, {2, 1, 0}}));
  Send("!Misc:Mesh:UVFrontBack");
  const QuadMesh& m = *item->GetQuadMesh();
  EXPECT_EQ(m.m_UVPoints.count, 6);
  for (int32_t f = 0; f < 2; ++f) {
    EXPECT_EQ(m.m_Faces[f].uv[3], m.m_Faces[f].uv[2]);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(m.m_UVPoints[m.m_Faces[f].uv[k]].vertex, m.m_Faces[f].v[k]);
  }
  // minY (0) is not below minX (0): side by side.
  EXPECT_NEAR(m.m_UVPoints[m.m_Faces[1].uv[2]].u, 1.0f, 1e-6f);  // point 0 on the back
}

// A flat extent in x or y gives finite coordinates at the low end.
TEST_F(QuadCommands, ProjectionsOfAMeshWithoutExtentStayFinite) {
  MainViewCamera camera(CVec3(0, 0, -5), CVec3(0, 0, 0));
  // A triangle in the plane x = 1, seen edge-on by both projections along u.
  CEditQuad* item = Select(NewQuad({CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(1, 0, 1)}, {{0, 1, 2}}));
  for (const char* line : {"!Misc:Mesh:UVFrontBack", "!Misc:Mesh:UVPersp"}) {
    Send(line);
    const QuadMesh& m = *item->GetQuadMesh();
    ASSERT_EQ(m.m_UVPoints.count, 3) << line;
    for (int32_t k = 0; k < 3; ++k) {
      EXPECT_TRUE(std::isfinite(m.m_UVPoints[k].u)) << line;
      EXPECT_TRUE(std::isfinite(m.m_UVPoints[k].v)) << line;
    }
  }
  // The camera's right axis is (-1, 0, 0) here: every point has a = -1, u = 0.
  EXPECT_EQ(item->GetQuadMesh()->m_UVPoints[0].u, 0.0f);
}

TEST_F(QuadCommands, CameraProjectionSpansTheUnitSquare) {
  MainViewCamera camera(CVec3(0, 0, -5), CVec3(0, 0, 0), CVec3(0, 2, 0));
  CEditQuad* item = Select(NewQuad({CVec3(0, 0, 0), CVec3(3, 0, 0), CVec3(3, 2, 1), CVec3(0, 2, 1)}, {{0, 1, 2, 3}}));
  Send("!Misc:Mesh:UVPersp");
  const QuadMesh& m = *item->GetQuadMesh();
  ASSERT_EQ(m.m_UVPoints.count, 4);
  // right = (look - eye) x up = (0, 0, 5) x (0, 2, 0) = (-10, 0, 0), normalised.
  EXPECT_NEAR(m.m_UVPoints[1].u, 0.0f, 1e-6f);  // x 3: smallest right-coordinate
  EXPECT_NEAR(m.m_UVPoints[0].u, 1.0f, 1e-6f);
  EXPECT_NEAR(m.m_UVPoints[2].v, 0.0f, 1e-6f);  // highest along up
  EXPECT_NEAR(m.m_UVPoints[0].v, 1.0f, 1e-6f);
}

// ---- Boundary extraction ----

TEST_F(QuadCommands, ExtractBoundaryOfOneQuadStartsAtTheCornerNearestTheOrigin) {
  Select(NewQuad({CVec3(2, 2, 0), CVec3(1, 2, 0), CVec3(1, 1, 0), CVec3(2, 1, 0)}, {{0, 1, 2, 3}}));
  Send("!Misc:Extract:Boundary");
  ASSERT_EQ(scene.items.size(), 2u);
  CEditItem* sketch = scene.items[1];
  EXPECT_EQ(scene.GetSelectedItem(), sketch);
  EXPECT_EQ(sketch->properties.name.rfind("Boundary", 0), 0u);
  ASSERT_EQ(sketch->GetCurveCount(), 1);
  const std::vector<CVec3>& p = dynamic_cast<CEditPath*>(sketch->GetCurve(0))->GetPolyLine()->GetPoints();
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0], CVec3(1, 1, 0));
  EXPECT_EQ(p[1], CVec3(2, 1, 0));  // following the face's corner order
  EXPECT_EQ(p[4], p[0]);
}

struct BoundaryCase {
  const char* name;
  std::vector<CVec3> points;
  FaceList faces;
  int curves;  // 0: no item added
};

class ExtractBoundary : public QuadCommands, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(ExtractBoundary, GivesOneCurvePerClosedLoopWithoutJunction) {
  const BoundaryCase& c = GetParam();
  Select(NewQuad(c.points, c.faces));
  Send("!Misc:Extract:Boundary");
  if (c.curves == 0) {
    EXPECT_EQ(scene.items.size(), 1u);
    return;
  }
  ASSERT_EQ(scene.items.size(), 2u);
  EXPECT_EQ(scene.items[1]->GetCurveCount(), c.curves);
}

const std::vector<CVec3> kCube = {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0),
                                  CVec3(0, 0, 1), CVec3(1, 0, 1), CVec3(1, 1, 1), CVec3(0, 1, 1)};

INSTANTIATE_TEST_SUITE_P(
    QuadCommands, ExtractBoundary,
    ::testing::Values(
        BoundaryCase{"ClosedBox",
                     kCube,
                     {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}},
                     0},
        BoundaryCase{"TwoSeparateQuads", kEight, {{0, 1, 2, 3}, {4, 5, 7}}, 2},
        // Two loops meeting at point 2 start two boundary edges there.
        BoundaryCase{"LoopsSharingAPoint", kEight, {{0, 1, 2, 3}, {2, 4, 5, 6}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuadCommands, ExtractBoundaryOfAMaskFollowsTheMaskedFace) {
  CEditQuad* item = Select(Grid(0, 1, 0, 0.5f));
  QuadMesh& m = *item->GetQuadMesh();
  m.m_MaskActive = 1;
  for (int32_t i = 0; i < m.m_Points.GetSize(); ++i) m.m_Points[i].mask = m.m_Points[i].pos.x >= 0.5f ? 1.0f : 0.0f;
  Send("!Misc:Extract:Boundary");
  ASSERT_EQ(scene.items.size(), 2u);
  ASSERT_EQ(scene.items[1]->GetCurveCount(), 1);
  const std::vector<CVec3>& p = dynamic_cast<CEditPath*>(scene.items[1]->GetCurve(0))->GetPolyLine()->GetPoints();
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0], CVec3(0.5f, 0, 0));
  for (const CVec3& q : p) EXPECT_GE(q.x, 0.5f);
}

TEST_F(QuadCommands, ItemMessagesAskForARedrawAndReachTheItemBase) {
  CEditQuad* item = Select(Grid(0, 1, 0, 1));
  FrameProbe probe;
  Send("!?SelectedObject:SetName:Plate");
  EXPECT_EQ(item->properties.name, "Plate");
  EXPECT_TRUE(probe.Redraw() & kRedrawScene);
  EXPECT_EQ(item->GetQuadMesh()->m_Faces.GetSize(), 4);
}

// An item without a mesh whose quad conversion is one square.
class SquareSource : public PlainTestItem {
 public:
  CEditItem* Clone() override { return new SquareSource(); }
  void Rebuild(CEditItem*, bool) override {}
  CEditItem* ConvertToQuadMesh() override {
    ++conversions;
    return NewQuad({CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0)}, {{0, 1, 2, 3}});
  }
  int conversions = 0;
};

// A closed mesh has no boundary: no curve is made, and the status strip says
// why instead of leaving the person to guess; an open one makes its curve.
TEST_F(QuadCommands, ExtractBoundaryOfAClosedMeshSaysWhyNothingCame) {
  AppService::ClearStatusNote();
  Send("!Misc:Create:Sphere");
  ASSERT_EQ(scene.items.size(), 1u);
  Send("!Misc:Extract:Boundary");
  EXPECT_EQ(scene.items.size(), 1u);
  EXPECT_NE(AppService::CurrentStatusNote().find("Extract Boundary: the mesh has no open edge loop"), std::string::npos)
      << AppService::CurrentStatusNote();
  AppService::ClearStatusNote();
  Select(Grid(0, 1, 0, 1));
  Send("!Misc:Extract:Boundary");
  EXPECT_EQ(scene.items.size(), 3u);
  EXPECT_EQ(AppService::CurrentStatusNote(), "");
}

TEST_F(QuadCommands, ExtractBoundaryOfAnItemWithoutAMeshGoesThroughAConversion) {
  auto* source = new SquareSource();
  Add(source);
  scene.SelectOnly(source);
  Send("!Misc:Extract:Boundary");
  EXPECT_EQ(source->conversions, 1);
  ASSERT_EQ(scene.items.size(), 2u);  // the conversion itself is not kept
  EXPECT_EQ(scene.items[1]->GetCurveCount(), 1);
  // Nothing selected: nothing happens.
  scene.SelectOnly(nullptr);
  Send("!Misc:Extract:Boundary");
  EXPECT_EQ(scene.items.size(), 2u);
}

}  // namespace
