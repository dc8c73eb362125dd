// Pixels drawn by the device, read back from its render targets: window
// origin, pixel centres, culling, depth, blending, alpha test, transforms.
#include <cstring>

#include "D3DTestUtil.h"

using namespace d3dtest;

namespace {

D3DMATRIX Identity() {
  D3DMATRIX m{};
  // `m{}` zeroes all sixteen elements first, so only the diagonal has to be set.
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

class DrawTest : public DeviceTest {};

TEST_F(DrawTest, ClearFillsTargetAndOnlyTheGivenRectangles) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF102030, 1.0f, 0);
  // Rectangles are half open: the first fills x 2 to 4 and y 3 to 5. The second starts at 60 and
  // is cut at 64, so pixel 63 is filled while 59 stays as it was.
  D3DRECT r[2] = {{2, 3, 5, 6}, {60, 60, 70, 70}};  // the second is clipped to the target
  ASSERT_EQ(D3D_OK, dev->Clear(2, r, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0));
  auto px = ReadBackBuffer();
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 2, 3)));
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 4, 5)));
  EXPECT_EQ(0x102030u, Rgb(At(px, 5, 5)));  // right edge is exclusive
  EXPECT_EQ(0x102030u, Rgb(At(px, 4, 6)));
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 63, 63)));
  EXPECT_EQ(0x102030u, Rgb(At(px, 59, 59)));
}

TEST_F(DrawTest, ClearHonoursTheViewport) {
  // Covers x 10 to 14 and y 20 to 24. Clear is given no rectangle, yet it must stop at these edges
  // and leave the black around them.
  D3DVIEWPORT9 vp{10, 20, 5, 5, 0, 1};
  dev->SetViewport(&vp);
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  auto px = ReadBackBuffer();
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 10, 20)));
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 14, 24)));
  EXPECT_EQ(0u, Rgb(At(px, 15, 24)));
  EXPECT_EQ(0u, Rgb(At(px, 9, 20)));
}

TEST_F(DrawTest, ClearOfDepthWithoutDepthSurfaceFails) {
  // Asking to clear a depth buffer that is not bound is an error, not a request to be ignored.
  dev->SetDepthStencilSurface(nullptr);
  EXPECT_EQ(D3DERR_INVALIDCALL, dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0));
}

// Pre-transformed vertices: Direct3D 9 pixel centres lie on whole
// coordinates, so a rectangle from 0.4 to 2.4 covers pixels 1 and 2 only, and
// y grows downwards from the top row.
TEST_F(DrawTest, PretransformedRectangleCoversDirect3DPixels) {
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  DrawRect(0.4f, 10.4f, 2.4f, 12.4f, 0xFFFFFFFF);
  auto px = ReadBackBuffer();
  // The loops reach one pixel past the rectangle on each side, so a shift by a whole pixel in
  // either direction shows as a failure and not only a missing area.
  for (UINT y = 9; y <= 13; ++y) {
    for (UINT x = 0; x <= 3; ++x) {
      bool inside = x >= 1 && x <= 2 && y >= 11 && y <= 12;
      EXPECT_EQ(inside ? 0xFFFFFFu : 0u, Rgb(At(px, x, y))) << x << "," << y;
    }
  }
}

TEST_F(DrawTest, PretransformedVertexColoursInterpolate) {
  TLVertex v[4] = {{0, 0, 0.5f, 1, 0xFFFF0000}, {64, 0, 0.5f, 1, 0xFFFF0000},
                   {0, 64, 0.5f, 1, 0xFF0000FF}, {64, 64, 0.5f, 1, 0xFF0000FF}};
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetFVF(kTLFVF);
  ASSERT_EQ(D3D_OK, dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLVertex)));
  auto px = ReadBackBuffer();
  // Colour runs with y / 64: row 32 is half way, giving 0x7F of red and of blue, and row 63 is
  // 63/64 blue, about 0xFB. The tolerance of 8 admits that last step.
  EXPECT_TRUE(Near(Rgb(At(px, 32, 0)), 0xFF0000, 8));  // top row is red
  EXPECT_TRUE(Near(Rgb(At(px, 32, 63)), 0x0000FF, 8));
  EXPECT_TRUE(Near(Rgb(At(px, 32, 32)), 0x7F007F, 8)) << std::hex << At(px, 32, 32);
}

// D3DCULL_CCW and D3DCULL_CW name the winding that is thrown away, so with D3DCULL_CCW the
// clockwise triangle is the one drawn.
struct CullCase {
  DWORD cull;
  bool clockwise;  // as seen on screen
  bool drawn;
};

void PrintTo(const CullCase& c, std::ostream* os) {
  *os << "cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise");
}

class CullTest : public DeviceTest, public ::testing::WithParamInterface<CullCase> {};

TEST_P(CullTest, CullModeDecidesByScreenWinding) {
  const CullCase& c = GetParam();
  dev->SetRenderState(D3DRS_CULLMODE, c.cull);
  // On screen (y down): (8,8) -> (56,8) -> (8,56) turns clockwise.
  TLVertex cw[3] = {{8, 8, 0.5f, 1, 0xFFFFFFFF}, {56, 8, 0.5f, 1, 0xFFFFFFFF}, {8, 56, 0.5f, 1, 0xFFFFFFFF}};
  // Exchanging two corners reverses the winding while the covered area stays the same, so one
  // probe pixel serves both.
  TLVertex ccw[3] = {cw[0], cw[2], cw[1]};
  dev->SetFVF(kTLFVF);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, c.clockwise ? cw : ccw, sizeof(TLVertex));
  auto px = ReadBackBuffer();
  // The slanted edge runs along x + y = 64, so (16,16) lies well inside the triangle.
  EXPECT_EQ(c.drawn ? 0xFFFFFFu : 0u, Rgb(At(px, 16, 16)));
}

INSTANTIATE_TEST_SUITE_P(Modes, CullTest,
                         ::testing::Values(CullCase{D3DCULL_CCW, true, true}, CullCase{D3DCULL_CCW, false, false},
                                           CullCase{D3DCULL_CW, true, false}, CullCase{D3DCULL_CW, false, true},
                                           CullCase{D3DCULL_NONE, true, true},
                                           CullCase{D3DCULL_NONE, false, true}));

// Transformed vertices go through world, view and projection as row vectors
// (p * W * V * P), and land with Direct3D 9's half-pixel mapping.
TEST_F(DrawTest, TransformedQuadUsesRowVectorMatricesAndDirect3DPixelMapping) {
  // The members must follow the order of the vertex format set below, position and then colour,
  // with sizeof(V) as the stride.
  struct V {
    float x, y, z;
    DWORD c;
  };
  // Screen x = (1 + ndc) * 32: ndc for screen 0.25 .. 2.25 covers pixel
  // centres 1 and 2 (OpenGL's plain mapping would give 0 and 1).
  auto ndcX = [](float s) { return s / 32.0f - 1.0f; };
  // Clip space y grows upwards and screen y downwards, hence the reversed sign compared with ndcX.
  auto ndcY = [](float s) { return 1.0f - s / 32.0f; };
  V q[4] = {{ndcX(0.25f), ndcY(4.25f), 0.5f, 0xFF00FF00}, {ndcX(2.25f), ndcY(4.25f), 0.5f, 0xFF00FF00},
            {ndcX(0.25f), ndcY(6.25f), 0.5f, 0xFF00FF00}, {ndcX(2.25f), ndcY(6.25f), 0.5f, 0xFF00FF00}};
  // World moves by +1 in x (32 pixels) and is then scaled by 1 in the view:
  // a column-vector reading would leave the translation in the wrong place.
  D3DMATRIX world = Identity();
  // With row vectors the translation sits in the fourth row, so _41 moves x.
  world._41 = 1.0f;
  D3DMATRIX id = Identity();
  dev->SetTransform(D3DTS_WORLD, &world);
  dev->SetTransform(D3DTS_VIEW, &id);
  dev->SetTransform(D3DTS_PROJECTION, &id);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  ASSERT_EQ(D3D_OK, dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V)));
  auto px = ReadBackBuffer();
  // The shift of 1 in clip space is 32 pixels, so x runs from 32.25 to 34.25 and takes in centres
  // 33 and 34, while y from 4.25 to 6.25 takes in 5 and 6.
  for (UINT x = 31; x <= 36; ++x) {
    for (UINT y = 3; y <= 7; ++y) {
      bool inside = x >= 33 && x <= 34 && y >= 5 && y <= 6;
      EXPECT_EQ(inside ? 0x00FF00u : 0u, Rgb(At(px, x, y))) << x << "," << y;
    }
  }
}

TEST_F(DrawTest, DepthTestKeepsNearerSurface) {
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  DrawRect(0, 0, 32, 32, 0xFFFF0000, 0.3f);
  DrawRect(0, 0, 32, 32, 0xFF00FF00, 0.6f);  // behind: rejected
  // This covers only the right half, so pixel 8 still shows the winner of the first two rectangles
  // and pixel 20 that of all three.
  DrawRect(16, 0, 32, 32, 0xFF0000FF, 0.1f);  // in front: kept
  auto px = ReadBackBuffer();
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 8, 8)));
  EXPECT_EQ(0x0000FFu, Rgb(At(px, 20, 8)));
}

TEST_F(DrawTest, DepthFunctionAndWriteMask) {
  dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
  dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  // With GREATER the buffer has to start at 0. The usual clear value of 1 would reject everything.
  dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
  dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  DrawRect(0, 0, 32, 32, 0xFFFF0000, 0.3f);  // passes (0.3 > 0) but writes no depth
  DrawRect(0, 0, 32, 32, 0xFF00FF00, 0.1f);  // passes as well
  auto px = ReadBackBuffer();
  // If the first rectangle had stored its 0.3, the second at 0.1 would fail the comparison and the
  // pixel would stay red.
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 8, 8)));
}

TEST_F(DrawTest, AlphaBlendSourceAlpha) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  DrawRect(0, 0, 8, 8, 0x80FF0000);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  DrawRect(8, 0, 16, 8, 0x80FF0000);
  auto px = ReadBackBuffer();
  // Source alpha 0x80 is 128/255, so red becomes 128 (0x80) and the blue already there keeps
  // 127/255 of its value (0x7F). With D3DBLEND_ONE the blue is kept whole, which gives 0x8000FF
  // next to it.
  EXPECT_TRUE(Near(Rgb(At(px, 4, 4)), 0x80007F, 2)) << std::hex << At(px, 4, 4);
  EXPECT_TRUE(Near(Rgb(At(px, 12, 4)), 0x8000FF, 2)) << std::hex << At(px, 12, 4);
}

// A reference and a fragment alpha, both from 0 to 255, with whether the fragment passes.
struct AlphaCase {
  DWORD func;
  DWORD ref;
  DWORD alpha;
  bool drawn;
};

void PrintTo(const AlphaCase& c, std::ostream* os) {
  *os << "func " << c.func << " ref " << c.ref << " alpha " << c.alpha;
}

class AlphaTestTest : public DeviceTest, public ::testing::WithParamInterface<AlphaCase> {};

TEST_P(AlphaTestTest, ComparesEightBitAlphaWithReference) {
  const AlphaCase& c = GetParam();
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHAFUNC, c.func);
  dev->SetRenderState(D3DRS_ALPHAREF, c.ref);
  // The alpha goes into the top byte over white, so the pixel ends up either white or still black.
  DrawRect(0, 0, 8, 8, (c.alpha << 24) | 0xFFFFFF);
  auto px = ReadBackBuffer();
  EXPECT_EQ(c.drawn ? 0xFFFFFFu : 0u, Rgb(At(px, 4, 4)));
}

// Neighbouring values such as 128 against 128 and 129 show that the comparison is exact in eight
// bits. A reference rounded on its way through a fraction would get one of them wrong.
INSTANTIATE_TEST_SUITE_P(
    Functions, AlphaTestTest,
    ::testing::Values(AlphaCase{D3DCMP_GREATER, 128, 128, false}, AlphaCase{D3DCMP_GREATER, 128, 129, true},
                      AlphaCase{D3DCMP_GREATEREQUAL, 8, 8, true}, AlphaCase{D3DCMP_GREATEREQUAL, 8, 7, false},
                      AlphaCase{D3DCMP_LESS, 100, 99, true}, AlphaCase{D3DCMP_EQUAL, 77, 77, true},
                      AlphaCase{D3DCMP_EQUAL, 77, 78, false}, AlphaCase{D3DCMP_NEVER, 0, 255, false},
                      AlphaCase{D3DCMP_ALWAYS, 255, 0, true}));

TEST_F(DrawTest, ColorWriteMaskAndScissor) {
  // Only green may be written, so a white rectangle comes out as 0x00FF00.
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_GREEN);
  DrawRect(0, 0, 8, 8, 0xFFFFFFFF);
  // The mask is opened again before the scissor part, which would otherwise draw green as well.
  dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
  // The right and bottom edges are exclusive: only pixels 20 and 21 of row 20 may be drawn, out of
  // a rectangle that covers 16 to 31 both ways.
  RECT sc{20, 20, 22, 21};
  dev->SetScissorRect(&sc);
  dev->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
  DrawRect(16, 16, 32, 32, 0xFFFFFFFF);
  auto px = ReadBackBuffer();
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 4, 4)));
  EXPECT_EQ(0xFFFFFFu, Rgb(At(px, 21, 20)));
  EXPECT_EQ(0u, Rgb(At(px, 22, 20)));
  EXPECT_EQ(0u, Rgb(At(px, 21, 21)));
}

TEST_F(DrawTest, ClipPlaneRemovesTheNegativeSide) {
  struct V {
    float x, y, z;
    DWORD c;
  };
  V q[4] = {{-1, 1, 0.5f, 0xFFFFFFFF}, {1, 1, 0.5f, 0xFFFFFFFF}, {-1, -1, 0.5f, 0xFFFFFFFF}, {1, -1, 0.5f, 0xFFFFFFFF}};
  // A point is kept when a*x + b*y + c*z + d is not negative; with (1, 0, 0, 0) that is x >= 0.
  float plane[4] = {1, 0, 0, 0};  // keeps world x >= 0, the right half
  dev->SetClipPlane(0, plane);
  dev->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
  // Pre-transformed vertices are not clipped by user planes.
  DrawRect(0, 0, 8, 8, 0xFF00FF00);
  auto px = ReadBackBuffer();
  EXPECT_EQ(0u, Rgb(At(px, 10, 32)));
  EXPECT_EQ(0xFFFFFFu, Rgb(At(px, 50, 32)));
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 4, 4)));
}

TEST_F(DrawTest, DirectionalLightShadesByNormal) {
  struct V {
    float x, y, z, nx, ny, nz;
  };
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  // The light arrives against a normal of -z at full strength, so `facing` shows the material
  // colour (1, 0.5, 0) as 0xFF7F00. For `away` the product is negative and counts as zero, and
  // without ambient light that leaves black.
  light.Direction = D3DVECTOR{0, 0, 1};  // shines along +z, onto faces whose normal is -z
  D3DMATERIAL9 mat{};
  mat.Diffuse = D3DCOLORVALUE{1, 0.5f, 0, 1};
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // The format has no colour member, so the result comes from light and material alone.
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  V facing[4] = {{-1, 1, 0.5f, 0, 0, -1}, {0, 1, 0.5f, 0, 0, -1}, {-1, -1, 0.5f, 0, 0, -1}, {0, -1, 0.5f, 0, 0, -1}};
  V away[4] = {{0, 1, 0.5f, 0, 0, 1}, {1, 1, 0.5f, 0, 0, 1}, {0, -1, 0.5f, 0, 0, 1}, {1, -1, 0.5f, 0, 0, 1}};
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, facing, sizeof(V));
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, away, sizeof(V));
  auto px = ReadBackBuffer();
  EXPECT_TRUE(Near(Rgb(At(px, 16, 32)), 0xFF7F00, 2)) << std::hex << At(px, 16, 32);
  EXPECT_EQ(0u, Rgb(At(px, 48, 32)));
}

// With the light one unit away, attenuation is 1 / (att0 + att1 * 1): a constant of 2 halves the
// light to 0x80, and a linear factor of 1 leaves it whole.
struct LightCase {
  const char* name;
  D3DLIGHTTYPE type;
  float range;
  float att0, att1;
  float phi;        // spot outer cone, radians
  float dirX;       // spot direction (dirX, 0, 1)
  DWORD expected;   // RGB at the quad's centre, lit straight on from 1 unit away
};

void PrintTo(const LightCase& c, std::ostream* os) { *os << c.name; }

class LightTest : public DeviceTest, public ::testing::WithParamInterface<LightCase> {};

TEST_P(LightTest, PointAndSpotLightsAttenuate) {
  const LightCase& c = GetParam();
  struct V {
    float x, y, z, nx, ny, nz;
  };
  D3DLIGHT9 light{};
  light.Type = c.type;
  light.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  light.Position = D3DVECTOR{0, 0, -0.5f};  // one unit in front of the quad at z = 0.5
  // The cone angle is measured across, so phi = 1 allows 0.5 radians to each side of the axis.
  // With dirX = 1 the axis is turned by 45 degrees, about 0.785 radians, which leaves the quad
  // outside.
  light.Direction = D3DVECTOR{c.dirX, 0, 1};
  light.Range = c.range;
  light.Attenuation0 = c.att0;
  light.Attenuation1 = c.att1;
  // The inner cone has half the angle of the outer one; the quad straight ahead lies on the axis,
  // inside both.
  light.Theta = c.phi * 0.5f;
  light.Phi = c.phi;
  light.Falloff = 1.0f;
  D3DMATERIAL9 mat{};
  mat.Diffuse = D3DCOLORVALUE{1, 1, 1, 1};
  dev->SetLight(0, &light);
  dev->LightEnable(0, TRUE);
  dev->SetMaterial(&mat);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  // A small quad around the centre, facing the light.
  V q[4] = {{-0.05f, 0.05f, 0.5f, 0, 0, -1}, {0.05f, 0.05f, 0.5f, 0, 0, -1}, {-0.05f, -0.05f, 0.5f, 0, 0, -1},
            {0.05f, -0.05f, 0.5f, 0, 0, -1}};
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
  auto px = ReadBackBuffer();
  EXPECT_TRUE(Near(Rgb(At(px, 32, 32)), c.expected, 3)) << c.name << std::hex << " " << At(px, 32, 32);
}

INSTANTIATE_TEST_SUITE_P(
    Lights, LightTest,
    ::testing::Values(LightCase{"point, constant attenuation 2", D3DLIGHT_POINT, 10, 2, 0, 0, 0, 0x808080},
                      LightCase{"point, linear attenuation", D3DLIGHT_POINT, 10, 0, 1, 0, 0, 0xFFFFFF},
                      LightCase{"point out of range", D3DLIGHT_POINT, 0.5f, 1, 0, 0, 0, 0x000000},
                      LightCase{"spot inside its cone", D3DLIGHT_SPOT, 10, 1, 0, 1.0f, 0, 0xFFFFFF},
                      LightCase{"spot aimed outside its cone", D3DLIGHT_SPOT, 10, 1, 0, 1.0f, 1.0f, 0x000000}));

TEST_F(DrawTest, VertexBufferDrawsAndLockKeepsEarlierContents) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateVertexBuffer(6 * sizeof(TLVertex), D3DUSAGE_WRITEONLY, kTLFVF, D3DPOOL_MANAGED, &vb,
                                            nullptr));
  void* p = nullptr;
  // Offset 0 with size 0 locks the whole buffer.
  ASSERT_EQ(D3D_OK, vb->Lock(0, 0, &p, 0));
  TLVertex v[6] = {{0, 0, 0.5f, 1, 0xFFFF0000}, {8, 0, 0.5f, 1, 0xFFFF0000}, {0, 8, 0.5f, 1, 0xFFFF0000},
                   {8, 0, 0.5f, 1, 0xFFFF0000}, {8, 8, 0.5f, 1, 0xFFFF0000}, {0, 8, 0.5f, 1, 0xFFFF0000}};
  memcpy(p, v, sizeof v);
  vb->Unlock();
  // A partial lock rewrites only the colour of the second triangle.
  ASSERT_EQ(D3D_OK, vb->Lock(3 * sizeof(TLVertex), 3 * sizeof(TLVertex), &p, 0));
  TLVertex* w = static_cast<TLVertex*>(p);
  // The positions are left alone. The second triangle can be drawn in the right place only if the
  // lock handed back the earlier contents.
  for (int i = 0; i < 3; ++i) w[i].color = 0xFF0000FF;
  vb->Unlock();
  dev->SetFVF(kTLFVF);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetStreamSource(0, vb, 0, sizeof(TLVertex));
  ASSERT_EQ(D3D_OK, dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2));
  auto px = ReadBackBuffer();
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 1, 1)));  // first triangle (upper left)
  EXPECT_EQ(0x0000FFu, Rgb(At(px, 6, 6)));  // second triangle (lower right)
  // The stream is unset before the buffer is released, so the shared device does not carry it into
  // the next test.
  dev->SetStreamSource(0, nullptr, 0, 0);
  vb->Release();
}

TEST_F(DrawTest, LockOutsideTheBufferFails) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr));
  void* p = nullptr;
  // 60 + 8 = 68 runs past the 64 bytes. The next call starts beyond the end, which is refused
  // although its size is 0.
  EXPECT_EQ(D3DERR_INVALIDCALL, vb->Lock(60, 8, &p, 0));
  EXPECT_EQ(D3DERR_INVALIDCALL, vb->Lock(65, 0, &p, 0));
  // A refused lock must leave the buffer unlocked, so there is nothing for Unlock to end.
  EXPECT_EQ(D3DERR_INVALIDCALL, vb->Unlock());
  vb->Release();
}

// The index range check must not wrap round for a start near the top of the
// 32-bit range.
TEST_F(DrawTest, IndexedDrawPastTheIndexBufferFails) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateVertexBuffer(3 * sizeof(TLVertex), 0, kTLFVF, D3DPOOL_MANAGED, &vb, nullptr));
  IDirect3DIndexBuffer9* ib = nullptr;
  // Six bytes hold three 16-bit indices, exactly one triangle.
  ASSERT_EQ(D3D_OK, dev->CreateIndexBuffer(6, 0, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr));
  dev->SetFVF(kTLFVF);
  dev->SetStreamSource(0, vb, 0, sizeof(TLVertex));
  dev->SetIndices(ib);
  EXPECT_EQ(D3D_OK, dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0, 1));
  // Starting at index 1, three indices would end at 4, one past the buffer.
  EXPECT_EQ(D3DERR_INVALIDCALL, dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 1, 1));
  // In 32 bits, 0xFFFFFFFE + 3 wraps to 1, which a plain comparison with the buffer's 3 indices
  // would accept.
  EXPECT_EQ(D3DERR_INVALIDCALL, dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 3, 0xFFFFFFFEu, 1));
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetIndices(nullptr);
  ib->Release();
  vb->Release();
}

struct IndexCase {
  D3DFORMAT format;
  bool userMemory;
};

void PrintTo(const IndexCase& c, std::ostream* os) {
  *os << (c.format == D3DFMT_INDEX16 ? "16-bit" : "32-bit") << (c.userMemory ? " user memory" : " buffers");
}

class IndexedTest : public DeviceTest, public ::testing::WithParamInterface<IndexCase> {};

// Draws the same quad four ways, from buffers or user memory and with 16-bit or 32-bit indices,
// and expects the same pixels each time.
TEST_P(IndexedTest, IndexedQuadWithBaseVertex) {
  const IndexCase& c = GetParam();
  // Two unused vertices first; the base vertex index skips them.
  TLVertex v[6] = {{0, 0, 0, 1, 0},         {0, 0, 0, 1, 0},         {4, 4, 0.5f, 1, 0xFF00FF00},
                   {12, 4, 0.5f, 1, 0xFF00FF00}, {4, 12, 0.5f, 1, 0xFF00FF00}, {12, 12, 0.5f, 1, 0xFF00FF00}};
  // Two triangles that share the edge between corners 1 and 2. Both arrays hold the same numbers
  // and differ only in element size.
  uint16_t i16[6] = {0, 1, 2, 1, 3, 2};
  uint32_t i32[6] = {0, 1, 2, 1, 3, 2};
  const void* idx = c.format == D3DFMT_INDEX16 ? (const void*)i16 : (const void*)i32;
  UINT isz = c.format == D3DFMT_INDEX16 ? 2 : 4;
  dev->SetFVF(kTLFVF);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  if (c.userMemory) {
    uint32_t shifted32[6];
    uint16_t shifted16[6];
    // The user memory call takes no base vertex, so the offset of 2 is added to the indices
    // themselves: 0 becomes 2, the first used corner.
    for (int i = 0; i < 6; ++i) shifted32[i] = i32[i] + 2, shifted16[i] = (uint16_t)(i16[i] + 2);
    const void* s = c.format == D3DFMT_INDEX16 ? (const void*)shifted16 : (const void*)shifted32;
    // The 2 and 4 state that the indices stay within vertices 2 to 5, and the next 2 is the number
    // of triangles.
    ASSERT_EQ(D3D_OK, dev->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 2, 4, 2, s, c.format, v, sizeof(TLVertex)));
  } else {
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    ASSERT_EQ(D3D_OK, dev->CreateVertexBuffer(sizeof v, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                              &vb, nullptr));
    ASSERT_EQ(D3D_OK, dev->CreateIndexBuffer(6 * isz, 0, c.format, D3DPOOL_MANAGED, &ib, nullptr));
    void* p;
    vb->Lock(0, 0, &p, D3DLOCK_DISCARD);
    memcpy(p, v, sizeof v);
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    memcpy(p, idx, 6 * isz);
    ib->Unlock();
    dev->SetStreamSource(0, vb, 0, sizeof(TLVertex));
    dev->SetIndices(ib);
    // The base vertex 2 is added to each index by the device, while the range 0 to 3 is given
    // before that addition.
    ASSERT_EQ(D3D_OK, dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 2, 0, 4, 0, 2));
    dev->SetStreamSource(0, nullptr, 0, 0);
    dev->SetIndices(nullptr);
    vb->Release();
    ib->Release();
  }
  auto px = ReadBackBuffer();
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 5, 5)));
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 11, 11)));
  // The quad runs from 4 to 12 and its far edges are exclusive, so 11 is the last pixel covered.
  EXPECT_EQ(0u, Rgb(At(px, 12, 12)));
}

INSTANTIATE_TEST_SUITE_P(Formats, IndexedTest,
                         ::testing::Values(IndexCase{D3DFMT_INDEX16, false}, IndexCase{D3DFMT_INDEX32, false},
                                           IndexCase{D3DFMT_INDEX16, true}, IndexCase{D3DFMT_INDEX32, true}));

TEST_F(DrawTest, DrawingFromUserMemoryUnsetsStreamZero) {
  IDirect3DVertexBuffer9* vb = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &vb, nullptr));
  dev->SetStreamSource(0, vb, 0, 16);
  DrawRect(0, 0, 1, 1, 0xFFFFFFFF);
  // Starts as a non-null pointer, so the check passes only if GetStreamSource really writes null.
  IDirect3DVertexBuffer9* got = vb;
  UINT off = 1, stride = 1;
  dev->GetStreamSource(0, &got, &off, &stride);
  EXPECT_EQ(nullptr, got);
  vb->Release();
}

TEST_F(DrawTest, RenderTargetTextureReadsBackAndSamplesTopRowFirst) {
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateTexture(16, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt,
                                       nullptr));
  IDirect3DSurface9* level = nullptr;
  rt->GetSurfaceLevel(0, &level);
  ASSERT_EQ(D3D_OK, dev->SetRenderTarget(0, level));
  // The viewport was not set here: changing the render target resets it to the full size of the
  // new one, 16 by 8.
  D3DVIEWPORT9 vp;
  dev->GetViewport(&vp);
  EXPECT_EQ(16u, vp.Width);
  EXPECT_EQ(8u, vp.Height);
  dev->SetDepthStencilSurface(nullptr);
  // An alpha of 0x80 with black makes the untouched rows distinct and checks that the target
  // stores alpha as well.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0x80000000, 1.0f, 0);
  DrawRect(0, 0, 16, 2, 0xFFFF0000);  // the top two rows
  auto px = ReadSurface(level);
  // Row 1 is the last red one and row 2 the first left clear. The final argument is the row width,
  // needed because this surface is not as wide as the back buffer.
  EXPECT_EQ(0xFFFF0000u, At(px, 3, 1, 16));
  EXPECT_EQ(0x80000000u, At(px, 3, 2, 16)) << std::hex << At(px, 3, 7, 16) << " " << At(px, 15, 7, 16);
  // Sampling the target: v = 0 is its top row.
  IDirect3DSurface9* bb = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  // The texture must stop being the render target before it can be sampled.
  dev->SetRenderTarget(0, bb);
  dev->SetTexture(0, rt);
  // Takes the texture's colour by itself, so the white of the rectangle has no effect on the
  // result.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  // Drawn at the texture's own size, 16 by 8, so screen row 0 shows texture row 0 and row 7 the
  // last. An upside-down image would exchange the two results.
  DrawTexRect(0, 0, 16, 8, 0xFFFFFFFF);
  auto back = ReadBackBuffer();
  EXPECT_EQ(0xFF0000u, Rgb(At(back, 5, 0)));
  EXPECT_EQ(0u, Rgb(At(back, 5, 7)));
  dev->SetTexture(0, nullptr);
  bb->Release();
  level->Release();
  rt->Release();
}

TEST_F(DrawTest, GetRenderTargetDataChecksSizes) {
  IDirect3DSurface9* bb = nullptr;
  IDirect3DSurface9* small = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  // The copy does not scale, so an 8 by 8 surface cannot receive the 64 by 64 back buffer and the
  // call is refused.
  dev->CreateOffscreenPlainSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &small, nullptr);
  EXPECT_EQ(D3DERR_INVALIDCALL, dev->GetRenderTargetData(bb, small));
  small->Release();
  bb->Release();
}

TEST_F(DrawTest, BackBufferLocksForReading) {
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF123456, 1.0f, 0);
  IDirect3DSurface9* bb = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DLOCKED_RECT lr;
  ASSERT_EQ(D3D_OK, bb->LockRect(&lr, nullptr, D3DLOCK_READONLY));
  // Each row is 64 pixels of four bytes, with no padding between rows.
  EXPECT_EQ(64 * 4, lr.Pitch);
  const uint8_t* b = static_cast<const uint8_t*>(lr.pBits);
  EXPECT_EQ(0x56, b[0]);  // blue, green, red in memory
  EXPECT_EQ(0x34, b[1]);
  EXPECT_EQ(0x12, b[2]);
  bb->UnlockRect();
  bb->Release();
}

TEST_F(DrawTest, RecordedStateBlockAppliesOnlyWhatWasSet) {
  dev->SetRenderState(D3DRS_ALPHAREF, 5);
  // From here to EndStateBlock the SetRenderState calls go into the block and not to the device.
  ASSERT_EQ(D3D_OK, dev->BeginStateBlock());
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  IDirect3DStateBlock9* block = nullptr;
  ASSERT_EQ(D3D_OK, dev->EndStateBlock(&block));
  DWORD v = 0;
  dev->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ((DWORD)D3DCULL_CCW, v);  // recording does not change the device
  // Not part of the recording. If Apply restored a full set of states, this 9 would turn back into
  // 5.
  dev->SetRenderState(D3DRS_ALPHAREF, 9);
  block->Apply();
  dev->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ((DWORD)D3DCULL_NONE, v);
  dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &v);
  EXPECT_EQ(1u, v);
  dev->GetRenderState(D3DRS_ALPHAREF, &v);
  EXPECT_EQ(9u, v);
  // Capture refreshes only the recorded states.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  block->Capture();
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  block->Apply();
  dev->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ((DWORD)D3DCULL_CW, v);
  block->Release();
}

TEST_F(DrawTest, FullStateBlockRestoresTexturesAndTransforms) {
  IDirect3DTexture9* tex = nullptr;
  dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr);
  // A stage and a matrix element other than the first ones, so that a block which saves only stage
  // 0 or only the diagonal is noticed.
  dev->SetTexture(2, tex);
  D3DMATRIX m = Identity();
  m._42 = 7;
  dev->SetTransform(D3DTS_VIEW, &m);
  IDirect3DStateBlock9* block = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateStateBlock(D3DSBT_ALL, &block));
  // Both states are overwritten after the block was made, so the values found later can only come
  // from Apply.
  dev->SetTexture(2, nullptr);
  D3DMATRIX id = Identity();
  dev->SetTransform(D3DTS_VIEW, &id);
  block->Apply();
  IDirect3DBaseTexture9* got = nullptr;
  dev->GetTexture(2, &got);
  EXPECT_EQ(static_cast<IDirect3DBaseTexture9*>(tex), got);
  // GetTexture adds a reference for the caller, separate from the one that CreateTexture gave.
  if (got) got->Release();
  D3DMATRIX back;
  dev->GetTransform(D3DTS_VIEW, &back);
  EXPECT_EQ(7.0f, back._42);
  block->Release();
  dev->SetTexture(2, nullptr);
  tex->Release();
}

TEST_F(DrawTest, LinearTableFogBlendsTowardsFogColour) {
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FF);
  float start = 0.0f, end = 4.0f;
  // Render states are DWORDs, so the bits of the floats are copied over. A cast would turn 4.0
  // into the integer 4, which read as a float is almost zero.
  DWORD s, e;
  memcpy(&s, &start, 4);
  memcpy(&e, &end, 4);
  dev->SetRenderState(D3DRS_FOGSTART, s);
  dev->SetRenderState(D3DRS_FOGEND, e);
  // Pre-transformed: the fog distance is w = 1 / rhw = 1, a quarter of the way.
  DrawRect(0, 0, 8, 8, 0xFFFF0000);
  auto px = ReadBackBuffer();
  // The share of the object's own colour is (4 - 1) / (4 - 0) = 0.75: red 0.75 * 255 is 0xBF, and
  // fog blue fills the remaining 0x40.
  EXPECT_TRUE(Near(Rgb(At(px, 4, 4)), 0xBF0040, 3)) << std::hex << At(px, 4, 4);
}

TEST_F(DrawTest, LinearVertexFogUsesCameraSpaceDepth) {
  struct V {
    float x, y, z;
    DWORD c;
  };
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
  dev->SetRenderState(D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR);
  dev->SetRenderState(D3DRS_FOGCOLOR, 0xFF00FF00);
  float start = 0.0f, end = 1.0f;
  DWORD s, e;
  memcpy(&s, &start, 4);
  memcpy(&e, &end, 4);
  dev->SetRenderState(D3DRS_FOGSTART, s);
  dev->SetRenderState(D3DRS_FOGEND, e);
  D3DMATRIX view{};
  view._11 = view._22 = view._33 = view._44 = 1;
  // _43 is the z translation for row vectors. With the vertices at z = 0.25, fog taken from the
  // untransformed z would be a quarter instead of a half, so the two readings give different
  // colours.
  view._43 = 0.25f;  // the camera-space depth is z + 0.25 = 0.5: half fogged
  dev->SetTransform(D3DTS_VIEW, &view);
  V q[4] = {{-1, 1, 0.25f, 0xFFFF0000}, {1, 1, 0.25f, 0xFFFF0000}, {-1, -1, 0.25f, 0xFFFF0000},
            {1, -1, 0.25f, 0xFFFF0000}};
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
  auto px = ReadBackBuffer();
  // The factor is (1 - 0.5) / 1 = 0.5, half of the red and half of the green fog, 0x80 each.
  EXPECT_TRUE(Near(Rgb(At(px, 32, 32)), 0x808000, 3)) << std::hex << At(px, 32, 32);
}

}  // namespace

namespace {

class ConventionTest : public DeviceTest {};

// Clip space depth runs from 0 to 1 as in Direct3D: a vertex at z = -0.25
// lies in front of the near plane and is clipped.
TEST_F(ConventionTest, DepthRangeIsZeroToOne) {
  struct V {
    float x, y, z;
    DWORD c;
  };
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
  // Under OpenGL's range of -1 to 1 this quad would be visible and the left half red, so black
  // there tells the two conventions apart.
  V nearQuad[4] = {{-1, 1, -0.25f, 0xFFFF0000}, {0, 1, -0.25f, 0xFFFF0000}, {-1, -1, -0.25f, 0xFFFF0000},
                   {0, -1, -0.25f, 0xFFFF0000}};
  // The same shape on the right at a depth within the range, to show that drawing works and the
  // black on the left is due to clipping.
  V inside[4] = {{0, 1, 0.25f, 0xFF00FF00}, {1, 1, 0.25f, 0xFF00FF00}, {0, -1, 0.25f, 0xFF00FF00},
                 {1, -1, 0.25f, 0xFF00FF00}};
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, nearQuad, sizeof(V));
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, inside, sizeof(V));
  auto px = ReadBackBuffer();
  EXPECT_EQ(0u, Rgb(At(px, 16, 32)));
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 48, 32)));
}

// Texture rows are stored top row first: v = 0 samples the first row given.
TEST_F(ConventionTest, TextureRowZeroIsAtVZero) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateTexture(1, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, 0);
  // Two rows of one texel each. The second is reached through Pitch, since a row may take more
  // bytes than its texels need.
  static_cast<DWORD*>(lr.pBits)[0] = 0xFFFF0000;
  *reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + lr.Pitch) = 0xFF0000FF;
  tex->UnlockRect(0);
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawTexRect(0, 0, 8, 8, 0xFFFFFFFF);
  auto px = ReadBackBuffer();
  // The rectangle stretches each texel over four rows. Rows 1 and 6 keep clear of the border
  // between them.
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 4, 1)));
  EXPECT_EQ(0x0000FFu, Rgb(At(px, 4, 6)));
  dev->SetTexture(0, nullptr);
  tex->Release();
}

}  // namespace

namespace {

class TextureLockTest : public DeviceTest {};

TEST_F(TextureLockTest, SubRectangleLocksPointIntoTheLevel) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
  D3DLOCKED_RECT lr;
  // Left 1, top 2, right 3, bottom 4: two by two texels ending at the lower edge of the level.
  RECT r{1, 2, 3, 4};
  ASSERT_EQ(D3D_OK, tex->LockRect(0, &lr, &r, 0));
  // The pitch is that of the whole level, 4 texels of 4 bytes, and not the width of the locked
  // rectangle.
  EXPECT_EQ(16, lr.Pitch);
  *static_cast<DWORD*>(lr.pBits) = 0xFFABCDEF;
  tex->UnlockRect(0);
  ASSERT_EQ(D3D_OK, tex->LockRect(0, &lr, nullptr, D3DLOCK_READONLY));
  // Row 2, column 1 of the full level is 2 * 16 + 4 = 36 bytes in, where the partial lock must
  // have pointed.
  EXPECT_EQ(0xFFABCDEFu, *reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + 2 * 16 + 1 * 4));
  // A second lock of the same level fails until it is unlocked.
  D3DLOCKED_RECT again;
  EXPECT_EQ(D3DERR_INVALIDCALL, tex->LockRect(0, &again, nullptr, 0));
  tex->UnlockRect(0);
  // The right edge 5 exceeds the width 4. The rectangle after it has equal left and right edges
  // and so no width, which is refused too.
  RECT outside{2, 2, 5, 3};
  EXPECT_EQ(D3DERR_INVALIDCALL, tex->LockRect(0, &lr, &outside, 0));
  RECT empty{2, 2, 2, 3};
  EXPECT_EQ(D3DERR_INVALIDCALL, tex->LockRect(0, &lr, &empty, 0));
  // The refused locks must not leave the level locked, so this unlock has nothing to end.
  EXPECT_EQ(D3DERR_INVALIDCALL, tex->UnlockRect(0));
  tex->Release();
}

TEST_F(TextureLockTest, CompressedLevelsLockInBlocks) {
  IDirect3DTexture9* tex = nullptr;
  // A level count of 0 asks for the full chain: 8, 4, 2 and 1 make four levels.
  ASSERT_EQ(D3D_OK, dev->CreateTexture(8, 8, 0, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &tex, nullptr));
  EXPECT_EQ(4u, tex->GetLevelCount());
  D3DLOCKED_RECT whole, part;
  ASSERT_EQ(D3D_OK, tex->LockRect(0, &whole, nullptr, 0));
  EXPECT_EQ(16, whole.Pitch);  // two blocks of 8 bytes per block row
  tex->UnlockRect(0);
  RECT r{4, 4, 8, 8};
  ASSERT_EQ(D3D_OK, tex->LockRect(0, &part, &r, 0));
  // The rectangle starts at the second block of the second block row: 16 bytes for the row above
  // and 8 for the block to the left. The comparison relies on both locks exposing the same memory.
  EXPECT_EQ(24, static_cast<uint8_t*>(part.pBits) - static_cast<uint8_t*>(whole.pBits));
  tex->UnlockRect(0);
  // The 1 x 1 level still holds one whole block.
  ASSERT_EQ(D3D_OK, tex->LockRect(3, &whole, nullptr, 0));
  // DXT1 stores 4 by 4 texels in 8 bytes, and a smaller level is rounded up to one such block.
  EXPECT_EQ(8, whole.Pitch);
  tex->UnlockRect(3);
  tex->Release();
}

TEST_F(TextureLockTest, BadCreationArgumentsFail) {
  IDirect3DTexture9* tex = nullptr;
  EXPECT_EQ(D3DERR_INVALIDCALL, dev->CreateTexture(0, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
  // Each call has one thing wrong: here a depth format without depth usage, then a render target
  // in the managed pool, then a format that does not exist.
  EXPECT_EQ(D3DERR_INVALIDCALL, dev->CreateTexture(4, 4, 1, 0, D3DFMT_D24S8, D3DPOOL_MANAGED, &tex, nullptr));
  EXPECT_EQ(D3DERR_INVALIDCALL,
            dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
  EXPECT_EQ(D3DERR_INVALIDCALL, dev->CreateTexture(4, 4, 1, 0, (D3DFORMAT)12345, D3DPOOL_MANAGED, &tex, nullptr));
  // None of the refused calls may have stored a texture in the output pointer.
  EXPECT_EQ(nullptr, tex);
}

}  // namespace
