// The quad mesh item: its answers, its render buffers, and its drawing
// through the item drawing, read back from the offscreen device.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "D3DTestUtil.h"
#include "app/AppServices.h"
#include "meshitems/CEditQuad.h"
#include "render/CD3DApplication.h"
#include "exchange/CMisc.h"

namespace {

// A quad over the left half of clip space and a triangle beside it.
void FillMesh(QuadMesh& m) {
  m.Clear();
  const CVec3 p[] = {{-1, -1, 0.5f}, {0, -1, 0.5f}, {0, 1, 0.5f}, {-1, 1, 0.5f}, {0.5f, -1, 0.5f}};
  for (const CVec3& v : p) m.AddPoint(v);
  m.m_UVPoints.SetSize(5);
  for (int i = 0; i < 5; ++i) m.m_UVPoints[i] = QUVPoint{0.1f * i, 0.2f * i, i, 0};
  m.m_Faces.SetSize(2);
  // Clockwise on screen: facing a camera that looks along +z.
  m.m_Faces[0].SetQuad(0, 3, 2, 1, 0, 3, 2, 1);
  m.m_Faces[1].SetTriangle(1, 2, 4, 1, 2, 4);
}

TEST(EditQuad, AnswersOfTheQuadMeshItem) {
  CEditQuad quad;
  EXPECT_EQ(quad.ChunkId(), 0xED17000Eu);
  EXPECT_EQ(quad.ChunkVersion(), 1u);
  EXPECT_EQ(quad.GetClassTag(), "QUADMESH");
  EXPECT_EQ(quad.GetIconIndex(), 69);
  EXPECT_EQ(quad.GetTypeName(), "Mesh");
  EXPECT_EQ(quad.AsQuad(), &quad);
  EXPECT_EQ(quad.GetMeshItem(), &quad);
  EXPECT_EQ(quad.GetMaxCurveCount(), 0);
  EXPECT_EQ(quad.GetMesh(), quad.GetQuadMesh());
  quad.GetQuadMesh()->m_MaskActive = 1;
  EXPECT_EQ(quad.GetTypeName(), "Masked Mesh");
}

TEST(EditQuad, TechniqueFollowsTheMaskAndCurvatureOptions) {
  CMisc misc;
  BYTE* options = misc.OptionBytes();
  std::fill_n(options, CMisc::kOptionCount, 0);
  CEditQuad quad;
  EXPECT_EQ(quad.GetTechniqueName(), nullptr);
  options[21] = 1;  // SHOW_CURVATURE
  EXPECT_STREQ(quad.GetTechniqueName(), "ReveVodi");
  options[24] = 1;  // SHOW_MASK, but the mesh is not masked
  EXPECT_STREQ(quad.GetTechniqueName(), "ReveVodi");
  quad.GetQuadMesh()->m_MaskActive = 1;
  EXPECT_STREQ(quad.GetTechniqueName(), "DynaMesh");

}

TEST(EditQuad, RenderBuffersHoldOneVertexPerUVPointAndSplitQuadsAlongTheirFirstDiagonal) {
  CEditQuad quad;
  FillMesh(*quad.GetQuadMesh());
  quad.Rebuild(&quad, true);
  EXPECT_EQ(quad.GetVertexCount(), 5);
  EXPECT_EQ(quad.GetTriangleCount(), 3);
  EXPECT_EQ(quad.GetPrimitiveCount(), 3);
  const std::vector<uint32_t> expect = {0, 3, 2, 0, 2, 1, 1, 2, 4};
  EXPECT_EQ(quad.RenderIndices(), expect);
  EXPECT_FLOAT_EQ(quad.RenderVertices()[3].u, 0.3f);
  // A full rebuild recomputes normals: the faces point to -z.
  EXPECT_NEAR(quad.RenderVertices()[0].normal.z, -1.0f, 1e-5f);
  const float* b = quad.GetBounds();
  EXPECT_FLOAT_EQ(b[0], -1);
  EXPECT_FLOAT_EQ(b[3], 0.5f);
  // A clone has the mesh and fills its own buffers on first use.
  std::unique_ptr<CEditItem> copy(quad.Clone());
  EXPECT_EQ(copy->GetTriangleCount(), 3);
  EXPECT_EQ(copy->GetVertexCount(), 5);
  // Flipping the faces reverses their winding.
  quad.FlipFaces();
  EXPECT_NE(quad.RenderIndices(), expect);
  EXPECT_EQ(quad.GetTriangleCount(), 3);
}


class EditQuadDraw : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    if (!dev) GTEST_SKIP() << "no device";
    g_pDevice = dev;
  }
  void TearDown() override { }
};

TEST_F(EditQuadDraw, TheOverlayStepRefillsBuffersAChangeLeftStale) {
  CEditQuad quad;
  FillMesh(*quad.GetQuadMesh());
  quad.Rebuild(&quad, true);
  quad.DrawOverlay(&quad);
  quad.GetQuadMesh()->m_Faces.SetSize(1);  // the triangle goes
  quad.MarkBuffersStale();
  quad.DrawOverlay(&quad);
  EXPECT_EQ(quad.needsRebuild, 0);
  EXPECT_EQ(quad.GetTriangleCount(), 2);
  EXPECT_EQ(quad.Buffers().drawTriangleCount, 2);
}

TEST_F(EditQuadDraw, TheItemDrawingShowsTheMeshWhereItsFacesLie) {
  CEditQuad quad;
  FillMesh(*quad.GetQuadMesh());
  quad.Rebuild(&quad, true);
  quad.DrawOverlay(&quad);  // the frame step fills the buffers
  dev->BeginScene();
  quad.Draw(quad.properties.GetBlendMode());
  dev->EndScene();
  const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  // Clip x -1 .. 0 covers columns 0 .. 31; the triangle reaches x = 0.5
  // (column 48) at the bottom only.
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 10, 10)), 0xFFFFFFu);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 28, 50)), 0xFFFFFFu);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 36, 60)), 0xFFFFFFu);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 40, 10)), 0u);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 60, 60)), 0u);
}

TEST_F(EditQuadDraw, AnEmptyItemDrawsNothing) {
  CEditQuad quad;
  quad.Rebuild(&quad, true);
  quad.DrawOverlay(&quad);
  dev->BeginScene();
  quad.Draw(quad.properties.GetBlendMode());
  dev->EndScene();
  const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 10, 10)), 0u);
}

}  // namespace
