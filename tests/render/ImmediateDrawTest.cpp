// The immediate drawing layer: primitives from buffered screen vertices, the
// buffer's restart when full, capabilities and the matrix stacks.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "D3DTestUtil.h"
#include "app/AppServices.h"
#include "render/CD3DApplication.h"
#include "render/ImmediateDraw.h"
#include "gui/GuiTextureList.h"

namespace {

using d3dtest::At;
using d3dtest::Rgb;

// Each test fills the layer's vertex buffer through ImmBegin and the vertex calls, then checks the
// stored vertices or the pixels that ImmEnd draws. The buffer, colour and matrix stacks are global
// to the layer, so tests set what they rely on first. ImmEnd leaves the vertices in place: a
// second ImmEnd draws them again, and only ImmBegin or a full buffer starts over. The matrix tests
// need no device, because they read only the combined matrix.
class ImmDraw : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    if (!dev) return;
    g_pDevice = dev;
    // As the GUI does: screen vertices, colour from the vertices.
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    // Argument 2 of stage 0 is by default the vertex colour, so a bound texture has no effect on
    // the pixels read back.
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    ImmColour(0xFFFF0000);
  }
  void TearDown() override { }

  void Vertices(std::initializer_list<std::pair<float, float>> points) {
    for (const auto& p : points) ImmVertex2f(p.first, p.second);
  }
  // Nothing is cleared here, so successive calls draw over the same picture. A caller that needs a
  // black background clears it first.
  std::vector<DWORD> Draw() {
    dev->BeginScene();
    ImmEnd();
    dev->EndScene();
    return d3dtest::ReadBackBuffer();
  }
};

TEST_F(ImmDraw, AQuadIsBufferedAsTwoTriangles) {
  ImmBegin(kImmQuads);
  Vertices({{10, 10}, {30, 10}, {30, 30}, {10, 30}});
  ASSERT_EQ(ImmVertexCount(), 6);
  // a, b, c, d, a, c
  EXPECT_EQ(ImmVertices()[4].x, 10.0f);
  EXPECT_EQ(ImmVertices()[5].y, 30.0f);
  // ImmVertex2f takes no depth; it fills in 0.5 for both z and rhw.
  EXPECT_EQ(ImmVertices()[0].z, 0.5f);
  EXPECT_EQ(ImmVertices()[0].rhw, 0.5f);
  const std::vector<DWORD> px = Draw();
  // The first two probes lie on the diagonal a-c, the other two on either side of it, so a missing
  // triangle leaves (12, 28) or (28, 12) black.
  for (auto [x, y] : {std::pair{12u, 12u}, {28u, 28u}, {12u, 28u}, {28u, 12u}})
    EXPECT_EQ(Rgb(At(px, x, y)), 0xFF0000u) << x << "," << y;
  EXPECT_EQ(Rgb(At(px, 34, 20)), 0u);
  EXPECT_EQ(Rgb(At(px, 20, 34)), 0u);
}

TEST_F(ImmDraw, ThreeLooseVerticesAfterAQuadMakeATriangleAndFewerAreIgnored) {
  ImmBegin(kImmQuads);
  Vertices({{2, 2}, {8, 2}, {8, 8}, {2, 8}, {20, 20}, {60, 20}});
  EXPECT_EQ(ImmVertexCount(), 8);  // two loose vertices: 8 / 3 = 2 triangles
  std::vector<DWORD> px = Draw();
  EXPECT_EQ(Rgb(At(px, 24, 22)), 0u);
  // Added after ImmEnd without a new ImmBegin, so it joins the two loose vertices: 9 / 3 = 3
  // triangles, and the third covers (24, 22), since 4 + 2 is less than its leg of 40.
  ImmVertex2f(20, 60);
  EXPECT_EQ(ImmVertexCount(), 9);
  px = Draw();
  EXPECT_EQ(Rgb(At(px, 24, 22)), 0xFF0000u);
  EXPECT_EQ(Rgb(At(px, 4, 4)), 0xFF0000u);
}

struct ModeCase {
  int mode;
  std::vector<std::pair<float, float>> points;
  UINT probeX, probeY;
  bool lit;
};

// The probe sits where only the expected primitive reaches. In the strip of four, (45, 45) is
// inside b, c, d but outside a, b, c, so it proves the second triangle. An unknown mode such as 99
// draws nothing.
TEST_F(ImmDraw, EachModeDrawsItsPrimitiveCount) {
  const std::pair<float, float> a{10, 10}, b{50, 10}, c{10, 50}, d{50, 50};
  const ModeCase cases[] = {
      {kImmTriangles, {a, b, c}, 15, 15, true},
      {kImmTriangles, {a, b}, 15, 15, false},
      {kImmTriangleStrip, {a, b, c}, 15, 15, false},  // a strip needs four
      {kImmTriangleStrip, {a, b, c, d}, 45, 45, true},
      {kImmQuadStrip, {a, b, c}, 15, 15, true},
      {kImmTriangleFan, {a, b, c}, 15, 15, true},
      {kImmPolygon, {a, b, c}, 15, 15, true},
      {kImmPoints, {{20, 20}}, 20, 20, true},
      {kImmLineStrip, {{5, 30}, {60, 30}}, 30, 30, true},
      {kImmLineLoop, {{5, 30}}, 5, 30, false},
      // Five vertices are two lines; the fifth is ignored.
      {kImmLines, {{5, 20}, {60, 20}, {5, 40}, {60, 40}, {30, 5}}, 30, 40, true},
      {99, {a, b, c}, 15, 15, false},
  };
  for (const ModeCase& k : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << k.mode << ", " << k.points.size() << " vertices");
    // Without this, red left by an earlier case would light the probe of one that should draw
    // nothing.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
    ImmBegin(k.mode);
    for (const auto& p : k.points) ImmVertex2f(p.first, p.second);
    const std::vector<DWORD> px = Draw();
    EXPECT_EQ(Rgb(At(px, k.probeX, k.probeY)), k.lit ? 0xFF0000u : 0u);
  }
}

TEST_F(ImmDraw, EndRightAfterBeginDrawsNothingAndASecondEndDrawsAgain) {
  ImmBegin(kImmTriangles);
  std::vector<DWORD> px = Draw();
  for (DWORD p : px) ASSERT_EQ(Rgb(p), 0u);
  // Half-transparent red over black: once 0x80, twice 0x80 + 0x80 / 2.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  // Source alpha blending makes the number of draws visible in the colour; opaque red would look
  // the same after one or two.
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  ImmColour(0x80FF0000);
  EXPECT_EQ(ImmGetColour(), 0x80FF0000u);
  ImmBegin(kImmTriangles);
  Vertices({{0, 0}, {64, 0}, {0, 64}});
  dev->BeginScene();
  ImmEnd();
  ImmEnd();
  dev->EndScene();
  px = d3dtest::ReadBackBuffer();
  // The second pass adds 0x80 to about half of the 0x80 already there: 128 + 64 = 192, or 0xC0.
  // The tolerance of 2 covers rounding.
  EXPECT_TRUE(d3dtest::Near(Rgb(At(px, 10, 10)), 0xC00000, 2)) << std::hex << At(px, 10, 10);
}

TEST_F(ImmDraw, ColourAndTextureCoordinateGoIntoEveryLaterVertex) {
  ImmBegin(kImmPoints);
  // Set after ImmBegin, so the current colour can change between vertices of one primitive.
  ImmColour(0xFF00FF00);
  const float uv[2] = {0.25f, 0.75f};
  ImmTexCoord2fv(uv);
  const float xy[2] = {3, 4};
  ImmVertex2fv(xy);
  ImmVertex3f(5, 6, 0.25f);
  ASSERT_EQ(ImmVertexCount(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(ImmVertices()[i].colour, 0xFF00FF00u);
    EXPECT_EQ(ImmVertices()[i].u, 0.25f);
    EXPECT_EQ(ImmVertices()[i].v, 0.75f);
  }
  EXPECT_EQ(ImmVertices()[0].y, 4.0f);
  EXPECT_EQ(ImmVertices()[1].z, 0.25f);
  // The depth given to ImmVertex3f goes into z alone; rhw keeps its fixed value.
  EXPECT_EQ(ImmVertices()[1].rhw, 0.5f);
}

TEST_F(ImmDraw, AFullBufferIsDrawnAndThePrimitiveStartsAgainWithTheNewVertex) {
  ImmBegin(kImmTriangles);
  Vertices({{0, 0}, {64, 0}, {0, 64}});
  // The rest are degenerate triangles off to one side.
  while (ImmVertexCount() < kImmMaxVertices - 12) ImmVertex2f(100, 100);
  // The scene must be open before the next vertex, because that vertex itself makes the layer draw
  // the full buffer.
  dev->BeginScene();
  std::vector<DWORD> px = d3dtest::ReadBackBuffer();
  EXPECT_EQ(Rgb(At(px, 10, 10)), 0u);  // nothing drawn yet
  ImmVertex2f(7, 9);
  dev->EndScene();
  px = d3dtest::ReadBackBuffer();
  EXPECT_EQ(Rgb(At(px, 10, 10)), 0xFF0000u);
  ASSERT_EQ(ImmVertexCount(), 1);
  EXPECT_EQ(ImmVertices()[0].x, 7.0f);
  EXPECT_EQ(ImmVertices()[0].y, 9.0f);
  // The restart empties the buffer but keeps the current colour.
  EXPECT_EQ(ImmVertices()[0].colour, 0xFFFF0000u);
}

TEST_F(ImmDraw, AQuadCutByTheRestartLosesItsEarlierCorners) {
  ImmBegin(kImmQuads);
  while (ImmVertexCount() + 6 <= kImmMaxVertices - 12) Vertices({{100, 100}, {101, 100}, {101, 101}, {100, 101}});
  // Whole quads only: 53331 x 6 = 319986. One more would pass the limit of 319988 that the next
  // two loose corners reach exactly.
  ASSERT_EQ(ImmVertexCount(), 319986);
  Vertices({{100, 100}, {101, 100}});
  EXPECT_EQ(ImmVertexCount(), 319988);
  ImmVertex2f(5, 5);  // the quad's third corner restarts the buffer
  EXPECT_EQ(ImmVertexCount(), 1);
  // With (5, 5) as first corner, these three complete a quad; the two corners buffered before the
  // restart are not carried over.
  Vertices({{6, 5}, {6, 6}, {5, 6}});
  EXPECT_EQ(ImmVertexCount(), 6);  // a whole new quad
  EXPECT_EQ(ImmVertices()[4].x, 5.0f);
}

TEST_F(ImmDraw, DisablingTheDepthTestDrawsOverNearerGeometry) {
  dev->SetRenderState(D3DRS_ZENABLE, TRUE);
  d3dtest::DrawRect(0, 0, 64, 64, 0xFF0000FF, 0.1f);
  // Set again after DrawRect, so that the layer's own vertices are read in the format they are
  // stored in.
  dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1);
  ImmBegin(kImmQuads);
  Vertices({{10, 10}, {30, 10}, {30, 30}, {10, 30}});  // at depth 0.5, behind
  ImmEnable(kImmDepthTest);
  std::vector<DWORD> px = Draw();
  EXPECT_EQ(Rgb(At(px, 20, 20)), 0x0000FFu);
  ImmDisable(kImmDepthTest);
  // The same buffered quad, drawn again; only the capability has changed.
  px = Draw();
  EXPECT_EQ(Rgb(At(px, 20, 20)), 0xFF0000u);
  DWORD z = 0;
  dev->GetRenderState(D3DRS_ZENABLE, &z);
  EXPECT_EQ(z, (DWORD)TRUE);  // depth buffering stays on
  ImmEnable(kImmDepthTest);
}

TEST_F(ImmDraw, CullingComesBackWithTheRememberedMode) {
  // Counter-clockwise on screen: culled by the default mode.
  ImmBegin(kImmTriangles);
  Vertices({{10, 10}, {10, 50}, {50, 10}});
  ImmEnable(kImmCulling);
  std::vector<DWORD> px = Draw();
  EXPECT_EQ(Rgb(At(px, 15, 15)), 0u);
  ImmDisable(kImmCulling);
  // The same triangle again, now visible, which shows that culling and not its position hid it
  // before.
  px = Draw();
  EXPECT_EQ(Rgb(At(px, 15, 15)), 0xFF0000u);
  ImmEnable(kImmCulling);
  DWORD cull = 0;
  dev->GetRenderState(D3DRS_CULLMODE, &cull);
  EXPECT_EQ(cull, (DWORD)D3DCULL_CCW);
}

TEST_F(ImmDraw, BindingTextureMinusOneLeavesStageZeroEmpty) {
  IDirect3DTexture9* texture = nullptr;
  ASSERT_EQ(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), D3D_OK);
  dev->SetTexture(0, texture);
  // An index binds that entry of the GUI texture list to stage 0.
  CGuiTextureList list;
  const int cursor = list.Load("GUI/Cursor.BMP", false);
  ASSERT_NE(list.GetTexture(cursor), nullptr);
  ImmBindTexture(kImmTexturing, cursor);
  IDirect3DBaseTexture9* now = nullptr;
  dev->GetTexture(0, &now);
  EXPECT_EQ(now, list.GetTexture(cursor));
  // GetTexture on the device adds a reference, which has to be given back.
  if (now) now->Release();
  ImmBindTexture(kImmTexturing, -1);
  dev->GetTexture(0, &now);
  EXPECT_EQ(now, nullptr);
  // Stage 0 is filled again so that ImmDisable has something to remove.
  dev->SetTexture(0, texture);
  ImmDisable(kImmTexturing);
  dev->GetTexture(0, &now);
  EXPECT_EQ(now, nullptr);
  if (now) now->Release();
  texture->Release();
}

// The stacks never move vertices; they feed the world-view-projection.
TEST(ImmMatrices, TranslateAndRotateActBeforeWhatTheMatrixHolds) {
  // The stacks outlive a test, so all three are reset. World comes last and stays the current mode
  // for the calls below.
  for (int mode : {kImmProjection, kImmView, kImmWorld}) {
    ImmMatrixMode(mode);
    ImmLoadIdentity();
  }
  ImmTranslate(1, 2, 3);
  const D3DXMATRIX* wvp = ImmGetWorldViewProjection();
  EXPECT_EQ(wvp->_41, 1.0f);
  EXPECT_EQ(wvp->_42, 2.0f);
  EXPECT_EQ(wvp->_43, 3.0f);
  ImmPushMatrix();
  // The push copied the translation, so the rotation combines with it instead of starting from
  // identity.
  ImmRotate(90, 0, 0, 1);
  // R(-90 degrees about z) first: (1, 0, 0) -> (0, -1, 0), then moved by
  // (1, 2, 3) -> (1, 1, 3).
  wvp = ImmGetWorldViewProjection();
  // Row vector (1, 0, 0, 1) times the matrix: only the first row and the translation row count.
  const float x = 1 * wvp->_11 + wvp->_41, y = 1 * wvp->_12 + wvp->_42, z = 1 * wvp->_13 + wvp->_43;
  EXPECT_NEAR(x, 1.0f, 1e-6f);
  EXPECT_NEAR(y, 1.0f, 1e-6f);
  EXPECT_NEAR(z, 3.0f, 1e-6f);
  ImmPopMatrix();
  wvp = ImmGetWorldViewProjection();
  EXPECT_NEAR(wvp->_12, 0.0f, 1e-6f);
  EXPECT_EQ(wvp->_41, 1.0f);
  // The projection stack multiplies last.
  ImmMatrixMode(kImmProjection);
  ImmTranslate(0, 0, 10);
  // World's 3 plus projection's 10.
  EXPECT_EQ(ImmGetWorldViewProjection()->_43, 13.0f);
  ImmLoadIdentity();
  ImmMatrixMode(kImmWorld);
}

TEST(ImmMatrices, PushesBeyondTheStackAndPopsBelowItAreIgnored) {
  ImmMatrixMode(kImmView);
  ImmLoadIdentity();
  ImmMatrixMode(kImmProjection);
  ImmLoadIdentity();
  ImmMatrixMode(kImmWorld);
  ImmLoadIdentity();
  for (int i = 0; i < 20; ++i) ImmPushMatrix();
  // Only the top entry moves. The entries below were pushed as identity, so popping brings x back
  // to 0.
  ImmTranslate(5, 0, 0);
  for (int i = 0; i < 15; ++i) ImmPopMatrix();
  EXPECT_EQ(ImmGetWorldViewProjection()->_41, 0.0f);  // back at the bottom entry
  ImmPopMatrix();
  ImmPopMatrix();
  // The surplus pops must leave the bottom entry usable: from identity, this gives exactly 2.
  ImmTranslate(2, 0, 0);
  EXPECT_EQ(ImmGetWorldViewProjection()->_41, 2.0f);
}

}  // namespace
