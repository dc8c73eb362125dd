// Fixed-function texture stages: the light texture matrix, the states each
// stage function leaves on the device, and the two-stage draw read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "D3DTestUtil.h"
#include "meshitems/TextureStages.h"
#include "render/CD3DApplication.h"
#include "render/CameraVectors.h"

namespace {

using d3dtest::At;
using d3dtest::Rgb;

// (n.x, n.y, n.z, 1) x m, first two components.
std::pair<float, float> Lookup(const D3DXMATRIX& m, float x, float y, float z) {
  return {x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0],
          x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1]};
}

// A known value in every entry lets a test tell the entries a function wrote from those it left
// alone.
D3DXMATRIX Filled(float value) {
  D3DXMATRIX m;
  for (auto& row : m.m)
    for (float& e : row) e = value;
  return m;
}

}  // namespace

TEST(LightTextureMatrix, MapsCameraSpaceNormalsIntoTheTexture) {
  const float pi = 3.14159265f;
  // Without mirroring and at angle 0 the rows follow u = 0.5 + 0.5 * nx and v = 0.5 - 0.5 * ny, so
  // (0, 1, 0) gives (0.5, 0). Mirroring at angle 0 changes the sign of both terms. At a quarter
  // turn nx feeds v and ny feeds u.
  const struct {
    bool mirrored;
    float angle;
    float nx, ny, nz;
    float u, v;
  } cases[] = {
      {false, 0, 0, 0, -1, 0.5f, 0.5f},  // facing the viewer: the centre
      {false, 0, 1, 0, 0, 1, 0.5f},
      {false, 0, 0, 1, 0, 0.5f, 0},
      {false, 0, -1, 0, 0, 0, 0.5f},
      {true, 0, 1, 0, 0, 0, 0.5f},  // mirrored: x turns over
      {true, 0, 0, 1, 0, 0.5f, 1},
      {false, pi / 2, 1, 0, 0, 0.5f, 1},  // a quarter turn about the view axis
      {false, pi / 2, 0, 1, 0, 1, 0.5f},
      {true, pi / 2, 0, 1, 0, 1, 0.5f},
      {false, pi, 1, 0, 0, 0, 0.5f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mirrored << " " << c.angle << " (" << c.nx << "," << c.ny << ")");
    // An entry that the lookup reads but the function failed to write would add a 7 and push u or
    // v far off.
    D3DXMATRIX m = Filled(7);
    EXPECT_EQ(MakeLightTextureMatrix(&m, c.mirrored, c.angle), &m);
    const auto [u, v] = Lookup(m, c.nx, c.ny, c.nz);
    EXPECT_NEAR(u, c.u, 1e-6f);
    EXPECT_NEAR(v, c.v, 1e-6f);
  }
}

TEST(LightTextureMatrix, WritesOnlyItsEightEntries) {
  for (bool mirrored : {false, true}) {
    D3DXMATRIX m = Filled(0);
    MakeLightTextureMatrix(&m, mirrored, 0.3f);
    // These are the third and fourth columns. A two-component lookup does not read them, and the
    // function leaves them to the caller. The second pass, filled with 7, catches a function that
    // writes zeros there, which the first pass cannot see.
    for (auto [r, c] : {std::pair{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 2}, {3, 3}})
      EXPECT_EQ(m.m[r][c], 0) << r << c;
    D3DXMATRIX seven = Filled(7);
    MakeLightTextureMatrix(&seven, mirrored, 0.3f);
    for (auto [r, c] : {std::pair{0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 2}, {2, 3}, {3, 2}, {3, 3}})
      EXPECT_EQ(seven.m[r][c], 7) << r << c;
    // The normal's z has no weight in u, and the 0.5 in the last row moves the range -1..1, once
    // halved, to 0..1.
    EXPECT_EQ(seven.m[2][0], 0);
    EXPECT_EQ(seven.m[3][1], 0.5f);
    EXPECT_NEAR(seven.m[0][0], (mirrored ? -0.5f : 0.5f) * std::cos(0.3f), 1e-7f);
  }
}

TEST(TextureRectMatrix, MapsTheUnitSquareOntoTheRectangle) {
  D3DXMATRIX m = Filled(7);
  const float uMin = 0.25f, vMin = 0.5f, uMax = 0.75f, vMax = 1;
  MakeTextureRectMatrix(&m, uMin, vMin, uMax, vMax);
  // Texture coordinates enter as (u, v, 1) rows with the count-2 flag.
  auto at = [&](float u, float v) {
    // The offset comes from the third row here, not the fourth as for a normal, because a
    // two-component coordinate is extended by a 1 in third place.
    return std::pair{u * m.m[0][0] + v * m.m[1][0] + m.m[2][0], u * m.m[0][1] + v * m.m[1][1] + m.m[2][1]};
  };
  // Exact comparison works because all these values are sums of powers of two. For u the scale is
  // 0.75 - 0.25 = 0.5 and the offset 0.25, so 0.5 maps to 0.5 * 0.5 + 0.25 = 0.5.
  EXPECT_EQ(at(0, 0), (std::pair{0.25f, 0.5f}));
  EXPECT_EQ(at(1, 1), (std::pair{0.75f, 1.0f}));
  EXPECT_EQ(at(0.5f, 0), (std::pair{0.5f, 0.5f}));
  EXPECT_EQ(m.m[3][0], 0);
  EXPECT_EQ(m.m[3][1], 0);
  EXPECT_EQ(m.m[2][2], 7);
  EXPECT_EQ(m.m[3][3], 7);
}

namespace {

// Runs the stage functions on a test device and reads the states back from it. The device may be
// null, so each test checks it before use.
class Stages : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    // The stage functions take no device argument; they reach the test's device through this
    // global.
    g_pDevice = dev;
  }
  void TearDown() override {
    // The device holds a reference to each bound texture. Unbinding the four stages, of which the
    // tests use 0 to 3, gives those references back.
    if (dev)
      for (DWORD s = 0; s < 4; ++s) dev->SetTexture(s, nullptr);
    g_pDevice = nullptr;
  }
  DWORD Stage(DWORD stage, D3DTEXTURESTAGESTATETYPE type) {
    // Stays in place if the query fails, so a failed read cannot pass for an expected state.
    DWORD v = 0xDEAD;
    dev->GetTextureStageState(stage, type, &v);
    return v;
  }
  DWORD Sampler(DWORD stage, D3DSAMPLERSTATETYPE type) {
    DWORD v = 0xDEAD;
    dev->GetSamplerState(stage, type, &v);
    return v;
  }
  DWORD Render(D3DRENDERSTATETYPE type) {
    DWORD v = 0xDEAD;
    dev->GetRenderState(type, &v);
    return v;
  }
  IDirect3DBaseTexture9* Bound(DWORD stage) {
    IDirect3DBaseTexture9* t = nullptr;
    dev->GetTexture(stage, &t);
    // GetTexture adds a reference. It is dropped at once, so the result serves for comparison only
    // and the caller must not release it.
    if (t) t->Release();
    return t;
  }
  // Makes a texture one texel high with one column per colour. The caller owns it and has to
  // release it.
  IDirect3DTexture9* Columns(std::initializer_list<DWORD> colours) {
    IDirect3DTexture9* t = nullptr;
    dev->CreateTexture(UINT(colours.size()), 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, 0);
    // With a single row the pitch does not matter, so one copy of four bytes per colour fills the
    // texture.
    std::memcpy(lr.pBits, colours.begin(), colours.size() * 4);
    t->UnlockRect(0);
    return t;
  }
  struct StageState {
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  };
  // Checks just the states listed; the stage's other states may hold anything.
  void ExpectStage(DWORD stage, std::initializer_list<StageState> states) {
    for (const StageState& s : states) EXPECT_EQ(Stage(stage, s.type), s.value) << "stage " << stage << " state " << s.type;
  }
};

}  // namespace

TEST_F(Stages, ImageLightAndModulateStages) {
  if (!dev) GTEST_SKIP() << "no device";
  IDirect3DTexture9* image = Columns({0xFFFFFFFF});
  IDirect3DTexture9* light = Columns({0xFFFFFFFF});
  SetImageStage(2, image, true);
  EXPECT_EQ(Bound(2), image);
  ExpectStage(2, {{D3DTSS_TEXCOORDINDEX, 1},
                  {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
                  {D3DTSS_COLOROP, D3DTOP_MODULATE},
                  {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                  {D3DTSS_COLORARG2, D3DTA_CURRENT},
                  {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                  {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                  {D3DTSS_ALPHAARG2, D3DTA_CURRENT}});
  // The last argument turns on mirroring in u alone; v keeps wrapping.
  EXPECT_EQ(Sampler(2, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_MIRROR));
  EXPECT_EQ(Sampler(2, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_WRAP));
  // Wrap states go by coordinate set, so sets 0 and 1 are checked although the stage is 2. The
  // value 3 joins D3DWRAPCOORD_0 and D3DWRAPCOORD_1.
  EXPECT_EQ(Render(D3DRS_WRAP0), 3u);
  EXPECT_EQ(Render(D3DRS_WRAP1), 3u);

  SetImageSpecularStage(0, nullptr, false);
  EXPECT_EQ(Bound(0), nullptr);  // passed on as it is
  EXPECT_EQ(Sampler(0, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
  // Only the colour is multiplied by the specular part; alpha still follows the current value.
  ExpectStage(0, {{D3DTSS_COLORARG2, D3DTA_SPECULAR}, {D3DTSS_ALPHAARG2, D3DTA_CURRENT}});

  // The function writes eight of the sixteen entries, and the byte comparison below covers all of
  // them, so the rest need a defined value.
  D3DXMATRIX m = Filled(0);
  MakeLightTextureMatrix(&m, false, 0.5f);
  SetLightStage(3, light, m);
  EXPECT_EQ(Bound(3), light);
  EXPECT_EQ(Sampler(3, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
  EXPECT_EQ(Sampler(3, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));
  // The low bits carry the stage's own number beside the flag that generates coordinates from the
  // normal.
  ExpectStage(3, {{D3DTSS_TEXCOORDINDEX, 3 | D3DTSS_TCI_CAMERASPACENORMAL},
                  {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2}});
  D3DMATRIX set{};
  dev->GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + 3), &set);
  EXPECT_EQ(std::memcmp(&set, &m, sizeof set), 0);

  SetModulateStage(3);
  ExpectStage(3, {{D3DTSS_COLOROP, D3DTOP_MODULATE},
                  {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                  {D3DTSS_COLORARG2, D3DTA_CURRENT},
                  {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                  {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                  {D3DTSS_ALPHAARG2, D3DTA_CURRENT}});
  image->Release();
  light->Release();
}

TEST_F(Stages, CompanionStages) {
  if (!dev) GTEST_SKIP() << "no device";
  IDirect3DTexture9* t = Columns({0xFFFFFFFF});
  // Set beforehand so that the 0 expected below proves a write.
  dev->SetRenderState(D3DRS_WRAP2, 3);
  SetTextureStage(2, t);
  EXPECT_EQ(Bound(2), t);
  // The second argument is the diffuse colour, not the current one, so this stage ignores the
  // result of the stages before it.
  ExpectStage(2, {{D3DTSS_TEXCOORDINDEX, 0},
                  {D3DTSS_COLOROP, D3DTOP_MODULATE},
                  {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                  {D3DTSS_COLORARG2, D3DTA_DIFFUSE},
                  {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                  {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                  {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
                  {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE}});
  EXPECT_EQ(Sampler(2, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(Render(D3DRS_WRAP2), 0u);

  SetClampedStage(1, t);
  ExpectStage(1, {{D3DTSS_TEXCOORDINDEX, 2}, {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE}});
  EXPECT_EQ(Sampler(1, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_CLAMP));

  SetSpecularAddStage(1);
  // MULTIPLYADD computes argument 0 + argument 1 * argument 2, here current + texture * specular,
  // so the highlight is added to the colour so far.
  ExpectStage(1, {{D3DTSS_COLOROP, D3DTOP_MULTIPLYADD},
                  {D3DTSS_COLORARG0, D3DTA_CURRENT},
                  {D3DTSS_COLORARG1, D3DTA_TEXTURE},
                  {D3DTSS_COLORARG2, D3DTA_SPECULAR},
                  {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                  {D3DTSS_ALPHAARG2, D3DTA_CURRENT}});
  SetSpecularModulateStage(1);
  ExpectStage(1, {{D3DTSS_COLOROP, D3DTOP_MODULATE}, {D3DTSS_COLORARG2, D3DTA_SPECULAR}});

  // Both are switched on first, so that the zeros cannot be left over from earlier.
  dev->SetRenderState(D3DRS_LIGHTING, TRUE);
  dev->SetRenderState(D3DRS_SPECULARENABLE, TRUE);
  DisableLighting();
  EXPECT_EQ(Render(D3DRS_LIGHTING), 0u);
  EXPECT_EQ(Render(D3DRS_SPECULARENABLE), 0u);
  t->Release();
}

TEST_F(Stages, BumpLightStagesUseTheStageBefore) {
  if (!dev) GTEST_SKIP() << "no device";
  // The camera vectors are global state; defaults keep values set elsewhere out of this test.
  GetCameraVectors() = SCameraVectors();
  IDirect3DTexture9* light = Columns({0xFFFFFFFF});
  IDirect3DTexture9* bump = Columns({0xFF808080});
  D3DXMATRIX m = Filled(0);
  MakeLightTextureMatrix(&m, true, 0);
  dev->SetRenderState(D3DRS_WRAP1, 0);
  // The given stage takes the light texture and the one before it the bump texture, because
  // BUMPENVMAP shifts the coordinates of the stage that follows. The stage number must therefore
  // be at least 1.
  SetBumpLightStages(2, light, bump, m, true, CVec3(0, 0, 1), false, 1);
  EXPECT_EQ(Bound(1), bump);
  EXPECT_EQ(Bound(2), light);
  ExpectStage(1, {{D3DTSS_COLOROP, D3DTOP_BUMPENVMAP}, {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE}});
  EXPECT_EQ(Sampler(1, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_MIRROR));
  EXPECT_EQ(Sampler(1, D3DSAMP_ADDRESSV), DWORD(D3DTADDRESS_WRAP));
  EXPECT_EQ(Render(D3DRS_WRAP1), 3u);
  // Here the low bits are 0 and not the stage number, unlike what SetLightStage leaves.
  ExpectStage(2, {{D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL},
                  {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2}});
  EXPECT_EQ(Sampler(2, D3DSAMP_ADDRESSU), DWORD(D3DTADDRESS_CLAMP));
  D3DMATRIX set{};
  dev->GetTransform(D3DTRANSFORMSTATETYPE(D3DTS_TEXTURE0 + 2), &set);
  EXPECT_EQ(std::memcmp(&set, &m, sizeof set), 0);
  light->Release();
  bump->Release();
}

TEST_F(Stages, ResetDisablesTheStagesAndNeutralisesTheDraw) {
  if (!dev) GTEST_SKIP() << "no device";
  // Sentinels that a reset of no stages must leave.
  for (DWORD s = 0; s < 3; ++s) {
    dev->SetTextureStageState(s, D3DTSS_COLOROP, D3DTOP_ADD);
    dev->SetTextureStageState(s, D3DTSS_ALPHAOP, D3DTOP_ADD);
    dev->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, 5);
    dev->SetTextureStageState(s, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
    dev->SetRenderState(D3DRENDERSTATETYPE(D3DRS_WRAP0 + s), 3);
  }
  // Each value before differs from the one after, so every state has to be written to pass.
  const struct {
    D3DRENDERSTATETYPE state;
    DWORD before, after;
  } renders[] = {
      {D3DRS_CULLMODE, D3DCULL_CCW, D3DCULL_NONE},       {D3DRS_ZWRITEENABLE, FALSE, TRUE},
      {D3DRS_ZENABLE, FALSE, TRUE},                      {D3DRS_SRCBLEND, D3DBLEND_ONE, D3DBLEND_SRCALPHA},
      {D3DRS_DESTBLEND, D3DBLEND_ONE, D3DBLEND_INVSRCALPHA}, {D3DRS_LIGHTING, TRUE, FALSE},
      {D3DRS_SPECULARENABLE, TRUE, FALSE},
  };
  for (const auto& r : renders) dev->SetRenderState(r.state, r.before);

  // A count of 0 still resets the render states but touches no stage.
  ResetTextureStages(0);
  for (const auto& r : renders) EXPECT_EQ(Render(r.state), r.after) << r.state;
  for (DWORD s = 0; s < 3; ++s) {
    ExpectStage(s, {{D3DTSS_COLOROP, D3DTOP_ADD}, {D3DTSS_TEXCOORDINDEX, 5}});
    EXPECT_EQ(Render(D3DRENDERSTATETYPE(D3DRS_WRAP0 + s)), 3u);
  }

  // The count is exclusive: 2 resets stages 0 and 1, each going back to its own coordinate set,
  // and stage 2 keeps its sentinels.
  ResetTextureStages(2);
  for (DWORD s = 0; s < 2; ++s) {
    ExpectStage(s, {{D3DTSS_COLOROP, D3DTOP_DISABLE},
                    {D3DTSS_ALPHAOP, D3DTOP_DISABLE},
                    {D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE},
                    {D3DTSS_TEXCOORDINDEX, s}});
    EXPECT_EQ(Render(D3DRENDERSTATETYPE(D3DRS_WRAP0 + s)), 0u);
  }
  ExpectStage(2, {{D3DTSS_COLOROP, D3DTOP_ADD}, {D3DTSS_TEXCOORDINDEX, 5}});
}

TEST_F(Stages, ImageTimesLightLookedUpByTheNormal) {
  if (!dev) GTEST_SKIP() << "no device";
  // Image columns yellow and cyan, read through texture coordinates set 1;
  // light columns red and green, read by the camera-space normal's x.
  struct V {
    // Field order and size have to match the vertex format set below: position, normal, then two
    // coordinate pairs.
    float x, y, z, nx, ny, nz, u0, v0, u1, v1;
  };
  IDirect3DTexture9* image = Columns({0xFFFFFF00, 0xFF00FFFF});
  IDirect3DTexture9* light = Columns({0xFFFF0000, 0xFF00FF00});
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2);
  // Set 0 points at the cyan column, set 1 at the yellow one.
  auto quad = [](float x0, float x1, float nx) {
    std::vector<V> q;
    // Triangle strip order: top left, top right, bottom left, bottom right.
    for (auto [x, y] : {std::pair{x0, 1.f}, {x1, 1.f}, {x0, -1.f}, {x1, -1.f}})
      q.push_back({x, y, 0.5f, nx, 0, 0, 0.75f, 0.5f, 0.25f, 0.5f});
    return q;
  };
  // Normals of x = -1 and x = 1 give u = 0 and u = 1 without mirroring. Clamping keeps these on
  // the red and the green column; wrapping would bring u = 1 back to red.
  const std::vector<V> left = quad(-1, 0, -1), right = quad(0, 1, 1);
  const struct {
    bool mirrored;
    // Yellow times red is red and yellow times green is green. Reading set 0 by mistake would give
    // cyan times red, which is black, so the half lit red exposes it.
    DWORD left, right;
  } cases[] = {{false, 0xFF0000, 0x00FF00}, {true, 0x00FF00, 0xFF0000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mirrored);
    // Clearing to black keeps the colours of the previous case from passing for this one's.
    dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1, 0);
    // In stage 0 the current colour is the diffuse one, which is white when the vertices carry
    // none, so the image passes through unchanged to be multiplied by the light in stage 1.
    SetImageStage(0, image, false);
    D3DXMATRIX m = Filled(0);
    MakeLightTextureMatrix(&m, c.mirrored, 0);
    SetLightStage(1, light, m);
    SetModulateStage(1);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left.data(), sizeof(V));
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, right.data(), sizeof(V));
    const auto px = d3dtest::ReadBackBuffer();
    EXPECT_EQ(Rgb(At(px, 16, 32)), c.left);
    EXPECT_EQ(Rgb(At(px, 48, 32)), c.right);
    ResetTextureStages(2);
  }
  image->Release();
  light->Release();
}
