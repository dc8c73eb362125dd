// Mesh items with a device: displacement and bump maps chosen through the
// item commands and read from the texture library, and the wire-edge list of
// a large polygon mesh.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "D3DTestUtil.h"
#include "MapTexture.h"
#include "QuadTestUtil.h"
#include "app/AppServices.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "render/CRecentPaths.h"

namespace {

// A grid of n x n quads with corners (i / 4, j / 4, 0), facing +z; u, v = x, y.
CEditQuad* Grid(int n, int m = -1) {
  if (m < 0) m = n;
  std::vector<CVec3> points;
  for (int j = 0; j <= m; ++j)
    for (int i = 0; i <= n; ++i) points.emplace_back(0.25f * i, 0.25f * j, 0);
  FaceList faces;
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i;
      faces.push_back({a, a + 1, a + n + 2, a + n + 1});
    }
  return NewQuad(points, faces);
}

class MeshItemMaps : public QuadSceneFixture {
 protected:
  void SetUp() override {
    QuadSceneFixture::SetUp();
    dev = d3dtest::Device();
    if (!dev) GTEST_SKIP() << "no device";
    g_pDevice = dev;
    ASSERT_GE(RegisterNeutralMap(dev), 0);
  }
  void TearDown() override {
    SetWirePass(false);
    QuadSceneFixture::TearDown();
  }
  CEditQuad* AddSelected(CEditQuad* item) {
    Add(item);
    scene.SelectOnly(item);
    return item;
  }
  void Send(const std::string& line) { router.Execute(line); }

  IDirect3DDevice9* dev = nullptr;
};

// 4 x 4 texels, each value different; texel (col, row) lands on the grid
// point (col / 4, row / 4).
const std::initializer_list<int> kRamp = {0,   16,  32,  48,  64,  80,  96,  112,
                                          128, 144, 160, 176, 192, 208, 224, 255};

TEST_F(MeshItemMaps, SetVorlaDisplacementMovesVerticesByTheMapValues) {
  const int slot = RegisterGreyMap(dev, "maps/ramp.png", 4, 4, kRamp);
  ASSERT_GE(slot, 0);
  CEditQuad* item = AddSelected(Grid(3));
  Send("!?SelectedObject:SetTexture:4," + std::to_string(slot));
  Send("!?SelectedObject:SetVorlaDisplacement:0.5");
  const std::vector<int> values(kRamp);
  // The export mesh and the drawn vertices both show the displaced surface.
  const std::vector<MeshRenderVertex> exported = item->RenderVertices();
  item->DrawOverlay(item);
  ASSERT_TRUE(item->Buffers().valid);
  void* data = nullptr;
  ASSERT_EQ(item->Buffers().vertexBuffer->Lock(0, 0, &data, 0), D3D_OK);
  std::vector<MeshDrawVertex> drawn(exported.size());
  std::memcpy(drawn.data(), data, drawn.size() * sizeof(MeshDrawVertex));
  item->Buffers().vertexBuffer->Unlock();
  for (size_t k = 0; k < exported.size(); ++k) {
    const int col = static_cast<int>(std::lround(exported[k].pos.x * 4));
    const int row = static_cast<int>(std::lround(exported[k].pos.y * 4));
    const float expected = (values[static_cast<size_t>(row * 4 + col)] / 255.0f - 0.5f) * 0.5f;
    EXPECT_NEAR(exported[k].pos.z, expected, 1e-5f) << col << "," << row;
    EXPECT_NEAR(drawn[k].pos.z, expected, 1e-5f) << col << "," << row;
  }
  // The mesh itself stays flat.
  for (int32_t i = 0; i < item->GetQuadMesh()->VertexCount(); ++i)
    EXPECT_EQ(item->GetQuadMesh()->Vertex(i)->pos.z, 0.0f);
}

TEST_F(MeshItemMaps, PassCountAndTheNeutralMapDecideHowFarVerticesMove) {
  const int white = RegisterGreyMap(dev, "maps/white4.png", 2, 2, {255});
  const int neutral = RegisterNeutralMap(dev);
  ASSERT_GE(white, 0);
  ASSERT_GE(neutral, 0);
  struct Case {
    int slot;
    int32_t passes;
    float strength;
    float lift;  // of every vertex
  };
  for (const Case& c : {Case{white, 0, 0.5f, 0.25f}, Case{white, 4, 0.5f, 0.0625f}, Case{white, 0, 0.0f, 0.0f},
                        Case{neutral, 0, 0.5f, 0.0f}}) {
    scene.DeleteAllItems();
    CEditQuad* item = AddSelected(Grid(1));
    item->properties.spare1 = c.passes;
    Send("!?SelectedObject:SetTexture:4," + std::to_string(c.slot));
    Send("!?SelectedObject:SetVorlaDisplacement:" + std::to_string(c.strength));
    for (const MeshRenderVertex& v : item->RenderVertices())
      EXPECT_NEAR(v.pos.z, c.lift, 1e-6f) << c.slot << " " << c.passes << " " << c.strength;
  }
}

TEST_F(MeshItemMaps, ABumpMapChosenByCommandGivesTangentVertices) {
  options[OPT_USE_SHADERS] = 1;
  const int bump = RegisterGreyMap(dev, "maps/bumps.png", 2, 2, {0, 255, 255, 0});
  ASSERT_GE(bump, 0);
  CEditQuad* item = AddSelected(Grid(2));
  item->DrawOverlay(item);
  EXPECT_FALSE(item->Buffers().tangentFormat);
  Send("!?SelectedObject:SetTexture:5," + std::to_string(bump));
  item->DrawOverlay(item);
  EXPECT_TRUE(item->Buffers().tangentFormat);
  EXPECT_EQ(item->Buffers().GetVertexStride(), 60u);
  // Without shaders no tangent frames are built.
  options[OPT_USE_SHADERS] = 0;
  item->Rebuild(item, true);
  item->DrawOverlay(item);
  EXPECT_FALSE(item->Buffers().tangentFormat);
}

// A mesh of 12000 quads: smooth it draws from 12221 vertices (16-bit
// indices), flat from 72000 (32-bit). The wire edges have the same count
// both ways, and must follow the width of the vertex range they index.
TEST_F(MeshItemMaps, WireEdgesKeepIndicesAbove65535) {
  CEditQuad* item = AddSelected(Grid(120, 100));
  const int faces = 12000;
  auto wireDraw = [&] {
    item->DrawOverlay(item);
    SetWirePass(true);
    item->RenderMesh(item);
    SetWirePass(false);
  };
  wireDraw();
  CMeshChunk& b = item->Buffers();
  ASSERT_NE(b.edgeIndexBuffer, nullptr);
  EXPECT_FALSE(b.use32BitIndices);
  EXPECT_EQ(b.edgeCount, 4 * faces);
  Send("!?SelectedObject:SetTMF:9,1");  // flat shading
  wireDraw();
  ASSERT_TRUE(b.use32BitIndices);
  ASSERT_NE(b.edgeIndexBuffer, nullptr);
  D3DINDEXBUFFER_DESC desc{};
  ASSERT_EQ(b.edgeIndexBuffer->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Format, D3DFMT_INDEX32);
  void* data = nullptr;
  ASSERT_EQ(b.edgeIndexBuffer->Lock(0, 0, &data, 0), D3D_OK);
  const uint32_t* lines = static_cast<const uint32_t*>(data);
  // The last quad's outline: its first render vertex is 6 (faces - 1).
  const uint32_t s = 6u * (faces - 1);
  const size_t last = 8u * (faces - 1);
  const std::vector<uint32_t> got(lines + last, lines + last + 8);
  b.edgeIndexBuffer->Unlock();
  EXPECT_EQ(got, (std::vector<uint32_t>{s, s + 1, s + 1, s + 2, s + 5, s, s + 4, s + 5}));
}

}  // namespace
