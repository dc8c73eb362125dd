// The render buffers of the mesh items on the offscreen device: creation
// against the device limits, the contents of the smooth and flat fills, the
// wire edges, the retry of a failed fill, and read-back of drawn items.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "D3DTestUtil.h"
#include "app/AppServices.h"
#include "app/CEditProxy.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "MapTexture.h"
#include "meshitems/CEditQuad.h"
#include "meshitems/CMeshChunk.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"


namespace {

D3DCAPS9 Caps(DWORD maxVertexIndex, DWORD maxPrimitives = 0xFFFFFF) {
  D3DCAPS9 c{};
  c.MaxVertexIndex = maxVertexIndex;
  c.MaxPrimitiveCount = maxPrimitives;
  return c;
}

D3DFORMAT IndexFormat(IDirect3DIndexBuffer9* b) {
  D3DINDEXBUFFER_DESC d{};
  b->GetDesc(&d);
  return d.Format;
}

template <class T>
std::vector<T> ReadBuffer(IDirect3DVertexBuffer9* b, int count) {
  void* p = nullptr;
  EXPECT_EQ(b->Lock(0, 0, &p, 0), D3D_OK);
  std::vector<T> out(static_cast<size_t>(count));
  std::memcpy(out.data(), p, sizeof(T) * out.size());
  b->Unlock();
  return out;
}

template <class T>
std::vector<T> ReadIndices(IDirect3DIndexBuffer9* b, int count) {
  void* p = nullptr;
  EXPECT_EQ(b->Lock(0, 0, &p, 0), D3D_OK);
  std::vector<T> out(static_cast<const T*>(p), static_cast<const T*>(p) + count);
  b->Unlock();
  return out;
}

// A quad over the left half of clip space and a triangle beside it, both
// facing a camera that looks along +z (clockwise on screen).
void FillScreenMesh(QuadMesh& m) {
  m.Clear();
  const CVec3 p[] = {{-1, -1, 0.5f}, {0, -1, 0.5f}, {0, 1, 0.5f}, {-1, 1, 0.5f}, {0.5f, -1, 0.5f}};
  for (const CVec3& v : p) m.AddPoint(v);
  m.m_UVPoints.SetSize(5);
  for (int i = 0; i < 5; ++i) m.m_UVPoints[i] = QUVPoint{0.1f * i, 0.2f * i, i, 0};
  m.m_Faces.SetSize(2);
  m.m_Faces[0].SetQuad(0, 3, 2, 1, 0, 3, 2, 1);
  m.m_Faces[1].SetTriangle(1, 2, 4, 1, 2, 4);
}

class MeshChunkDevice : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    if (!dev) GTEST_SKIP() << "no device";
    g_pDevice = dev;
    ASSERT_GE(RegisterNeutralMap(dev), 0);
    std::fill_n(misc.OptionBytes(), CMisc::kOptionCount, 0);
  }
  void TearDown() override {

    SetWirePass(false);
  }
  // A bump map in the item's material and a bump strength of 1.
  void GiveBumpMap(CEditQuad& quad) {
    const int slot = RegisterGreyMap(dev, "maps/testbump.png", 2, 2, {128});
    ASSERT_GE(slot, 0);
    quad.material.textureSlots[5] = slot;
    quad.properties.SetParam(2, 1.0f);
  }
  // Fills through the frame step, as the editor does before drawing.
  void Frame(CEditQuad& quad) { quad.DrawOverlay(&quad); }
  std::vector<DWORD> DrawAndRead(CEditQuad& quad) {
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->BeginScene();
    quad.Draw(quad.properties.GetBlendMode());
    dev->EndScene();
    return d3dtest::ReadBackBuffer();
  }
  CMisc misc;
};

// ---- creation against the device limits ----

TEST_F(MeshChunkDevice, IndexWidthFollowsTheVertexCountAndTheDeviceLimit) {
  struct Case {
    DWORD maxIndex;
    UINT vertices;
    bool wide;
    int capacity;
  };
  for (const Case& c : {Case{0xFFFFFF, 65536, false, 65536}, Case{0xFFFFFF, 65537, true, 65537},
                        Case{0xFFFF, 65536, false, 65535}, Case{0xFFFF, 65537, false, 65535}}) {
    CMeshChunk chunk;
    EXPECT_GE(chunk.Prepare(dev, Caps(c.maxIndex), c.vertices, 3, false), 0);
    EXPECT_EQ(chunk.use32BitIndices, c.wide) << c.maxIndex << " " << c.vertices;
    EXPECT_EQ(chunk.vertexCapacity, c.capacity);
    EXPECT_TRUE(chunk.valid);
    EXPECT_EQ(IndexFormat(chunk.indexBuffer), c.wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16);
  }
}

TEST_F(MeshChunkDevice, BuffersAreRecreatedOnlyWhenSizeOrFormatChanges) {
  CMeshChunk chunk;
  chunk.Prepare(dev, Caps(0xFFFFFF), 100, 30, false);
  IDirect3DVertexBuffer9* vb = chunk.vertexBuffer;
  IDirect3DIndexBuffer9* ib = chunk.indexBuffer;
  vb->AddRef();  // held so a new buffer cannot take the old address
  ib->AddRef();
  chunk.edgeCount = 5;
  chunk.Prepare(dev, Caps(0xFFFFFF), 100, 30, false);
  EXPECT_EQ(chunk.vertexBuffer, vb);
  EXPECT_EQ(chunk.indexBuffer, ib);
  EXPECT_EQ(chunk.edgeCount, 0);
  chunk.Prepare(dev, Caps(0xFFFFFF), 100, 30, true);
  EXPECT_NE(chunk.vertexBuffer, vb);
  EXPECT_EQ(chunk.indexBuffer, ib);
  EXPECT_EQ(chunk.GetVertexStride(), 60u);
  EXPECT_EQ(chunk.GetFVF(), 0x140352u);
  // Growing past the 16-bit range recreates both.
  chunk.Prepare(dev, Caps(0xFFFFFF), 60000, 30, true);
  IDirect3DIndexBuffer9* narrow = chunk.indexBuffer;
  narrow->AddRef();
  chunk.Prepare(dev, Caps(0xFFFFFF), 70000, 30, true);
  EXPECT_NE(chunk.indexBuffer, narrow);
  EXPECT_TRUE(chunk.use32BitIndices);
  vb->Release();
  ib->Release();
  narrow->Release();
}

TEST_F(MeshChunkDevice, NoIndicesLeavesTheChunkInvalidAndNoDeviceFails) {
  CMeshChunk chunk;
  EXPECT_GE(chunk.Prepare(dev, Caps(0xFFFFFF), 10, 0, false), 0);
  EXPECT_FALSE(chunk.valid);
  EXPECT_EQ(chunk.indexBuffer, nullptr);
  CMeshChunk none;
  EXPECT_LT(none.Prepare(nullptr, Caps(0xFFFFFF), 10, 3, false), 0);
  EXPECT_FALSE(none.valid);
}

TEST_F(MeshChunkDevice, TrianglesBeyondA16BitDeviceAreDegenerateNotCut) {
  CMeshChunk chunk;
  chunk.Prepare(dev, Caps(0xFFFF), 70000, 6, false);
  ASSERT_FALSE(chunk.use32BitIndices);
  std::vector<uint16_t> out(6, 0xEEEE);
  chunk.WriteTriangle(out.data(), 0, 1, 2, 3);
  // 65537 would be cut to 1: a triangle of unrelated vertices.
  chunk.WriteTriangle(out.data(), 1, 4, 65537, 5);
  EXPECT_EQ(out, (std::vector<uint16_t>{1, 2, 3, 0, 0, 0}));
}

// ---- fills ----

TEST_F(MeshChunkDevice, SmoothFillHoldsOneVertexPerUVPointAndSplitsQuads) {
  CEditQuad quad;
  FillScreenMesh(*quad.GetQuadMesh());
  quad.GetMesh()->SetColourBits(0xFFFFFFFFu, 0xFF204060u);
  quad.GetMesh()->m_Colours[4] = 0x80FF0000u;
  quad.Rebuild(&quad, true);
  Frame(quad);
  const CMeshChunk& b = quad.Buffers();
  ASSERT_TRUE(b.valid);
  EXPECT_FALSE(b.use32BitIndices);
  EXPECT_EQ(b.drawVertexCount, 5);
  EXPECT_EQ(b.drawTriangleCount, 3);
  EXPECT_EQ(ReadIndices<uint16_t>(b.indexBuffer, 9), (std::vector<uint16_t>{0, 3, 2, 0, 2, 1, 1, 2, 4}));
  const std::vector<MeshDrawVertex> v = ReadBuffer<MeshDrawVertex>(b.vertexBuffer, 5);
  EXPECT_EQ(v[3].pos, CVec3(-1, 1, 0.5f));
  EXPECT_NEAR(v[0].normal.z, -1.0f, 1e-5f);
  EXPECT_EQ(v[0].colour, 0xFF204060u);
  EXPECT_EQ(v[4].colour, 0x80FF0000u);
  EXPECT_FLOAT_EQ(v[3].u, 0.3f);
  EXPECT_FLOAT_EQ(v[3].v, 0.6f);
  EXPECT_EQ(quad.needsRebuild, 0);
}

TEST_F(MeshChunkDevice, FlatFillGivesEachTriangleItsOwnVerticesAndQuadsOneNormal) {
  CEditQuad quad;
  QuadMesh& m = *quad.GetQuadMesh();
  // A quad folded along its diagonal (a, c): its two halves face apart.
  for (const CVec3& p : {CVec3(0, 0, 0), CVec3(1, 0, 1), CVec3(1, 1, 0), CVec3(0, 1, 0), CVec3(3, 3, 3)})
    m.AddPoint(p);
  m.m_UVPoints.SetSize(5);
  for (int i = 0; i < 5; ++i) m.m_UVPoints[i] = QUVPoint{0, 0, i, 0};
  m.m_Faces.SetSize(2);
  m.m_Faces[0].SetQuad(0, 1, 2, 3, 0, 1, 2, 3);
  m.m_Faces[1].SetTriangle(4, 4, 4, 4, 4, 4);  // collinear: a zero normal
  quad.properties.flags |= OPF_FLAT_SHADED;
  quad.Rebuild(&quad, true);
  Frame(quad);
  const CMeshChunk& b = quad.Buffers();
  ASSERT_TRUE(b.valid);
  EXPECT_EQ(b.drawVertexCount, 9);
  EXPECT_EQ(b.drawTriangleCount, 3);
  EXPECT_EQ(ReadIndices<uint16_t>(b.indexBuffer, 9), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  const std::vector<MeshDrawVertex> v = ReadBuffer<MeshDrawVertex>(b.vertexBuffer, 9);
  // Corners (a, b, c) then (a, c, d).
  EXPECT_EQ(v[1].pos, CVec3(1, 0, 1));
  EXPECT_EQ(v[5].pos, CVec3(0, 1, 0));
  // n1 = (-1, 0, 1)/sqrt2 and n2 = (0, 0, 1): their normalised sum.
  // (b - a) x (c - a) = (-1, 1, 1) and (c - a) x (d - a) = (0, 0, 1).
  const float s = 1.0f / std::sqrt(3.0f);
  CVec3 sum(-s, s, s + 1);
  sum /= sum.Length();
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(v[i].normal.x, sum.x, 1e-5f) << i;
    EXPECT_NEAR(v[i].normal.y, sum.y, 1e-5f) << i;
    EXPECT_NEAR(v[i].normal.z, sum.z, 1e-5f) << i;
  }
  EXPECT_EQ(v[7].normal, CVec3(0, 0, 0));
}

TEST_F(MeshChunkDevice, MaskDisplayColoursByWeight) {
  struct Case {
    float m;
    DWORD colour;
  };
  for (const Case& c : {Case{0, 0xFF0000FFu}, Case{0.25f, 0xFF7F03BFu}, Case{0.5f, 0xFFFF1F7Fu},
                        Case{1, 0xFFFFFF00u}, Case{1.5f, 0xFFFFFF00u}})
    EXPECT_EQ(MaskFalseColour(c.m), c.colour) << c.m;

  CEditQuad quad;
  FillScreenMesh(*quad.GetQuadMesh());
  PureMesh* mesh = quad.GetMesh();
  mesh->EnableMask();
  mesh->Vertex(2)->mask = 0.5f;
  misc.OptionBytes()[OPT_SHOW_MASK] = 1;
  quad.Rebuild(&quad, true);
  Frame(quad);
  std::vector<MeshDrawVertex> v = ReadBuffer<MeshDrawVertex>(quad.Buffers().vertexBuffer, 5);
  EXPECT_EQ(v[2].colour, 0xFFFF1F7Fu);
  EXPECT_EQ(v[0].colour, 0xFF0000FFu);
  // With shaders the effect colours from u = weight.
  misc.OptionBytes()[OPT_USE_SHADERS] = 1;
  quad.Rebuild(&quad, true);
  Frame(quad);
  v = ReadBuffer<MeshDrawVertex>(quad.Buffers().vertexBuffer, 5);
  EXPECT_FLOAT_EQ(v[2].u, 0.5f);
  EXPECT_FLOAT_EQ(v[2].v, 0.0f);
  EXPECT_EQ(v[2].colour, 0xFFFFFFFFu);
  // Curvature display is the adaptive item's: a polygon item is unchanged.
  misc.OptionBytes()[OPT_SHOW_MASK] = 0;
  misc.OptionBytes()[OPT_SHOW_CURVATURE] = 1;
  quad.Rebuild(&quad, true);
  Frame(quad);
  v = ReadBuffer<MeshDrawVertex>(quad.Buffers().vertexBuffer, 5);
  EXPECT_EQ(v[2].colour, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(v[2].u, 0.2f);
}

TEST_F(MeshChunkDevice, ABumpMappedItemCarriesItsTangentFrames) {
  misc.OptionBytes()[OPT_USE_SHADERS] = 1;
  CEditQuad quad;
  GiveBumpMap(quad);
  QuadMesh& m = *quad.GetQuadMesh();
  FillScreenMesh(m);
  // Texture coordinates that follow x and y give tangent frames of their own.
  for (int i = 0; i < 5; ++i) m.m_UVPoints[i] = QUVPoint{m.m_Points[i].pos.x, m.m_Points[i].pos.y, i, 0};
  quad.Rebuild(&quad, true);
  Frame(quad);
  const CMeshChunk& b = quad.Buffers();
  ASSERT_TRUE(b.tangentFormat);
  EXPECT_GT(quad.GetMesh()->m_Tangents[1].tangent.Length(), 0.1f);
  ASSERT_EQ(quad.GetMesh()->m_Tangents.count, 5);
  const std::vector<MeshDrawVertexBump> v = ReadBuffer<MeshDrawVertexBump>(b.vertexBuffer, 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(v[i].tangent, quad.GetMesh()->m_Tangents[i].tangent) << i;
    EXPECT_EQ(v[i].bitangent, quad.GetMesh()->m_Tangents[i].bitangent) << i;
  }
  EXPECT_EQ(v[3].pos, CVec3(-1, 1, 0.5f));
  // The device reads the tangent at byte 36 and the bitangent at byte 48.
  const std::vector<BYTE> raw = ReadBuffer<BYTE>(b.vertexBuffer, 2 * 60);
  float t[6];
  std::memcpy(t, raw.data() + 60 + 36, sizeof(t));
  EXPECT_EQ(CVec3(t[0], t[1], t[2]), quad.GetMesh()->m_Tangents[1].tangent);
  EXPECT_EQ(CVec3(t[3], t[4], t[5]), quad.GetMesh()->m_Tangents[1].bitangent);
  float colourAndUV[3];
  std::memcpy(colourAndUV, raw.data() + 60 + 24, sizeof(colourAndUV));
  EXPECT_FLOAT_EQ(colourAndUV[1], 0.0f);  // u of UV point 1 at byte 28
  EXPECT_FLOAT_EQ(colourAndUV[2], -1.0f);  // v at byte 32
}

TEST_F(MeshChunkDevice, SwitchingFlatShadingRefillsOnTheNextFrame) {
  CEditQuad quad;
  FillScreenMesh(*quad.GetQuadMesh());
  quad.Rebuild(&quad, true);
  Frame(quad);
  EXPECT_EQ(quad.Buffers().drawVertexCount, 5);
  quad.OnMessage("SetTMF", "9,1");
  EXPECT_EQ(quad.needsRebuild, 1);
  Frame(quad);
  EXPECT_EQ(quad.Buffers().drawVertexCount, 9);
  EXPECT_EQ(quad.Buffers().drawTriangleCount, 3);
  quad.OnMessage("SetTMF", "9,0");
  Frame(quad);
  EXPECT_EQ(quad.Buffers().drawVertexCount, 5);
  EXPECT_EQ(quad.needsRebuild, 0);
}

TEST_F(MeshChunkDevice, AProxyFillsTheSharedBuffersWithItsOwnLook) {
  CScene scene;
  auto* quad = new CEditQuad();
  quad->group.SetId(5);
  FillScreenMesh(*quad->GetQuadMesh());
  scene.AppendItem(quad);
  CEditItem* proxy = quad->CreateProxy();
  scene.AppendItem(proxy);
  proxy->properties.flags |= OPF_FLAT_SHADED;  // the proxy is drawn flat
  quad->Rebuild(quad, true);
  // The proxy reaches the frame step first: its look fills the buffers and
  // the item does not fill them again.
  proxy->DrawOverlay(proxy);
  EXPECT_EQ(quad->Buffers().drawVertexCount, 9);
  EXPECT_EQ(quad->needsRebuild, 0);
  quad->DrawOverlay(quad);
  EXPECT_EQ(quad->Buffers().drawVertexCount, 9);
}

TEST_F(MeshChunkDevice, AFailedFillIsRetriedOnTheNextFrame) {
  CEditQuad quad;
  FillScreenMesh(*quad.GetQuadMesh());
  quad.Rebuild(&quad, true);
  g_pDevice = nullptr;  // the device is gone for this frame
  Frame(quad);
  EXPECT_EQ(quad.needsRebuild, 1);
  EXPECT_FALSE(quad.Buffers().valid);
  g_pDevice = dev;
  Frame(quad);
  EXPECT_EQ(quad.needsRebuild, 0);
  EXPECT_TRUE(quad.Buffers().valid);
}

TEST_F(MeshChunkDevice, WirePassDrawsQuadOutlinesFromAnEdgeList) {
  CEditQuad quad;
  QuadMesh& m = *quad.GetQuadMesh();
  for (const CVec3& p : {CVec3(0, 0, 0), CVec3(1, 0, 0), CVec3(1, 1, 0), CVec3(0, 1, 0)}) m.AddPoint(p);
  m.m_UVPoints.SetSize(4);
  for (int i = 0; i < 4; ++i) m.m_UVPoints[i] = QUVPoint{0, 0, i, 0};
  m.m_Faces.SetSize(1);
  m.m_Faces[0].SetQuad(0, 1, 2, 3, 0, 1, 2, 3);
  quad.Rebuild(&quad, true);
  Frame(quad);
  SetWirePass(true);
  quad.RenderMesh(&quad);
  const CMeshChunk& b = quad.Buffers();
  ASSERT_EQ(b.edgeCount, 4);
  EXPECT_EQ(ReadIndices<uint16_t>(b.edgeIndexBuffer, 8), (std::vector<uint16_t>{0, 1, 1, 2, 2, 3, 3, 0}));
  // Flat: the outline of the six own vertices, without the diagonal.
  quad.properties.flags |= OPF_FLAT_SHADED;
  quad.Rebuild(&quad, true);
  Frame(quad);
  EXPECT_EQ(b.edgeCount, 0);
  quad.RenderMesh(&quad);
  EXPECT_EQ(ReadIndices<uint16_t>(b.edgeIndexBuffer, 8), (std::vector<uint16_t>{0, 1, 1, 2, 5, 0, 4, 5}));

  // Triangles only: no edge list, the triangles in wire fill.
  CEditQuad tri;
  FillScreenMesh(*tri.GetQuadMesh());
  tri.GetQuadMesh()->m_Faces[0] = tri.GetQuadMesh()->m_Faces[1];
  tri.GetQuadMesh()->m_Faces.SetSize(1);
  tri.Rebuild(&tri, true);
  Frame(tri);
  tri.RenderMesh(&tri);
  EXPECT_EQ(tri.Buffers().edgeCount, 0);
  EXPECT_EQ(tri.Buffers().edgeIndexBuffer, nullptr);
}

// ---- read-back ----

TEST_F(MeshChunkDevice, DrawnItemsCoverTheirFacesSmoothFlatAndWithTangents) {
  struct Case {
    const char* what;
    bool flat;
    bool tangents;
  };
  for (const Case& c : {Case{"smooth", false, false}, Case{"flat", true, false}, Case{"tangents", false, true},
                        Case{"flat tangents", true, true}}) {
    if (c.tangents) {
      // Tangent frames are built while shaders are on; the fixed-function
      // path then draws the 60-byte vertices.
      misc.OptionBytes()[OPT_USE_SHADERS] = 1;
    }
    CEditQuad quad;
    if (c.tangents) GiveBumpMap(quad);
    FillScreenMesh(*quad.GetQuadMesh());
    if (c.flat) quad.properties.flags |= OPF_FLAT_SHADED;
    quad.Rebuild(&quad, true);
    Frame(quad);
    ASSERT_EQ(quad.Buffers().tangentFormat, c.tangents) << c.what;
    misc.OptionBytes()[OPT_USE_SHADERS] = 0;
    const std::vector<DWORD> px = DrawAndRead(quad);
    // Clip x -1 .. 0 covers columns 0 .. 31; the triangle reaches x = 0.5
    // (column 48) at the bottom only.
    EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 10, 10)), 0xFFFFFFu) << c.what;
    EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 28, 50)), 0xFFFFFFu) << c.what;
    EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 36, 60)), 0xFFFFFFu) << c.what;
    EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 40, 10)), 0u) << c.what;
    EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 60, 60)), 0u) << c.what;
  }
}

TEST_F(MeshChunkDevice, VertexColoursReachThePixels) {
  CEditQuad quad;
  FillScreenMesh(*quad.GetQuadMesh());
  quad.GetMesh()->SetColourBits(0xFFFFFFFFu, 0xFF00FF00u);
  quad.GetMesh()->m_Colours[4] = 0xFFFF0000u;
  quad.Rebuild(&quad, true);
  Frame(quad);
  // The buffers as they are bound, shown by their diffuse colour alone.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  dev->BeginScene();
  quad.RenderMesh(&quad);
  quad.RenderEdges();
  dev->EndScene();
  const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 10, 10)), 0x00FF00u);
  // Toward the triangle's red corner at clip (0.5, -1) the colour turns red.
  const DWORD corner = d3dtest::At(px, 46, 62);
  EXPECT_GT((corner >> 16) & 0xFF, 0xA0u);
  EXPECT_LT((corner >> 8) & 0xFF, 0x60u);
}

TEST_F(MeshChunkDevice, AnItemWithoutFacesDrawsNothing) {
  CEditQuad quad;
  FillScreenMesh(*quad.GetQuadMesh());
  quad.Rebuild(&quad, true);
  Frame(quad);
  quad.GetQuadMesh()->m_Faces.SetSize(0);
  quad.Rebuild(&quad, true);
  Frame(quad);
  const std::vector<DWORD> px = DrawAndRead(quad);
  EXPECT_EQ(d3dtest::Rgb(d3dtest::At(px, 10, 10)), 0u);
}

}  // namespace
