// The mesh item base: its colour and UV-point chunks, the mask as the item's
// sub-selection, the export mesh, and the bus commands sent through the
// router to items in a scene.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "../mesh/MainViewCamera.h"
#include "tests/app/FrameProbe.h"
#include "app/CScene.h"
#include "app/CSMessageRouter.h"
#include "../curves/CurveTestUtil.h"  // EXPECT_VEC3_NEAR
#include "curves/CEditCurve.h"
#include "curves/CEditSketch.h"
#include "curves/CurveServices.h"
#include "exchange/CMisc.h"
#include "mesh/MeshOctreeNode.h"
#include "meshitems/CEditQuad.h"
#include "meshitems/DataStoreChunker.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "platform/win32/CRand.h"
#include "tools/CImagePaintBox.h"
#include "tools/Cursor3D.h"
#include "tools/ToolTable.h"

namespace {

// A unit quad in z = 0 facing +z, split into two triangles here and there by
// a triangle face, with a stray vertex that no face uses.
void FillGrid(QuadMesh& m) {
  m.Clear();
  const CVec3 p[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {5, 5, 5}};
  for (const CVec3& v : p) m.AddPoint(v);
  m.m_UVPoints.SetSize(5);
  for (int i = 0; i < 5; ++i) m.m_UVPoints[i] = QUVPoint{0.1f * i, 0.2f * i, i, 0};
  m.m_Faces.SetSize(2);
  m.m_Faces[0].SetQuad(0, 1, 2, 3, 0, 1, 2, 3);
  m.m_Faces[1].SetTriangle(1, 4, 2, 1, 4, 2);
}

std::vector<BYTE> Bytes(CChunker& c) {
  CMemFile file;
  c.WriteChunk(&file);
  return file.GetBytes();
}

// ---- chunks ----

TEST(EditPureChunks, ColourChunkBytesFollowTheLayout) {
  ColourStore store;
  store.SetSize(2);
  store[0] = 0x11223344u;
  store[1] = 0xFF0000FFu;
  DataStoreChunker<DWORD> chunk(&store, kVertexColourChunkId);
  const std::vector<BYTE> expect = {0x0A, 0x00, 0x01, 0x3D,  // id
                                    0x01, 0x00, 0x00, 0x00,  // version
                                    0x1C, 0x00, 0x00, 0x00,  // total 28
                                    0x1C, 0x00, 0x00, 0x00,  // no children
                                    0x02, 0x00, 0x00, 0x00,  // count
                                    0x44, 0x33, 0x22, 0x11, 0xFF, 0x00, 0x00, 0xFF};
  EXPECT_EQ(Bytes(chunk), expect);
}

const std::vector<BYTE> kUVChunk = {0x0C, 0x00, 0x01, 0x3D, 0x01, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00,
                                    0x2C, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00,
                                    // u 0.5, v 1.0, vertex 7
                                    0x00, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x80, 0x3F, 0x07, 0x00, 0x00, 0x00,
                                    // u -2, v 0.25, vertex 0x01020304
                                    0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x80, 0x3E, 0x04, 0x03, 0x02, 0x01};

TEST(EditPureChunks, UVPointChunkBytesLeaveTheFlagsOut) {
  UVPointStore store;
  store.SetSize(2);
  store[0] = QUVPoint{0.5f, 1.0f, 7, 0xAA};
  store[1] = QUVPoint{-2.0f, 0.25f, 0x01020304, 0x55};
  DataStoreChunker<QUVPoint> chunk(&store, kUVPointChunkId);
  EXPECT_EQ(Bytes(chunk), kUVChunk);
}

TEST(EditPureChunks, ReadingReplacesTheStoreOrOverwritesItInPlace) {
  std::vector<BYTE> bytes = kUVChunk;
  {
    // A store of another size gets a fresh array: flags read as 0.
    UVPointStore store;
    store.SetSize(5);
    for (int i = 0; i < 5; ++i) store[i].flags = 9;
    DataStoreChunker<QUVPoint> chunk(&store, kUVPointChunkId);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    chunk.ReadChunk(&file);
    ASSERT_EQ(store.count, 2);
    EXPECT_EQ(store.capacity, 2);
    EXPECT_FLOAT_EQ(store[1].u, -2.0f);
    EXPECT_FLOAT_EQ(store[1].v, 0.25f);
    EXPECT_EQ(store[1].vertex, 0x01020304);
    EXPECT_EQ(store[0].flags, 0);
    EXPECT_EQ(store[1].flags, 0);
  }
  {
    // Same capacity: overwritten in place, flags kept.
    UVPointStore store;
    store.SetSize(2);
    store[0].flags = 3;
    DataStoreChunker<QUVPoint> chunk(&store, kUVPointChunkId);
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    chunk.ReadChunk(&file);
    EXPECT_EQ(store[0].vertex, 7);
    EXPECT_EQ(store[0].flags, 3);
  }
}

TEST(EditPureChunks, DamagedBodiesAreRefusedWithTheArchiveError) {
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
  };
  std::vector<BYTE> huge = kUVChunk;
  huge[16] = 0xFF, huge[17] = 0xFF, huge[18] = 0xFF, huge[19] = 0x7F;  // a count no body holds
  std::vector<BYTE> cut = kUVChunk;
  cut.resize(30);
  std::vector<BYTE> shortBody = kUVChunk;
  shortBody[8] = 0x20, shortBody[12] = 0x20;  // header says 32 bytes: room for no record
  for (const Case& c : {Case{"huge count", huge}, Case{"cut short", cut}, Case{"short body", shortBody}}) {
    UVPointStore store;
    DataStoreChunker<QUVPoint> chunk(&store, kUVPointChunkId);
    std::vector<BYTE> bytes = c.bytes;
    CMemFile file(bytes.data(), static_cast<UINT>(bytes.size()));
    EXPECT_THROW(chunk.ReadChunk(&file), CException) << c.what;
  }
}

TEST(EditPureChunks, AnEmptyMeshWritesTwoBodiesOfASingleZero) {
  CEditQuad quad;
  CMemFile file;
  // The base's part: the polygon item's own mesh chunk follows these.
  quad.CEditPure::SaveChildren(&file);
  const std::vector<BYTE> all = file.GetBytes();
  const BYTE colourChunk[] = {0x0A, 0x00, 0x01, 0x3D, 1, 0, 0, 0, 20, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0};
  const BYTE uvChunk[] = {0x0C, 0x00, 0x01, 0x3D, 1, 0, 0, 0, 20, 0, 0, 0, 20, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_GE(all.size(), 40u);
  // The colour chunk and then the UV-point chunk close the base's children.
  EXPECT_TRUE(std::equal(std::begin(colourChunk), std::end(colourChunk), all.end() - 40));
  EXPECT_TRUE(std::equal(std::begin(uvChunk), std::end(uvChunk), all.end() - 20));
}

TEST(EditPureChunks, AnItemReadsBackItsColoursAndUVPoints) {
  CEditQuad source;
  FillGrid(*source.GetQuadMesh());
  PureMesh* m = source.GetMesh();
  m->SetColourBits(0xFFFFFFFFu, 0x80402010u);
  m->m_Colours[4] = 0x01020304u;
  CMemFile file;
  source.WriteChunk(&file);
  std::vector<BYTE> bytes = file.GetBytes();

  CEditQuad target;
  CMemFile in(bytes.data(), static_cast<UINT>(bytes.size()));
  target.ReadChunk(&in);
  const PureMesh* r = target.GetMesh();
  ASSERT_EQ(r->m_Colours.count, 6);
  EXPECT_EQ(r->m_Colours[0], 0x80402010u);
  EXPECT_EQ(r->m_Colours[4], 0x01020304u);
  ASSERT_EQ(r->m_UVPoints.count, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(r->m_UVPoints[i].u, 0.1f * i);
    EXPECT_FLOAT_EQ(r->m_UVPoints[i].v, 0.2f * i);
    EXPECT_EQ(r->m_UVPoints[i].vertex, i);
    EXPECT_EQ(r->m_UVPoints[i].flags, 0);
  }
}

// ---- sub-selection and export ----

TEST(EditPureItem, CommitEditsClearsAnActiveMaskOnce) {
  CEditQuad quad;
  FillGrid(*quad.GetQuadMesh());
  quad.GetMesh()->m_MaskActive = 1;
  EXPECT_TRUE(quad.HasSubSelection());
  EXPECT_FALSE(quad.CommitEdits());
  EXPECT_FALSE(quad.HasSubSelection());
  EXPECT_TRUE(quad.CommitEdits());
}

TEST(EditPureItem, SelectionShapesSetTheMaskByMode) {
  struct Case {
    int mode;
    float before;
    float inside, outside;
  };
  // Vertex 0 lies in the shape, vertex 1 outside it.
  const auto shape = [](const CVec3& p) { return p.x < 0.5f && p.y < 0.5f; };
  for (const Case& c : {Case{1, 0.5f, 1.0f, 0.0f}, Case{2, 0.5f, 1.0f, 0.5f}, Case{3, 0.5f, 0.0f, 0.5f}}) {
    CEditQuad quad;
    FillGrid(*quad.GetQuadMesh());
    PureMesh* m = quad.GetMesh();
    m->EnableMask();
    for (int i = 0; i < m->VertexCount(); ++i) m->Vertex(i)->mask = c.before;
    quad.SelectSubElements(shape, c.mode);
    EXPECT_FLOAT_EQ(m->Vertex(0)->mask, c.inside) << "mode " << c.mode;
    EXPECT_FLOAT_EQ(m->Vertex(1)->mask, c.outside) << "mode " << c.mode;
    EXPECT_TRUE(quad.HasSubSelection());
    EXPECT_EQ(quad.needsRebuild, 1);
  }
  CEditQuad quad;
  FillGrid(*quad.GetQuadMesh());
  quad.SelectSubElements([](const CVec3&) { return false; }, 3);
  EXPECT_FALSE(quad.HasSubSelection());
}

TEST(EditPureItem, DeleteSubSelectionRemovesTheMaskedPartOnlyWithAMask) {
  CEditQuad quad;
  FillGrid(*quad.GetQuadMesh());
  EXPECT_FALSE(quad.DeleteSubSelection());
  EXPECT_EQ(quad.GetMesh()->FaceCount(), 2);
  PureMesh* m = quad.GetMesh();
  m->EnableMask();
  for (int i = 0; i < m->VertexCount(); ++i) m->Vertex(i)->mask = 0.0f;
  m->Vertex(4)->mask = 1.0f;  // the triangle's own corner
  EXPECT_TRUE(quad.DeleteSubSelection());
  EXPECT_FALSE(quad.HasSubSelection());
  EXPECT_LT(quad.GetMesh()->FaceCount(), 2);
}

TEST(EditPureItem, TheExportMeshSplitsQuadsAndOffsetsIndices) {
  CEditQuad quad;
  FillGrid(*quad.GetQuadMesh());
  EXPECT_EQ(quad.GetTriangleCount(), 3);
  EXPECT_EQ(quad.GetVertexCount(), 5);
  std::vector<uint32_t> indices(9);
  std::vector<MeshRenderVertex> vertices(5);
  quad.FillRenderMesh(&quad, indices.data(), vertices.data(), 10, 0, 0xFFFFFFFFu);
  EXPECT_EQ(indices, (std::vector<uint32_t>{10, 11, 12, 10, 12, 13, 11, 14, 12}));
  EXPECT_FLOAT_EQ(vertices[4].pos.x, 2.0f);
  EXPECT_FLOAT_EQ(vertices[2].u, 0.2f);
}

TEST(EditPureItem, MeshItemOfAnyItem) {
  CEditQuad quad;
  EXPECT_EQ(CEditPure::MeshItem(&quad), &quad);
  EXPECT_EQ(CEditPure::GetMesh(&quad), quad.GetQuadMesh());
  EXPECT_EQ(CEditPure::MeshItem(nullptr), nullptr);
  EXPECT_EQ(CEditPure::GetMesh(nullptr), nullptr);
  EXPECT_EQ(quad.GetEditTitle(), "Mesh");
  EXPECT_FALSE(quad.IsDiscardable(&quad));
}

TEST(EditPureItem, RayHitAndPickRayMeetTheMesh) {
  CEditQuad quad;
  FillGrid(*quad.GetQuadMesh());
  quad.Rebuild(&quad, true);
  float t = 0;
  CVec3 hit;
  EXPECT_TRUE(quad.RayHit(SRay(CVec3(0.25f, 0.25f, 3), CVec3(0, 0, -1)), t, hit));
  EXPECT_NEAR(t, 3.0f, 1e-5f);
  EXPECT_NEAR(hit.z, 0.0f, 1e-6f);
  EXPECT_FALSE(quad.RayHit(SRay(CVec3(3, 3, 3), CVec3(0, 0, -1)), t, hit));
  float uv[2] = {-1, -1};
  EXPECT_TRUE(quad.PickRay(CVec3(0.5f, 0.5f, 1), CVec3(0, 0, -1), &hit, uv, nullptr));
  EXPECT_GE(uv[0], 0.0f);
}

// ---- bus commands ----

// A quad mesh item that records the sculpt stroke it receives.
class StrokeQuad : public CEditQuad {
 public:
  struct Call {
    int tool;
    CVec3 point;
    bool end;
  };
  void BrushStroke(int toolId, const CVec3& point, bool end) override { calls.push_back({toolId, point, end}); }
  std::vector<Call> calls;
};

class EditPureCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
    probe.Clear();
    // Sculpt tools by their ToolID text: "DRAW" 48 and the two drag tools.
    std::copy(GetToolTable(), GetToolTable() + kToolCount, savedRows);
    for (int i = 0; i < kToolCount; ++i) {
      CToolDesc& row = GetToolTable()[i];
      row.LeftID = i;
      row.ToolID = i == 47 ? "CLAY" : i == 48 ? "DRAW" : i == 54 ? "TUBE" : "";
      row.Flags = TF_3D_WARP;
    }
    // The paint colour 0x80123456: red 0x12, green 0x34, blue 0x56, alpha 0x80.
    const float colour[4] = {0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f, 0x80 / 255.0f};
    std::copy(colour, colour + 4, paint.paintColour);
    item = new StrokeQuad();
    FillGrid(*item->GetQuadMesh());
    item->Rebuild(item, true);
    scene.AppendItem(item);
    scene.SelectOnly(item);
  }
  void TearDown() override {
    std::copy(savedRows, savedRows + kToolCount, GetToolTable());

  }
  void Send(const std::string& line) { router.Execute("!?SelectedMulti:" + line); }
  // A square quad item in the plane z = height, facing +z, added to the scene.
  CEditQuad* AddPlane(float height, float half) {
    auto* plane = new CEditQuad();
    QuadMesh& f = *plane->GetQuadMesh();
    for (const CVec3& p : {CVec3(-half, -half, height), CVec3(half, -half, height), CVec3(half, half, height),
                           CVec3(-half, half, height)})
      f.AddPoint(p);
    f.m_UVPoints.SetSize(4);
    for (int i = 0; i < 4; ++i) f.m_UVPoints[i] = QUVPoint{0, 0, i, 0};
    f.m_Faces.SetSize(1);
    f.m_Faces[0].SetQuad(0, 1, 2, 3, 0, 1, 2, 3);
    plane->Rebuild(plane, true);
    scene.AppendItem(plane);
    return plane;
  }
  PureMesh* Mesh() { return item->GetMesh(); }

  CToolDesc savedRows[kToolCount];
  CSMessageRouter router;
  CScene scene;
  CMisc misc;
  CImagePaintBox paint;
  StrokeQuad* item = nullptr;  // the scene's
  FrameProbe probe;
};

TEST_F(EditPureCommands, StrokeLinesReachTheStrokeAndEndWithTheLastPoint) {
  Send("SetRayOrigin:1,2,3");
  EXPECT_EQ(item->m_RayOrigin, CVec3(1, 2, 3));
  EXPECT_EQ(item->m_NewStroke, 1);
  Send("DRAW:0.5,0.5,0");
  Send("DRAW:0.25,0.5,0");
  Send("END:DRAW");
  ASSERT_EQ(item->calls.size(), 3u);
  EXPECT_EQ(item->calls[0].tool, 48);
  EXPECT_EQ(item->calls[1].point, CVec3(0.25f, 0.5f, 0));
  EXPECT_FALSE(item->calls[1].end);
  EXPECT_TRUE(item->calls[2].end);
  EXPECT_EQ(item->calls[2].point, CVec3(0.25f, 0.5f, 0));
  // The drag tools and texts that are no sculpt tool end nothing.
  for (const char* end : {"END:CLAY", "END:TUBE", "END:Nothing", "NOTATOOL:1,1,1"}) Send(end);
  EXPECT_EQ(item->calls.size(), 3u);
  EXPECT_TRUE(probe.Redraw() & kRedrawScene);
}

TEST_F(EditPureCommands, ColourAndAmbientTouchOnlyTheirBytes) {
  Mesh()->SetColourBits(0xFFFFFFFFu, 0x11223344u);
  Send("Colour:Clear");
  EXPECT_EQ(Mesh()->m_Colours[0], 0x11FFFFFFu);
  Send("Ambient:Clear");
  EXPECT_EQ(Mesh()->m_Colours[0], 0xFFFFFFFFu);
  Mesh()->SetColourBits(0xFFFFFFFFu, 0x11223344u);
  Send("Colour:FloodFill");
  EXPECT_EQ(Mesh()->m_Colours[3], 0x11123456u);
  Send("Ambient:Unknown");
  EXPECT_EQ(Mesh()->m_Colours[3], 0x11123456u);
  Mesh()->EnableMask();
  Mesh()->Vertex(0)->mask = 1.0f;
  Send("Colour:ByMask");
  EXPECT_NE(Mesh()->m_Colours[0], 0x11123456u);
  EXPECT_EQ(item->needsRebuild, 1);
}

TEST_F(EditPureCommands, ColourSmoothingDiffusesOverFacesAndZeroesLooseVertices) {
  Mesh()->SetColourBits(0xFFFFFFFFu, 0xFF000000u);
  Mesh()->m_Colours[0] = 0xFFFF0000u;  // red at one corner of the quad
  Send("Colour:Smooth");
  const DWORD red0 = (Mesh()->m_Colours[0] >> 16) & 0xFF;
  const DWORD red2 = (Mesh()->m_Colours[2] >> 16) & 0xFF;
  EXPECT_GT(red0, 0u);
  EXPECT_LT(red0, 255u);
  EXPECT_GT(red2, 0u);
  EXPECT_EQ(Mesh()->m_Colours[5] & 0x00FFFFFFu, 0u);  // no face: 0
  EXPECT_EQ(Mesh()->m_Colours[0] >> 24, 0xFFu);       // alpha untouched
  Send("Ambient:Smooth");
  EXPECT_EQ(Mesh()->m_Colours[5] >> 24, 0u);
  EXPECT_EQ(Mesh()->m_Colours[0] >> 24, 0xFFu);
}

TEST_F(EditPureCommands, UVScaleHalvesOrDoublesAndOtherwiseOnlyRebuilds) {
  const float u = Mesh()->m_UVPoints[4].u;
  item->needsRebuild = 0;
  Send("UVScale:3");
  EXPECT_FLOAT_EQ(Mesh()->m_UVPoints[4].u, u);
  EXPECT_EQ(item->needsRebuild, 1);
  Send("UVScale:x2");
  EXPECT_NE(Mesh()->m_UVPoints[4].u, u);
}

TEST_F(EditPureCommands, RelaxOnAPolygonMeshMovesNothingButDirtiesTheMesh) {
  Mesh()->RebuildSpatialIndex();
  for (int i = 0; i < Mesh()->VertexCount(); ++i) Mesh()->Vertex(i)->flags = 0;
  std::vector<CVec3> before;
  for (int i = 0; i < Mesh()->VertexCount(); ++i) before.push_back(Mesh()->Vertex(i)->pos);
  Send("Smooth:Relax");
  EXPECT_EQ(Mesh()->SpatialIndex(), nullptr);
  for (int i = 0; i < Mesh()->VertexCount(); ++i) {
    EXPECT_EQ(Mesh()->Vertex(i)->pos, before[i]);
    EXPECT_EQ(Mesh()->Vertex(i)->flags & 1, 1);
  }
}

TEST_F(EditPureCommands, SmoothCurvePullsVerticesToTheirFaceCentroids) {
  Send("Smooth:Curve");
  // Vertex 3 belongs to the quad only: it moves to the quad's centre.
  EXPECT_NEAR(Mesh()->Vertex(3)->pos.x, 0.5f, 1e-6f);
  EXPECT_NEAR(Mesh()->Vertex(3)->pos.y, 0.5f, 1e-6f);
  EXPECT_EQ(Mesh()->Vertex(5)->pos, CVec3(5, 5, 5));  // in no face
}

TEST_F(EditPureCommands, MaskCommandsReshapeTheWeights) {
  Mesh()->EnableMask();
  for (int i = 0; i < Mesh()->VertexCount(); ++i) Mesh()->Vertex(i)->mask = 0.25f;
  Send("DynaMask:Invert");
  EXPECT_FLOAT_EQ(Mesh()->Vertex(0)->mask, 0.75f);
  Send("DynaMask:Half");  // (w - 0.5) / 0.5
  EXPECT_FLOAT_EQ(Mesh()->Vertex(0)->mask, 0.5f);
  Mesh()->m_MaskActive = 0;
  Send("DynaMask:Reselect");
  EXPECT_TRUE(item->HasSubSelection());
  Send("DynaMask:NoSuchThing");
  EXPECT_FLOAT_EQ(Mesh()->Vertex(0)->mask, 0.5f);
}

TEST_F(EditPureCommands, FitPlaneFlattensAndEndMoveDirtiesEverything) {
  Mesh()->Vertex(2)->pos.z = 0.3f;
  Send("Fit:Plane");
  EXPECT_EQ(item->needsRebuild, 1);
  for (int i = 0; i < Mesh()->VertexCount(); ++i) Mesh()->Vertex(i)->flags = 0;
  Send("END:Move");
  for (int i = 0; i < Mesh()->VertexCount(); ++i) EXPECT_EQ(Mesh()->Vertex(i)->flags & 1, 1);
}

TEST_F(EditPureCommands, BoundarySmoothingNeedsMaskedFaces) {
  std::vector<CVec3> before;
  for (int i = 0; i < Mesh()->VertexCount(); ++i) before.push_back(Mesh()->Vertex(i)->pos);
  Mesh()->EnableMask();  // every weight 0: no face counts
  Send("Smooth:Boundary");
  for (int i = 0; i < Mesh()->VertexCount(); ++i) EXPECT_EQ(Mesh()->Vertex(i)->pos, before[i]);
}

TEST_F(EditPureCommands, JumpToSurfaceLandsOnTheOtherSelectedMeshInFront) {
  CEditQuad* floor = AddPlane(2.0f, 5.0f);
  // Alone, nothing moves.
  Send("Mesh:JumpToSurface");
  EXPECT_FLOAT_EQ(Mesh()->Vertex(0)->pos.z, 0.0f);
  scene.AddToSelection(floor);
  Send("Mesh:JumpToSurface");
  // The normals of the item face +z: the plane at z = 2 lies in front.
  EXPECT_NEAR(Mesh()->Vertex(0)->pos.z, 2.0f, 1e-5f);
  EXPECT_NEAR(Mesh()->Vertex(4)->pos.z, 2.0f, 1e-5f);
  // A fixed direction takes hits without the in-front test; away from the
  // floor there is none.
  Mesh()->Vertex(1)->pos.z = 3.0f;
  item->DropVerticesAlong(CVec3(0, 0, 1));
  EXPECT_NEAR(Mesh()->Vertex(1)->pos.z, 3.0f, 1e-5f);
  item->DropVerticesAlong(CVec3(0, 0, -1));
  EXPECT_NEAR(Mesh()->Vertex(1)->pos.z, 2.0f, 1e-5f);
}

TEST_F(EditPureCommands, NonFiniteNumbersFromAScriptAreIgnored) {
  std::vector<CWidgitVert>& widget = WidgitVerts();
  item->PrepareWidget(nullptr, widget);
  Send("SetRayOrigin:1,1,1");
  for (const char* line : {"SetRayOrigin:nan,0,0", "DRAW:inf,0,0", "DRAW:0,nan,0", "WidgitMove:0,inf,0",
                           "WidgitRotate:nan", "WidgitRotate:inf"})
    Send(line);
  EXPECT_EQ(item->m_RayOrigin, CVec3(1, 1, 1));
  EXPECT_TRUE(item->calls.empty());
  for (int i = 0; i < Mesh()->VertexCount(); ++i) {
    EXPECT_TRUE(std::isfinite(Mesh()->Vertex(i)->pos.x)) << i;
    EXPECT_TRUE(std::isfinite(Mesh()->Vertex(i)->pos.y)) << i;
  }
  EXPECT_EQ(Mesh()->Vertex(1)->pos, CVec3(1, 0, 0));
}

TEST_F(EditPureCommands, CurveCommandsUseTheParentsFirstCurve) {
  // Without a parent nothing happens.
  Send("CurveTrim:");
  EXPECT_EQ(Mesh()->Vertex(4)->pos, CVec3(2, 0, 0));
  auto* sketch = new CEditSketch();
  sketch->group.SetId(77);
  CEditCurve outline;
  outline.points.GetPoints() = {CVec3(-0.1f, -0.1f, 9), CVec3(1.1f, -0.1f, 9), CVec3(1.1f, 1.1f, 9),
                                CVec3(-0.1f, 1.1f, 9)};
  sketch->AddCurve(&outline);
  scene.AppendItem(sketch);
  item->group.SetParentId(77);
  Send("CurveTrim:");
  // Seen along +z (no main view): the vertices outside land on the outline
  // at their own depth, masked; those inside stay unmasked.
  EXPECT_NEAR(Mesh()->Vertex(4)->pos.x, 1.1f, 1e-5f);
  EXPECT_NEAR(Mesh()->Vertex(4)->pos.y, 0.0f, 1e-5f);
  EXPECT_FLOAT_EQ(Mesh()->Vertex(4)->mask, 1.0f);
  EXPECT_NEAR(Mesh()->Vertex(5)->pos.x, 1.1f, 1e-5f);
  EXPECT_NEAR(Mesh()->Vertex(5)->pos.z, 5.0f, 1e-5f);
  EXPECT_EQ(Mesh()->Vertex(2)->pos, CVec3(1, 1, 0));
  EXPECT_FLOAT_EQ(Mesh()->Vertex(2)->mask, 0.0f);
  EXPECT_TRUE(item->HasSubSelection());
}

// "Fit" with the filters that carry points onto other items or rails. The
// item's bounds centre is (2.5, 2.5, 2.5); its parent, when there is one, has
// the id 77.
enum class FitScene { Floor, Rails, Guide };

struct FitCase {
  const char* name;
  const char* argument;
  FitScene scenery;
  bool parented;
  std::vector<std::pair<int, CVec3>> expect;
};

class FitCommands : public EditPureCommands, public ::testing::WithParamInterface<FitCase> {
 protected:
  // The main camera looks along +z.
  MainViewCamera camera{CVec3(0, 0, -10), CVec3(0, 0, 0)};
  void Build(FitScene scenery, bool parented) {
    CEditItem* parent = nullptr;
    if (scenery == FitScene::Floor) {
      parent = AddPlane(8.0f, 10.0f);
    } else if (scenery == FitScene::Rails) {
      // From the x axis to the line y = 5; the third curve is not a rail.
      auto* sketch = new CEditSketch();
      for (const auto& [a, b] : {std::pair{CVec3(0, 0, 0), CVec3(10, 0, 0)}, std::pair{CVec3(0, 5, 0), CVec3(10, 5, 0)},
                                 std::pair{CVec3(0, 0, 9), CVec3(1, 0, 9)}}) {
        CEditCurve rail;
        rail.GetPolyLine()->GetPoints() = {a, b};
        sketch->AddCurve(&rail);
      }
      scene.AppendItem(sketch);
      parent = sketch;
    } else {
      // The guide in z = -1, its bounds centred at (0, 0, -1) but away from
      // the diagonal that splits it, so that rays towards the centre meet
      // the inside of a triangle.
      auto* guide = new CEditQuad();
      QuadMesh& g = *guide->GetQuadMesh();
      for (const CVec3& p : {CVec3(-20, -20, -1), CVec3(20, -20, -1), CVec3(20, 10, -1), CVec3(-20, 20, -1)})
        g.AddPoint(p);
      g.ResetUVPoints();
      g.m_Faces.SetSize(1);
      g.m_Faces[0].SetQuad(0, 1, 2, 3, 0, 1, 2, 3);
      guide->Rebuild(guide, true);
      scene.AppendItem(guide);
      parent = guide;
      AddPlane(1.0f, 20.0f);
    }
    parent->group.SetId(77);
    if (parented) item->group.SetParentId(77);
  }
};

TEST_P(FitCommands, PointsLandWhereTheFilterCarriesThem) {
  const FitCase& c = GetParam();
  Build(c.scenery, c.parented);
  Send(std::string("Fit:") + c.argument);
  EXPECT_EQ(item->needsRebuild, 1);
  for (const auto& [index, where] : c.expect) {
    SCOPED_TRACE(index);
    EXPECT_VEC3_NEAR(Mesh()->Vertex(index)->pos, where, 1e-4f);
  }
}

INSTANTIATE_TEST_SUITE_P(
    EditPureCommands, FitCommands,
    ::testing::Values(
        // Onto the floor at z 8 along the view, keeping the relief about the
        // plane through the centre; the parent plays no part.
        FitCase{"Drop", "Drop", FitScene::Floor, false, {{0, CVec3(0, 0, 5.5f)}, {4, CVec3(2, 0, 5.5f)}, {5, CVec3(5, 5, 10.5f)}}},
        FitCase{"DropWithParent", "Drop", FitScene::Floor, true, {{1, CVec3(1, 0, 5.5f)}}},
        FitCase{"Rails", "Rails", FitScene::Rails, true, {{1, CVec3(1, 5, 0)}, {4, CVec3(2, 5, 0)}}},
        FitCase{"RailsNeedAParent", "Rails", FitScene::Rails, false, {{1, CVec3(1, 0, 0)}, {4, CVec3(2, 0, 0)}}},
        // Along the line to the guide's centre by the gap between the other
        // sheet (z 1) and the guide (z -1).
        FitCase{"GuidedDrop", "GuidedDrop", FitScene::Guide, true, {{0, CVec3(0, 0, 2)}, {1, CVec3(3, 0, 2)}}},
        FitCase{"GuidedDropNeedsAParent", "GuidedDrop", FitScene::Guide, false, {{0, CVec3(0, 0, 0)}, {1, CVec3(1, 0, 0)}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditPureCommands, ItemBaseMessagesPassThrough) {
  Send("SetName:Carved");
  EXPECT_EQ(item->properties.name, "Carved");
  EXPECT_TRUE(item->calls.empty());
}

// ---- widget ----

TEST_F(EditPureCommands, WidgetWeightsFallOffFromTheCentre) {
  std::vector<CWidgitVert>& widget = WidgitVerts();
  widget.assign(2, CWidgitVert{CVec3(9, 9, 9), 0.0f, 0x12345678u});
  item->PrepareWidget(nullptr, widget);
  ASSERT_EQ(widget.size(), 6u);
  EXPECT_FLOAT_EQ(widget[0].weight, 1.0f);
  EXPECT_EQ(widget[0].start, CVec3(0, 0, 0));
  EXPECT_EQ(widget[1].colour, 0x12345678u);  // colours stay without a centre

  GetWarpCursor()->size = 1.0f;
  for (BrushRecord& r : paint.brushes) r = BrushRecord{1.0f, 1.0f, 0.5f, 0.0f};
  const CVec3 centre(0, 0, 0);
  item->PrepareWidget(&centre, widget);
  // Hardness 0.5 gives the falloff (cos(pi x) + 1) / 2 of x = distance / size.
  EXPECT_NEAR(widget[0].weight, 1.0f, 1e-6f);           // at the centre: T(0)
  EXPECT_NEAR(widget[1].weight, 0.0f, 1e-6f);           // at distance 1: T(64)
  EXPECT_NEAR(widget[4].weight, 0.0f, 1e-6f);           // beyond
  EXPECT_EQ(widget[0].colour, 0xFF80FFFFu);
  EXPECT_EQ(widget[4].colour, 0x000000FFu);
}

TEST_F(EditPureCommands, WidgetDragsMoveByWeightAndRotateFromTheStart) {
  std::vector<CWidgitVert>& widget = WidgitVerts();
  item->PrepareWidget(nullptr, widget);
  widget[1].weight = 0.5f;
  Send("WidgitMove:0,0,2");
  EXPECT_EQ(Mesh()->Vertex(0)->pos, CVec3(0, 0, 2));
  EXPECT_EQ(Mesh()->Vertex(1)->pos, CVec3(1, 0, 1));
  // Rotations start over from the start positions: two quarter turns
  // about z through the origin are each a quarter turn.
  router.Execute("!Misc:SetRotationAxis:0,0,1");
  for (int k = 0; k < 2; ++k) Send("WidgitRotate:1.5707964");
  EXPECT_NEAR(Mesh()->Vertex(4)->pos.x, 0.0f, 1e-5f);
  EXPECT_NEAR(Mesh()->Vertex(4)->pos.y, 2.0f, 1e-5f);
  EXPECT_NEAR(Mesh()->Vertex(0)->pos.z, 0.0f, 1e-6f);
}

// ---- ambient occlusion ----

TEST_F(EditPureCommands, OcclusionOfAnOpenFaceIsFullAndBlockedFacesDarken) {
  WinSRand(1);
  Mesh()->m_Colours.Free();
  Send("Colour:Occlusion");
  ASSERT_EQ(Mesh()->m_Colours.count, Mesh()->VertexCount());
  // Nothing above the quad: open; white kept in the colour bytes.
  EXPECT_EQ(Mesh()->m_Colours[0] & 0x00FFFFFFu, 0x00FFFFFFu);
  EXPECT_GT(Mesh()->m_Colours[0] >> 24, 200u);
  // The stray vertex has no face: no weight, alpha 0 before smoothing and after.
  EXPECT_EQ(Mesh()->m_Colours[5] >> 24, 0u);

  // A lid over the item: every ray is blocked.
  AddPlane(0.5f, 50.0f);
  Mesh()->SetColourBits(0xFFFFFFFFu, 0x00336699u);
  Send("Ambient:Occlusion");
  EXPECT_EQ(Mesh()->m_Colours[0] >> 24, 0u);
  EXPECT_EQ(Mesh()->m_Colours[0] & 0x00FFFFFFu, 0x00336699u);
}

// The other items are met where the scene shows them, so a moved item casts
// its rays from where it is drawn.
struct MovedOcclusionCase {
  const char* name;
  float lidHeight;
  DWORD alpha;  // of vertex 0: above 200 when open, 0 when covered
};

class MovedOcclusion : public EditPureCommands, public ::testing::WithParamInterface<MovedOcclusionCase> {};

TEST_P(MovedOcclusion, RaysLeaveFromWhereTheItemIsDrawn) {
  WinSRand(1);
  D3DXMatrixTranslation(&item->worldMatrix, 0, 0, 10);
  AddPlane(GetParam().lidHeight, 50.0f);
  Send("Ambient:Occlusion");
  if (GetParam().alpha == 0)
    EXPECT_EQ(Mesh()->m_Colours[0] >> 24, 0u);
  else
    EXPECT_GT(Mesh()->m_Colours[0] >> 24, GetParam().alpha);
}

INSTANTIATE_TEST_SUITE_P(EditPureCommands, MovedOcclusion,
                         ::testing::Values(
                             // Over the item in its own space, but below it in the scene.
                             MovedOcclusionCase{"LidLeftBelow", 0.5f, 200u},
                             MovedOcclusionCase{"LidOverTheMovedItem", 10.5f, 0u}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditPureRandom, RandomDirectionsAreUnitVectors) {
  WinSRand(7);
  for (int i = 0; i < 50; ++i) EXPECT_NEAR(RandomDirection().Length(), 1.0f, 1e-5f);
}

}  // namespace
