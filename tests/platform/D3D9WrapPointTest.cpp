// Cylindrical texture wrapping (D3DRS_WRAPn) and points: size, limits,
// pixel coverage and sprite texture coordinates, read back from the device.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "D3DTestUtil.h"

using namespace d3dtest;

namespace {

constexpr DWORD kEdge = 0xFFFF0000;    // texels near u or v = 0 and 1
constexpr DWORD kMiddle = 0xFF00FF00;  // texels around 0.5

// SetRenderState takes a DWORD even for float-valued states, so this passes on the bit pattern
// instead of converting the value: F(1.0f) gives 0x3F800000, not 1. memcpy copies the bits without
// breaking the aliasing rules.
DWORD F(float f) {
  DWORD d;
  memcpy(&d, &f, 4);
  return d;
}

// A 4 x 4 texture, texel (x, y) from `texel`.
template <class Fn>
IDirect3DTexture9* Texture4(IDirect3DDevice9* dev, Fn texel) {
  // The caller owns the returned reference and must Release it; a failed creation gives null,
  // which the tests assert on before drawing.
  IDirect3DTexture9* t = nullptr;
  if (FAILED(dev->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr))) return nullptr;
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  // Rows are stepped by lr.Pitch, which counts bytes and may be larger than the 16 bytes four
  // texels need. That is why the cast to DWORD comes only after the row offset has been added to a
  // byte pointer.
  for (UINT y = 0; y < 4; ++y)
    for (UINT x = 0; x < 4; ++x)
      reinterpret_cast<DWORD*>(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch)[x] = texel(x, y);
  t->UnlockRect(0);
  return t;
}

// Edge colour in the outer quarters along one axis, middle colour inside.
IDirect3DTexture9* Bands(IDirect3DDevice9* dev, bool alongU) {
  return Texture4(dev, [&](UINT x, UINT y) {
    // Texel i covers i/4 to (i+1)/4, so coordinates below 0.25 or from 0.75 up read the edge
    // colour and 0.25 to 0.75 the middle colour. With repeating addressing 1.025 reads the same
    // texel as 0.025.
    UINT i = alongU ? x : y;
    return (i == 0 || i == 3) ? kEdge : kMiddle;
  });
}

// With all three matrices at identity and w = 1, a vertex position is already its clip-space
// position, so the tests can place untransformed vertices directly in the range -1 to 1.
void IdentityTransforms(IDirect3DDevice9* dev) {
  D3DMATRIX id{};
  id._11 = id._22 = id._33 = id._44 = 1;
  dev->SetTransform(D3DTS_WORLD, &id);
  dev->SetTransform(D3DTS_VIEW, &id);
  dev->SetTransform(D3DTS_PROJECTION, &id);
}

// ---- Wrapping ----

enum class Prim { kTriangles, kLines };
// One additional condition per case. kFog and kFlat set render states for either primitive,
// whereas kTransformed is looked at only in the triangle path, because the line branch is tested
// first.
enum class Extra { kNone, kFog, kFlat, kTransformed };

// One ramp across the target and the way its coordinate should travel. `stage` and `wrapState` are
// separate so that a case can set the wrap state of a stage other than the one that draws.
struct WrapCase {
  const char* name;
  Prim prim;
  bool alongU;     // the ramp runs in u (across x) or in v (down y)
  DWORD stage;     // the stage that draws (the ones before pass the colour on)
  DWORD wrapState; // D3DRS_WRAP0 + this index gets `wrap`
  DWORD wrap;
  float from, to;  // the ramped coordinate at the start and the end
  bool shortWay;   // expected: the middle of the ramp reads edge texels
  Extra extra;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of the type.
// Failures then show the case name instead of a dump of the struct's bytes.
void PrintTo(const WrapCase& c, std::ostream* os) { *os << c.name; }

class WrapTest : public DeviceTest, public ::testing::WithParamInterface<WrapCase> {};

struct TexVertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1
  float x, y, z;
  DWORD color;
  float u, v;
};

// Draws a coordinate ramp over a banded texture and tells the direction from the colour near the
// half-way point. For 0.9 to 0.1, pixel 24 reads 0.9 - 0.8 * 24/64 = 0.6 without wrapping, a
// middle texel. Wrapped, the ramp runs 0.9 to 1.1 and the same pixel reads 0.975, an edge texel.
TEST_P(WrapTest, CoordinateTakesTheExpectedWayRound) {
  const WrapCase& c = GetParam();
  IDirect3DTexture9* tex = Bands(dev, c.alongU);
  ASSERT_NE(nullptr, tex);
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // A disabled stage ends the texture cascade, so the stages before the drawing one need a working
  // operation for it to run at all. They select the diffuse colour and sample nothing.
  for (DWORD s = 0; s < c.stage; ++s) {
    dev->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(s, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  }
  dev->SetTexture(c.stage, tex);
  dev->SetTextureStageState(c.stage, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(c.stage, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  // A stage reads the coordinate set of its own number by default. The vertices carry only set 0,
  // so stage 1 has to be pointed at it.
  dev->SetTextureStageState(c.stage, D3DTSS_TEXCOORDINDEX, 0);
  // The addition works because D3DRS_WRAP0 to D3DRS_WRAP7 are consecutive values; D3DRS_WRAP8 and
  // up lie elsewhere in the enumeration, so `wrapState` has to stay below 8.
  dev->SetRenderState((D3DRENDERSTATETYPE)(D3DRS_WRAP0 + c.wrapState), c.wrap);
  if (c.extra == Extra::kFog) {
    dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
    dev->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR);
    dev->SetRenderState(D3DRS_FOGSTART, F(0.0f));
    // With the end this far off, a depth of 0.5 gives a fog factor of practically 1. Fog is
    // switched on, yet the texel colours arrive unchanged and can still be compared exactly.
    dev->SetRenderState(D3DRS_FOGEND, F(1e6f));
  }
  // Flat shading takes the colour from a single vertex, but texture coordinates must still be
  // interpolated and wrapped.
  if (c.extra == Extra::kFlat) dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);

  // The ramp spans the whole target; other coordinate 0.5.
  auto uv = [&](float t, float* u, float* v) {
    // t is the fraction of the way across the target. The fixed coordinate stays at 0.5, so
    // wrapping it changes nothing and only the ramped one can alter the result.
    float r = c.from + (c.to - c.from) * t;
    *u = c.alongU ? r : 0.5f;
    *v = c.alongU ? 0.5f : r;
  };
  const float S = (float)kSize;
  HRESULT hr;
  if (c.prim == Prim::kLines) {
    // The line runs along row 4, or down column 4 for v, which is exactly where `at` reads the
    // pixels below.
    TLTexVertex v[2] = {{0, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {S, 4, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    if (!c.alongU) v[0] = {4, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, v[1] = {4, S, 0.5f, 1, 0xFFFFFFFF, 0, 0};
    uv(0, &v[0].u, &v[0].v);
    uv(1, &v[1].u, &v[1].v);
    dev->SetFVF(kTLTexFVF);
    hr = dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, v, sizeof(TLTexVertex));
  } else if (c.extra == Extra::kTransformed) {
    IdentityTransforms(dev);
    // Clip space -1..1 covers the target; y up.
    TexVertex v[4];
    // Strip order is top left, top right, bottom left, bottom right. Both triangles share the
    // diagonal, and each spans the full ramp, so the direction is decided for each of them.
    const float px[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
    for (int i = 0; i < 4; ++i) {
      v[i] = {px[i][0], px[i][1], 0.5f, 0xFFFFFFFF, 0, 0};
      // Maps clip space back to the ramp fraction: x = -1 gives 0 and x = 1 gives 1. For v the
      // sign turns round because y = 1 is the top row, where the ramp has to start.
      float t = c.alongU ? (px[i][0] + 1) / 2 : (1 - px[i][1]) / 2;
      uv(t, &v[i].u, &v[i].v);
    }
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    hr = dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TexVertex));
  } else {
    TLTexVertex v[4];
    const float px[4][2] = {{0, 0}, {S, 0}, {0, S}, {S, S}};
    for (int i = 0; i < 4; ++i) {
      v[i] = {px[i][0], px[i][1], 0.5f, 1, 0xFFFFFFFF, 0, 0};
      uv((c.alongU ? px[i][0] : px[i][1]) / S, &v[i].u, &v[i].v);
    }
    dev->SetFVF(kTLTexFVF);
    hr = dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(TLTexVertex));
  }
  ASSERT_EQ(D3D_OK, hr);
  auto px = ReadBackBuffer();
  // Reads along the ramp at a fixed 4 pixels from the other edge, so one set of checks serves both
  // lines and triangles.
  auto at = [&](UINT along) { return c.alongU ? Rgb(At(px, along, 4)) : Rgb(At(px, 4, along)); };
  const DWORD middle = Rgb(c.shortWay ? kEdge : kMiddle);
  // 3/8 and 5/8 of the way: beside the half-way point whichever way is taken.
  EXPECT_EQ(middle, at(24)) << std::hex << at(24);
  // The second probe lies past the half-way point: 0.9 to 0.1 reads 0.4 unwrapped and 1.025
  // wrapped. Together with pixel 24 it shows the whole centre following one direction, not just
  // one side of it.
  EXPECT_EQ(middle, at(40)) << std::hex << at(40);
  // Close to the start both ways read the edge texels.
  EXPECT_EQ(Rgb(kEdge), at(1)) << std::hex << at(1);
  // This drops only the test's own reference. The texture is still bound to its stage until the
  // next SetUp clears the stages.
  tex->Release();
}

// The two directions differ by whole turns. In the 3.9 to 0.1 case the short way is 3.9 to 4.1, so
// pixel 24 reads 3.975, an edge texel, whereas the plain ramp would read 2.475, a middle one.
// Going up from 0.1 to 0.9, the wrapped ramp runs to -0.1 instead. The lambda turns each name into
// part of the test's name, so names must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrapTest,
    ::testing::Values(
        WrapCase{"OffGoesTheLongWay", Prim::kTriangles, true, 0, 0, 0, 0.9f, 0.1f, false, Extra::kNone},
        WrapCase{"UGoesTheShortWay", Prim::kTriangles, true, 0, 0, D3DWRAP_U, 0.9f, 0.1f, true, Extra::kNone},
        WrapCase{"UpwardRampGoesTheShortWay", Prim::kTriangles, true, 0, 0, D3DWRAP_U, 0.1f, 0.9f, true,
                 Extra::kNone},
        WrapCase{"WholeTurnsApartGoTheShortWay", Prim::kTriangles, true, 0, 0, D3DWRAP_U, 3.9f, 0.1f, true,
                 Extra::kNone},
        WrapCase{"VWrapLeavesUAlone", Prim::kTriangles, true, 0, 0, D3DWRAP_V, 0.9f, 0.1f, false, Extra::kNone},
        WrapCase{"VGoesTheShortWay", Prim::kTriangles, false, 0, 0, D3DWRAP_V, 0.9f, 0.1f, true, Extra::kNone},
        WrapCase{"UWrapLeavesVAlone", Prim::kTriangles, false, 0, 0, D3DWRAP_U, 0.9f, 0.1f, false, Extra::kNone},
        WrapCase{"BothWrapV", Prim::kTriangles, false, 0, 0, D3DWRAP_U | D3DWRAP_V, 0.9f, 0.1f, true,
                 Extra::kNone},
        WrapCase{"OtherStagesStateLeavesThisStage", Prim::kTriangles, true, 0, 1, D3DWRAP_U, 0.9f, 0.1f, false,
                 Extra::kNone},
        WrapCase{"SecondStageUsesItsOwnState", Prim::kTriangles, true, 1, 1, D3DWRAP_U, 0.9f, 0.1f, true,
                 Extra::kNone},
        WrapCase{"LineGoesTheShortWay", Prim::kLines, true, 0, 0, D3DWRAP_U, 0.9f, 0.1f, true, Extra::kNone},
        WrapCase{"LineWithoutWrapGoesTheLongWay", Prim::kLines, true, 0, 0, 0, 0.9f, 0.1f, false, Extra::kNone},
        WrapCase{"WithFog", Prim::kTriangles, true, 0, 0, D3DWRAP_U, 0.9f, 0.1f, true, Extra::kFog},
        WrapCase{"WithFlatShading", Prim::kTriangles, true, 0, 0, D3DWRAP_U, 0.9f, 0.1f, true, Extra::kFlat},
        WrapCase{"TransformedVertices", Prim::kTriangles, true, 0, 0, D3DWRAP_U, 0.9f, 0.1f, true,
                 Extra::kTransformed}),
    [](const ::testing::TestParamInfo<WrapCase>& i) { return std::string(i.param.name); });

// ---- Points ----

struct PointCase {
  const char* name;
  // The size drawn is `size` held between the two limits: 10 with a maximum of 4 draws as 4, and 1
  // with a minimum of 4 also draws as 4.
  float size, minSize, maxSize;
  bool transformed;  // drawn through the matrices at the target's centre
  UINT x0, y0, x1, y1;  // expected covered pixels, inclusive
};

void PrintTo(const PointCase& c, std::ostream* os) { *os << c.name; }

class PointSizeTest : public DeviceTest, public ::testing::WithParamInterface<PointCase> {};

struct Vertex {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
  float x, y, z;
  DWORD color;
};

// Checks the full target, so a point that is too large, shifted or drawn twice fails just like one
// that is too small. Size 3 at 10 spans 8.5 to 11.5 and so takes in the pixel centres 9, 10 and
// 11.
TEST_P(PointSizeTest, CoversExactlyTheExpectedPixels) {
  const PointCase& c = GetParam();
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_POINTSIZE, F(c.size));
  // The default minimum is 1, which would already raise a smaller size. The 0.25 case sets it to
  // 0, so the single pixel it expects cannot come from this limit.
  dev->SetRenderState(D3DRS_POINTSIZE_MIN, F(c.minSize));
  dev->SetRenderState(D3DRS_POINTSIZE_MAX, F(c.maxSize));
  HRESULT hr;
  if (c.transformed) {
    IdentityTransforms(dev);
    // The clip-space origin lands on 32, 32 of the 64-pixel target, so size 4 spans 30 to 34 and
    // covers pixels 30 to 33. Point scaling by distance is off by default, leaving the size in
    // pixels.
    Vertex v = {0, 0, 0.5f, 0xFFFFFFFF};
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    hr = dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v);
  } else {
    TLVertex v = {10, 10, 0.5f, 1, 0xFFFFFFFF};
    dev->SetFVF(kTLFVF);
    hr = dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v);
  }
  ASSERT_EQ(D3D_OK, hr);
  auto px = ReadBackBuffer();
  for (UINT y = 0; y < kSize; ++y)
    for (UINT x = 0; x < kSize; ++x) {
      bool inside = x >= c.x0 && x <= c.x1 && y >= c.y0 && y <= c.y1;
      EXPECT_EQ(inside ? 0xFFFFFFu : 0u, Rgb(At(px, x, y))) << x << "," << y;
    }
}

// Direct3D's point is a square of the size around the vertex with pixel
// centres on whole coordinates: a point at 10 of size 4 spans 8 to 12.
INSTANTIATE_TEST_SUITE_P(
    Cases, PointSizeTest,
    ::testing::Values(PointCase{"Size4", 4, 1, 64, false, 8, 8, 11, 11},
                      PointCase{"Size1", 1, 1, 64, false, 10, 10, 10, 10},
                      PointCase{"OddSize3", 3, 1, 64, false, 9, 9, 11, 11},
                      PointCase{"HeldToMaximum", 10, 1, 4, false, 8, 8, 11, 11},
                      PointCase{"RaisedToMinimum", 1, 4, 64, false, 8, 8, 11, 11},
                      PointCase{"BelowOnePixelStaysOnePixel", 0.25f, 0, 64, false, 10, 10, 10, 10},
                      PointCase{"TransformedSize4", 4, 1, 64, true, 30, 30, 33, 33}),
    [](const ::testing::TestParamInfo<PointCase>& i) { return std::string(i.param.name); });

// ---- Point sprites ----

constexpr DWORD kTopLeft = 0xFFFF0000, kTopRight = 0xFF00FF00, kBottomLeft = 0xFF0000FF,
                kBottomRight = 0xFFFFFFFF;

// A 4 x 4 texture whose quadrants have the four corner colours.
IDirect3DTexture9* Quadrants(IDirect3DDevice9* dev) {
  return Texture4(dev, [](UINT x, UINT y) {
    return y < 2 ? (x < 2 ? kTopLeft : kTopRight) : (x < 2 ? kBottomLeft : kBottomRight);
  });
}

// `sprite` selects between coordinates generated across the point and the vertex's own, and
// `transformed` between the matrix path and screen-space vertices. The four combinations are all
// run.
struct SpriteCase {
  const char* name;
  bool sprite;
  bool transformed;
};

void PrintTo(const SpriteCase& c, std::ostream* os) { *os << c.name; }

// Gives each test a size 4 point setup with the quadrant texture on stage 0. Tests that bind
// another texture own that one themselves; the fixture still releases only `tex`.
class PointSpriteTest : public DeviceTest, public ::testing::WithParamInterface<SpriteCase> {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // GTEST_SKIP in the base SetUp returns from that function alone, so control comes back here
    // even without a device and everything below would use a null pointer.
    if (!dev) return;
    tex = Quadrants(dev);
    dev->SetTexture(0, tex);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetRenderState(D3DRS_LIGHTING, FALSE);
    dev->SetRenderState(D3DRS_POINTSIZE, F(4.0f));
  }
  void TearDown() override {
    // TearDown also runs after a skipped SetUp or a failed texture creation, and `tex` is null in
    // both cases.
    if (tex) tex->Release();
  }
  IDirect3DTexture9* tex = nullptr;
};

// A sprite should show all four quadrant colours, one in each corner. An ordinary point uses the
// coordinate 0.75, 0.25 for every pixel, so all four corners should be the top-right colour.
TEST_P(PointSpriteTest, TextureCoordinatesAcrossThePoint) {
  const SpriteCase& c = GetParam();
  ASSERT_NE(nullptr, tex);
  dev->SetRenderState(D3DRS_POINTSPRITEENABLE, c.sprite);
  HRESULT hr;
  UINT x0 = 8, y0 = 8;
  // The vertex's own coordinate lies in the top-right quadrant.
  if (c.transformed) {
    IdentityTransforms(dev);
    TexVertex v = {0, 0, 0.5f, 0xFFFFFFFF, 0.75f, 0.25f};
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1);
    hr = dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v);
    // The first covered pixel is the centre, 32, less half the size of 4. In the other branch the
    // vertex at 10 gives 8 in the same way.
    x0 = y0 = 30;
  } else {
    TLTexVertex v = {10, 10, 0.5f, 1, 0xFFFFFFFF, 0.75f, 0.25f};
    dev->SetFVF(kTLTexFVF);
    hr = dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &v, sizeof v);
  }
  ASSERT_EQ(D3D_OK, hr);
  auto px = ReadBackBuffer();
  // Offsets from the first covered pixel; 3 is the last pixel of a size 4 point.
  struct {
    UINT dx, dy;
    DWORD sprite;
  } corners[4] = {{0, 0, kTopLeft}, {3, 0, kTopRight}, {0, 3, kBottomLeft}, {3, 3, kBottomRight}};
  for (auto& k : corners) {
    DWORD want = Rgb(c.sprite ? k.sprite : kTopRight);
    EXPECT_EQ(want, Rgb(At(px, x0 + k.dx, y0 + k.dy))) << k.dx << "," << k.dy << " " << std::hex
                                                       << At(px, x0 + k.dx, y0 + k.dy);
  }
  // The pixels just outside the left and right edges must keep the clear colour, which shows that
  // the point has not grown beyond four pixels in width.
  EXPECT_EQ(0u, Rgb(At(px, x0 - 1, y0)));
  EXPECT_EQ(0u, Rgb(At(px, x0 + 4, y0 + 3)));
}

INSTANTIATE_TEST_SUITE_P(Cases, PointSpriteTest,
                         ::testing::Values(SpriteCase{"Sprite", true, false}, SpriteCase{"NoSprite", false, false},
                                           SpriteCase{"TransformedSprite", true, true},
                                           SpriteCase{"TransformedNoSprite", false, true}),
                         [](const ::testing::TestParamInfo<SpriteCase>& i) { return std::string(i.param.name); });

// The sprite state only changes points: triangles drawn after a sprite keep
// their own coordinates, and a point drawn after them is a sprite again.
TEST_F(PointSpriteTest, TrianglesBetweenSpritesKeepTheirCoordinates) {
  // Draws point, rectangle, point with the sprite state on throughout. The points' own coordinate
  // would give the top-right colour, so finding top-left at the first corner proves that generated
  // coordinates were used.
  ASSERT_NE(nullptr, tex);
  dev->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  TLTexVertex p = {10, 10, 0.5f, 1, 0xFFFFFFFF, 0.75f, 0.25f};
  dev->SetFVF(kTLTexFVF);
  ASSERT_EQ(D3D_OK, dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &p, sizeof p));
  // The whole rectangle reads the bottom-right quadrant.
  DrawTexRect(20, 20, 28, 28, 0xFFFFFFFF, 0.8f, 0.8f, 0.9f, 0.9f);
  // Moves the point to 40, where it covers 38 to 41, clear of the rectangle's pixels 20 to 27.
  p.x = p.y = 40;
  dev->SetFVF(kTLTexFVF);
  ASSERT_EQ(D3D_OK, dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &p, sizeof p));
  auto px = ReadBackBuffer();
  EXPECT_EQ(Rgb(kTopLeft), Rgb(At(px, 8, 8)));
  EXPECT_EQ(Rgb(kBottomRight), Rgb(At(px, 20, 20)));
  // Pixel 27 is the rectangle's last, since the right and bottom edges at 28 are excluded.
  // Generated coordinates running over the rectangle would give the corner at 20, 20 a different
  // colour.
  EXPECT_EQ(Rgb(kBottomRight), Rgb(At(px, 27, 27)));
  EXPECT_EQ(Rgb(kTopLeft), Rgb(At(px, 38, 38)));
  EXPECT_EQ(Rgb(kBottomRight), Rgb(At(px, 41, 41)));
}

// A wrap state left on while points are drawn still wraps the triangles
// drawn after them.
TEST_F(PointSpriteTest, WrapStateSurvivesAPointDraw) {
  IDirect3DTexture9* bands = Bands(dev, true);
  ASSERT_NE(nullptr, bands);
  dev->SetTexture(0, bands);
  // Set once, before the point, and not touched again: the rectangle has to pick it up after the
  // point draw in between.
  dev->SetRenderState(D3DRS_WRAP0, D3DWRAP_U);
  TLTexVertex p = {10, 40, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.5f};
  dev->SetFVF(kTLTexFVF);
  ASSERT_EQ(D3D_OK, dev->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &p, sizeof p));
  // The rectangle covers rows 0 to 7, well away from the point on rows 38 to 41. Its u runs from
  // 0.9 to 0.1, so wrapped it reads 0.975 at pixel 24 and 1.025 at pixel 40, both edge texels.
  DrawTexRect(0, 0, (float)kSize, 8, 0xFFFFFFFF, 0.9f, 0.5f, 0.1f, 0.5f);
  auto px = ReadBackBuffer();
  // The sprite state is off here, so the point reads its own coordinate, 0.5, which lies in the
  // middle band.
  EXPECT_EQ(Rgb(kMiddle), Rgb(At(px, 10, 40)));
  EXPECT_EQ(Rgb(kEdge), Rgb(At(px, 24, 4)));
  EXPECT_EQ(Rgb(kEdge), Rgb(At(px, 40, 4)));
  bands->Release();
}


// ---- Lines, fans and point lists as the immediate drawing layer sends them ----

enum class Path { kUser, kBuffer, kIndexedUser, kIndexedBuffer };

struct Span {
  UINT x0, y0, x1, y1;  // inclusive
};

// `count` is in primitives, not vertices, and may use fewer than `points` supplies. `covered` is a
// union, so its spans may overlap, as at the corner of a line strip.
struct PrimCase {
  const char* name;
  D3DPRIMITIVETYPE type;
  UINT count;
  std::vector<std::pair<float, float>> points;
  Path path;
  BOOL lastPixel;
  std::vector<Span> covered;
};

void PrintTo(const PrimCase& c, std::ostream* os) { *os << c.name; }

class PrimitiveTest : public DeviceTest, public ::testing::WithParamInterface<PrimCase> {};

// Screen vertices with colour and texture coordinates, 28 bytes each.
TEST_P(PrimitiveTest, CoversDirect3DsPixels) {
  const PrimCase& c = GetParam();
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_LASTPIXEL, c.lastPixel);
  std::vector<TLTexVertex> v;
  for (auto& p : c.points) v.push_back({p.first, p.second, 0.5f, 1, 0xFFFFFFFF, 0, 0});
  // Indexed paths read the vertices in reverse order through the indices.
  std::vector<WORD> idx;
  std::vector<TLTexVertex> rev(v.rbegin(), v.rend());
  // The two reversals cancel out. With four vertices the indices are 3, 2, 1, 0, and rev[3] is
  // v[0], so the primitives come out in the order of `points`.
  for (size_t i = 0; i < v.size(); ++i) idx.push_back((WORD)(v.size() - 1 - i));
  // The buffer sizes below add a literal 28 for the leading vertex and depend on this.
  ASSERT_EQ(sizeof(TLTexVertex), 28u);
  dev->SetFVF(kTLTexFVF);
  const UINT bytes = (UINT)(v.size() * sizeof(TLTexVertex));
  IDirect3DVertexBuffer9* vb = nullptr;
  IDirect3DIndexBuffer9* ib = nullptr;
  // Starts as a failure, so a path that issues no draw call cannot pass the check after the
  // switch.
  HRESULT hr = E_FAIL;
  switch (c.path) {
    case Path::kUser:
      hr = dev->DrawPrimitiveUP(c.type, c.count, v.data(), sizeof(TLTexVertex));
      break;
    case Path::kIndexedUser:
      hr = dev->DrawIndexedPrimitiveUP(c.type, 0, (UINT)v.size(), c.count, idx.data(), D3DFMT_INDEX16, rev.data(),
                                       sizeof(TLTexVertex));
      break;
    case Path::kBuffer:
    case Path::kIndexedBuffer: {
      // One leading vertex, so that the start vertex and base index count.
      std::vector<TLTexVertex> data = c.path == Path::kBuffer ? v : rev;
      // The additional vertex sits at 60, 60, outside every expected span. A draw that ignored its
      // start vertex or base index would pull a line towards it, and the full pixel scan would
      // catch that.
      data.insert(data.begin(), TLTexVertex{60, 60, 0.5f, 1, 0xFFFFFFFF, 0, 0});
      ASSERT_EQ(D3D_OK, dev->CreateVertexBuffer(bytes + 28, D3DUSAGE_WRITEONLY, kTLTexFVF, D3DPOOL_MANAGED, &vb,
                                                nullptr));
      void* p = nullptr;
      vb->Lock(0, 0, &p, 0);
      memcpy(p, data.data(), bytes + 28);
      vb->Unlock();
      dev->SetStreamSource(0, vb, 0, sizeof(TLTexVertex));
      if (c.path == Path::kBuffer) {
        hr = dev->DrawPrimitive(c.type, 1, c.count);
      } else {
        std::vector<WORD> ibData = idx;
        // Shifts the indices by one entry so that the start index has to be honoured as well.
        ibData.insert(ibData.begin(), 0);
        ASSERT_EQ(D3D_OK, dev->CreateIndexBuffer((UINT)ibData.size() * 2, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16,
                                                 D3DPOOL_MANAGED, &ib, nullptr));
        ib->Lock(0, 0, &p, 0);
        memcpy(p, ibData.data(), ibData.size() * 2);
        ib->Unlock();
        dev->SetIndices(ib);
        // The arguments are base vertex 1, lowest index 0, the vertex count, start index 1 and the
        // primitive count. The first index read, 3 for four vertices, becomes buffer vertex 4,
        // which is rev[3] and so v[0].
        hr = dev->DrawIndexedPrimitive(c.type, 1, 0, (UINT)v.size(), 1, c.count);
      }
      break;
    }
  }
  // Not an ASSERT, so that a failed draw still reaches the unbinding and the releases at the end.
  EXPECT_EQ(D3D_OK, hr);
  auto px = ReadBackBuffer();
  for (UINT y = 0; y < kSize; ++y)
    for (UINT x = 0; x < kSize; ++x) {
      bool inside = false;
      for (const Span& s : c.covered) inside = inside || (x >= s.x0 && x <= s.x1 && y >= s.y0 && y <= s.y1);
      EXPECT_EQ(inside ? 0xFFFFFFu : 0u, Rgb(At(px, x, y))) << x << "," << y;
    }
  // The device keeps its own references to bound buffers. Unbinding first lets the releases below
  // be the last ones.
  dev->SetStreamSource(0, nullptr, 0, 0);
  dev->SetIndices(nullptr);
  if (vb) vb->Release();
  if (ib) ib->Release();
}

const std::vector<std::pair<float, float>> kTwoLines = {{2, 5}, {10, 5}, {12, 2}, {12, 8}};
const std::vector<std::pair<float, float>> kStrip = {{2, 5}, {10, 5}, {10, 12}};

// Without the last pixel, the lines end at 9 instead of 10 and at 7 instead of 8. In the strip,
// pixel 10, 5 is dropped by the first segment but drawn as the start of the second, so only the
// final pixel at 10, 12 goes missing. The fan from 4 to 12 covers 4 to 11, because right and
// bottom edges are excluded.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrimitiveTest,
    ::testing::Values(
        // Lines include their last pixel unless D3DRS_LASTPIXEL is off.
        PrimCase{"LineList", D3DPT_LINELIST, 2, kTwoLines, Path::kUser, TRUE, {{2, 5, 10, 5}, {12, 2, 12, 8}}},
        PrimCase{"LineListNoLastPixel", D3DPT_LINELIST, 2, kTwoLines, Path::kUser, FALSE,
                 {{2, 5, 9, 5}, {12, 2, 12, 7}}},
        PrimCase{"LineListFromBuffer", D3DPT_LINELIST, 2, kTwoLines, Path::kBuffer, TRUE,
                 {{2, 5, 10, 5}, {12, 2, 12, 8}}},
        PrimCase{"LineListIndexed", D3DPT_LINELIST, 2, kTwoLines, Path::kIndexedUser, TRUE,
                 {{2, 5, 10, 5}, {12, 2, 12, 8}}},
        PrimCase{"LineListIndexedBuffer", D3DPT_LINELIST, 2, kTwoLines, Path::kIndexedBuffer, TRUE,
                 {{2, 5, 10, 5}, {12, 2, 12, 8}}},
        PrimCase{"LineListOnlyGivenCount", D3DPT_LINELIST, 1, kTwoLines, Path::kUser, TRUE, {{2, 5, 10, 5}}},
        PrimCase{"LineStrip", D3DPT_LINESTRIP, 2, kStrip, Path::kUser, TRUE, {{2, 5, 10, 5}, {10, 5, 10, 12}}},
        PrimCase{"LineStripNoLastPixel", D3DPT_LINESTRIP, 2, kStrip, Path::kUser, FALSE,
                 {{2, 5, 10, 5}, {10, 5, 10, 11}}},
        PrimCase{"LineStripFromBuffer", D3DPT_LINESTRIP, 2, kStrip, Path::kBuffer, TRUE,
                 {{2, 5, 10, 5}, {10, 5, 10, 12}}},
        PrimCase{"TriangleFan", D3DPT_TRIANGLEFAN, 2, {{4, 4}, {12, 4}, {12, 12}, {4, 12}}, Path::kUser, TRUE,
                 {{4, 4, 11, 11}}},
        PrimCase{"PointList", D3DPT_POINTLIST, 2, {{3, 3}, {20, 7}}, Path::kUser, TRUE,
                 {{3, 3, 3, 3}, {20, 7, 20, 7}}}),
    [](const ::testing::TestParamInfo<PrimCase>& i) { return std::string(i.param.name); });

// Wrapped texture coordinates and a sprite state leave a line's last pixel
// with the line's own colour.
TEST_F(PointSpriteTest, LastPixelOfAWrappedLine) {
  IDirect3DTexture9* bands = Bands(dev, true);
  ASSERT_NE(nullptr, bands);
  dev->SetTexture(0, bands);
  dev->SetRenderState(D3DRS_WRAP0, D3DWRAP_U);
  dev->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  // From 0.5 to 0.9 is less than half a turn, so wrapping leaves the ramp as it is: it starts in
  // the middle band and ends in the edge band.
  TLTexVertex v[2] = {{2, 5, 0.5f, 1, 0xFFFFFFFF, 0.5f, 0.5f}, {10, 5, 0.5f, 1, 0xFFFFFFFF, 0.9f, 0.5f}};
  dev->SetFVF(kTLTexFVF);
  ASSERT_EQ(D3D_OK, dev->DrawPrimitiveUP(D3DPT_LINELIST, 1, v, sizeof(TLTexVertex)));
  auto px = ReadBackBuffer();
  EXPECT_EQ(Rgb(kMiddle), Rgb(At(px, 2, 5)));
  EXPECT_EQ(Rgb(kEdge), Rgb(At(px, 10, 5)));
  // SetUp left the point size at 4, and a point of that size at 10 would reach pixel 11. Black
  // here shows that the line's end is a single pixel.
  EXPECT_EQ(0u, Rgb(At(px, 11, 5)));
  bands->Release();
}

}  // namespace

