// The frame's guide batches: limits, the overlay matrix, and what Draw and
// DrawLit put on the screen, read back from the offscreen device.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "D3DTestUtil.h"
#include "MiscOptionSet.h"
#include "app/AppServices.h"
#include "render/CD3DApplication.h"
#include "render/CLineBatch.h"
#include "render/COverlayBatch.h"

namespace {

using d3dtest::At;
using d3dtest::Rgb;

struct BatchReset {
  BatchReset() { Reset(); }
  ~BatchReset() { Reset(); }
  static void Reset() {
    COverlayBatch::Clear();
    CLineBatch::Clear();
    CurrentOverlayMatrix = nullptr;
  }
};

TEST(OverlayBatch, AFullLineListDropsFurtherLinesButPointsStillFit) {
  BatchReset reset;
  EXPECT_EQ(COverlayBatch::AddLine({0, 0, 0}, {1, 0, 0}, 1), 2);  // the answer is the vertex count
  for (int i = 1; i < 32000; ++i) COverlayBatch::AddLine({0, 0, 0}, {1, 0, 0}, 1);
  ASSERT_EQ(COverlayBatch::LineVertexCount(), 64000);
  EXPECT_EQ(COverlayBatch::AddLineColours({5, 5, 5}, {6, 6, 6}, 2, 3), 64000);
  EXPECT_NE(COverlayBatch::LineVertices()[63999].colour, 3u);
  COverlayBatch::AddPoint({1, 2, 3}, 0xFF00FF00);
  ASSERT_EQ(COverlayBatch::PointCount(), 1);
  EXPECT_EQ(COverlayBatch::Points()[0].colour, 0xFF00FF00u);
  COverlayBatch::Clear();
  EXPECT_EQ(COverlayBatch::LineVertexCount(), 0);
  EXPECT_EQ(COverlayBatch::PointCount(), 0);
}

TEST(OverlayBatch, PointAndCircleListsHaveTheirOwnLimits) {
  BatchReset reset;
  for (int i = 0; i < 64001; ++i) COverlayBatch::AddPoint({0, 0, 0}, 1);
  EXPECT_EQ(COverlayBatch::PointCount(), 64000);
  const float r = 2.5f;
  for (int i = 0; i < 4001; ++i) COverlayBatch::AddCircle({1, 2, 3}, &r, 7);
  ASSERT_EQ(COverlayBatch::CircleCount(), 4000);
  EXPECT_EQ(COverlayBatch::Circles()[0].radius, 2.5f);
  EXPECT_EQ(COverlayBatch::Circles()[0].y, 2.0f);
}

TEST(OverlayBatch, TheOverlayMatrixMovesPositionsButNotNormalsOrRadii) {
  BatchReset reset;
  D3DXMATRIX m;
  D3DXMatrixScaling(&m, 2, 2, 2);
  m._41 = 1;  // scale by 2, then move along x by 1
  CurrentOverlayMatrix = &m;
  COverlayBatch::AddLine({0, 0, 0}, {1, 1, 0}, 5);
  const OverlayVertex* v = COverlayBatch::LineVertices();
  EXPECT_EQ(CVec3(v[0].x, v[0].y, v[0].z), CVec3(1, 0, 0));
  EXPECT_EQ(CVec3(v[1].x, v[1].y, v[1].z), CVec3(3, 2, 0));
  const float r = 1;
  COverlayBatch::AddCircle({0, 1, 0}, &r, 5);
  EXPECT_EQ(COverlayBatch::Circles()[0].x, 1.0f);
  EXPECT_EQ(COverlayBatch::Circles()[0].y, 2.0f);
  EXPECT_EQ(COverlayBatch::Circles()[0].radius, 1.0f);
  CLineBatch::AddLitLine({0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 1}, 1, 2);
  const LitLineVertex* l = CLineBatch::LitVertices();
  EXPECT_EQ(CVec3(l[1].x, l[1].y, l[1].z), CVec3(1, 0, 2));
  EXPECT_EQ(CVec3(l[0].nx, l[0].ny, l[0].nz), CVec3(0, 1, 0));
  // Axis lines are built in the caller's space and moved once.
  COverlayBatch::Clear();
  COverlayBatch::AddAxisLines({0, 0, 0}, {1, 2, 3}, 9);
  ASSERT_EQ(COverlayBatch::LineVertexCount(), 6);
  v = COverlayBatch::LineVertices();
  EXPECT_EQ(CVec3(v[0].x, v[0].y, v[0].z), CVec3(1, 0, 0));
  EXPECT_EQ(CVec3(v[1].x, v[1].y, v[1].z), CVec3(3, 0, 0));
  EXPECT_EQ(CVec3(v[3].x, v[3].y, v[3].z), CVec3(1, 4, 0));
  EXPECT_EQ(CVec3(v[5].x, v[5].y, v[5].z), CVec3(1, 0, 6));
  CurrentOverlayMatrix = nullptr;
  COverlayBatch::AddLine({0, 0, 0}, {1, 0, 0}, 5);
  EXPECT_EQ(COverlayBatch::LineVertices()[6].x, 0.0f);
}

TEST(LineBatch, AFullLitListDropsWholeLines) {
  BatchReset reset;
  for (int i = 0; i < 64001; ++i) CLineBatch::AddLitLine({0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, 1, 1);
  EXPECT_EQ(CLineBatch::LitVertexCount(), 128000);
  CLineBatch::Clear();
  EXPECT_EQ(CLineBatch::LitVertexCount(), 0);
}

// Identity transforms: x and y from -1 to 1 span the 64 x 64 target, so
// screen x = (x + 1) * 32 and screen y = (1 - y) * 32.
class BatchDraw : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    if (!dev) return;
    BatchReset::Reset();
    g_pDevice = dev;
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    dev->SetTransform(D3DTS_WORLD, &identity);
    dev->SetTransform(D3DTS_VIEW, &identity);
    dev->SetTransform(D3DTS_PROJECTION, &identity);
  }
  void TearDown() override {
    BatchReset::Reset();

  }
  // The row near y that holds the colour in column x, or -1.
  static int RowOf(const std::vector<DWORD>& px, UINT x, int y, DWORD rgb) {
    for (int r = y - 1; r <= y + 1; ++r)
      if (Rgb(At(px, x, r)) == rgb) return r;
    return -1;
  }
  // A screen rectangle of depth z in front of everything drawn later at a
  // larger z.
  void Block(float x1, float y1, float x2, float y2, float z, DWORD colour) {
    dev->SetRenderState(D3DRS_ZENABLE, TRUE);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d3dtest::DrawRect(x1, y1, x2, y2, colour, z);
  }
  MiscOptionSet options;
};

TEST_F(BatchDraw, LinesAndPointsShowOverGeometryAndCirclesDoNot) {
  Block(0, 0, 64, 64, 0.1f, 0xFF0000FF);  // blue, near
  COverlayBatch::AddLine({-0.5f, 0, 0.9f}, {0.5f, 0, 0.9f}, 0xFFFF0000);
  COverlayBatch::AddPoint({0, -0.5f, 0.9f}, 0xFF00FF00);  // screen (32, 48)
  const float r = 0.5f;
  COverlayBatch::AddCircle({0, 0, 0.9f}, &r, 0xFFFFFFFF);
  dev->BeginScene();
  COverlayBatch::Draw();
  dev->EndScene();
  const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  for (UINT x : {18u, 32u, 46u}) EXPECT_NE(RowOf(px, x, 32, 0xFF0000), -1) << x;
  EXPECT_EQ(Rgb(At(px, 8, 32)), 0x0000FFu);  // beyond the line's end
  EXPECT_NE(RowOf(px, 32, 48, 0x00FF00), -1);
  // No circle anywhere: nothing white.
  for (DWORD c : px) ASSERT_NE(Rgb(c), 0xFFFFFFu);
  DWORD zfunc = 0;
  dev->GetRenderState(D3DRS_ZFUNC, &zfunc);
  EXPECT_EQ(zfunc, (DWORD)D3DCMP_LESSEQUAL);
}

TEST_F(BatchDraw, WireframeWithAutoPolishMarksTheLineEnds) {
  // Half-transparent red over black: a pixel drawn once is 0x80 red, one
  // drawn twice (point, then line) 0x80 + 0x80 / 2 = 0xC0.
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    if (on) options = {19, 26};
    else options = {19};
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1.0f, 0);
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    COverlayBatch::Clear();
    COverlayBatch::AddLine({-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}, 0x80FF0000);
    dev->BeginScene();
    COverlayBatch::Draw();
    dev->EndScene();
    const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
    int row = -1;
    for (int y = 30; y <= 34 && row < 0; ++y)
      if (Rgb(At(px, 32, y)) != 0) row = y;
    ASSERT_GE(row, 0);
    EXPECT_TRUE(d3dtest::Near(Rgb(At(px, 32, row)), 0x800000, 2)) << std::hex << At(px, 32, row);
    const DWORD end = Rgb(At(px, 16, row));
    EXPECT_TRUE(d3dtest::Near(end, on ? 0xC00000 : 0x800000, 2)) << std::hex << end;
  }
}

TEST_F(BatchDraw, LitLinesShowStrongerWhereTheyAreNotHidden) {
  // Opaque blue in front of the line's left half; the line behind it.
  Block(0, 0, 32, 64, 0.1f, 0xFF0000FF);
  CLineBatch::AddLitLine({-0.75f, 0, 0.5f}, {0.75f, 0, 0.5f}, {1, 0, 0}, {1, 0, 0}, 0x80FF0000, 0x80FF0000);
  dev->BeginScene();
  CLineBatch::DrawLit();
  dev->EndScene();
  const std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  int row = -1;
  for (int y = 30; y <= 34 && row < 0; ++y)
    if ((At(px, 48, y) & 0xFF0000) != 0) row = y;
  ASSERT_GE(row, 0);
  // Hidden half: once through everything, blended over blue.
  EXPECT_TRUE(d3dtest::Near(Rgb(At(px, 16, row)), 0x80007F, 2)) << std::hex << At(px, 16, row);
  // Open half: twice, 0x80 then 0x80 + 0x40.
  EXPECT_TRUE(d3dtest::Near(Rgb(At(px, 48, row)), 0xC00000, 2)) << std::hex << At(px, 48, row);
  DWORD cull = 0, lighting = 1;
  dev->GetRenderState(D3DRS_CULLMODE, &cull);
  dev->GetRenderState(D3DRS_LIGHTING, &lighting);
  EXPECT_EQ(cull, (DWORD)D3DCULL_NONE);
  EXPECT_EQ(lighting, 0u);
}

}  // namespace
