// The triangle mesh's render chunk: what FillBuffers writes into the device
// buffers, and the indexed draw read back from the offscreen device.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "D3DTestUtil.h"
#include "meshitems/CTriMesh.h"
#include "render/CD3DApplication.h"

namespace {

using d3dtest::At;
using d3dtest::Rgb;

class TriMeshDraw : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    g_pDevice = dev;
  }
  void TearDown() override { g_pDevice = nullptr; }

  // A quad over the left half of the view (identity transforms), split into
  // two triangles, with one vertex more than the triangles use.
  void MakeQuad(CTriMesh& m) {
    m.Allocate(5, 2);
    const float data[5][5] = {
        {-1, 1, 0.5f, 0, 0}, {0, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {0, -1, 0.5f, 1, 1}, {9, 9, 9, 0.5f, 0.5f}};
    for (int i = 0; i < 5; ++i) {
      TriMeshVertex& v = m.GetVertices()[i];
      v.x = data[i][0], v.y = data[i][1], v.z = data[i][2];
      v.nx = 0, v.ny = 0, v.nz = -1;
      v.u = data[i][3], v.v = data[i][4];
    }
    m.vertexCount = 5;
    m.AddQuad(0, 1, 2, 3);
  }
};

}  // namespace

TEST_F(TriMeshDraw, FillWritesDrawVerticesAndSixteenBitIndices) {
  if (!dev) GTEST_SKIP() << "no device";
  CTriMesh m;
  MakeQuad(m);
  ASSERT_TRUE(m.IsDirty());
  ASSERT_TRUE(m.FillBuffers(nullptr));
  EXPECT_FALSE(m.IsDirty());
  EXPECT_TRUE(m.chunk.valid);
  EXPECT_FALSE(m.chunk.use32BitIndices);
  EXPECT_EQ(m.chunk.drawVertexCount, 5);
  EXPECT_EQ(m.chunk.drawTriangleCount, 2);
  EXPECT_EQ(m.chunk.GetVertexStride(), 36u);

  void* data = nullptr;
  ASSERT_EQ(m.chunk.vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
  // Vertex 1: position, normal, white, u, v.
  float f[9];
  std::memcpy(f, static_cast<BYTE*>(data) + 36, 24);
  DWORD colour;
  std::memcpy(&colour, static_cast<BYTE*>(data) + 36 + 24, 4);
  std::memcpy(f + 6, static_cast<BYTE*>(data) + 36 + 28, 8);
  m.chunk.vertexBuffer->Unlock();
  EXPECT_EQ((std::vector<float>(f, f + 8)), (std::vector<float>{0, 1, 0.5f, 0, 0, -1, 1, 0}));
  EXPECT_EQ(colour, 0xFFFFFFFFu);

  ASSERT_EQ(m.chunk.indexBuffer->Lock(0, 0, &data, 0), D3D_OK);
  std::vector<uint16_t> indices(6);
  std::memcpy(indices.data(), data, 12);
  m.chunk.indexBuffer->Unlock();
  EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 2, 1}));
}

TEST_F(TriMeshDraw, DrawCoversWhatTheTrianglesCover) {
  if (!dev) GTEST_SKIP() << "no device";
  CTriMesh m;
  MakeQuad(m);
  ASSERT_TRUE(m.FillBuffers(nullptr));
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  m.BindStreams();
  DWORD fvf = 0;
  dev->GetFVF(&fvf);
  EXPECT_EQ(fvf, 0x152u);
  m.Draw();
  auto px = d3dtest::ReadBackBuffer();
  EXPECT_EQ(Rgb(At(px, 16, 32)), 0xFFFFFFu);  // the quad: white vertices
  EXPECT_EQ(Rgb(At(px, 48, 32)), 0x000000u);  // right half untouched

  // After Clear the chunk is invalid: nothing is drawn.
  m.Clear();
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
  m.BindStreams();
  m.Draw();
  px = d3dtest::ReadBackBuffer();
  EXPECT_EQ(Rgb(At(px, 16, 32)), 0x000000u);
}

TEST_F(TriMeshDraw, IndexWidthFollowsTheDeviceLimit) {
  if (!dev) GTEST_SKIP() << "no device";
  // 70000 vertices; the last triangle uses a vertex beyond 65535.
  CTriMesh m;
  m.Allocate(70000, 2);
  m.vertexCount = 70000;
  m.AddTriangle(0, 1, 2);
  m.AddTriangle(69997, 69998, 69999);
  const struct {
    DWORD maxVertexIndex;
    bool wide;
    int32_t drawVertices;
    std::vector<uint32_t> indices;
  } cases[] = {
      {0xFFFFFF, true, 70000, {0, 1, 2, 69997, 69998, 69999}},
      // A 16-bit device holds 65535 vertices: the far triangle comes out
      // degenerate, not on the vertices its low 16 bits would name.
      {0xFFFF, false, 65535, {0, 1, 2, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxVertexIndex);
    CD3DApplication host;
    host.device = dev;
    dev->GetDeviceCaps(&host.deviceCaps);
    host.deviceCaps.MaxVertexIndex = c.maxVertexIndex;
    ASSERT_TRUE(m.FillBuffers(nullptr));
    host.device = nullptr;
    EXPECT_EQ(m.chunk.use32BitIndices, c.wide);
    EXPECT_EQ(m.chunk.drawVertexCount, c.drawVertices);
    void* data = nullptr;
    ASSERT_EQ(m.chunk.indexBuffer->Lock(0, 0, &data, 0), D3D_OK);
    std::vector<uint32_t> indices(6);
    for (size_t i = 0; i < 6; ++i)
      indices[i] = c.wide ? static_cast<uint32_t*>(data)[i] : static_cast<uint16_t*>(data)[i];
    m.chunk.indexBuffer->Unlock();
    EXPECT_EQ(indices, c.indices);
  }
}
