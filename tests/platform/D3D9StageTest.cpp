// Fixed-function texture stages: operations and arguments, the stage
// cascade, texture-coordinate generation and transforms, the bump-environment
// stage and sampler addressing, read back from the device.
#include <cstring>

#include "D3DTestUtil.h"

using namespace d3dtest;

namespace {

// Stage states take a DWORD, so a float setting has to be passed as its bit pattern. A cast such
// as (DWORD)0.5f would convert the value to 0, while the copy keeps the bits, giving 0x3F000000
// for 0.5f.
DWORD F(float f) {
  DWORD d;
  memcpy(&d, &f, 4);
  return d;
}

// A texture whose every texel is `c`, or whose columns are the given colours.
IDirect3DTexture9* Solid(IDirect3DDevice9* dev, DWORD c, UINT w = 1) {
  // The caller owns the returned reference and must release it. The texture has one level and is
  // in the managed pool, so it can be locked and written directly.
  IDirect3DTexture9* t = nullptr;
  dev->CreateTexture(w, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  // The height is 1, so the whole image is one row and the row pitch in lr never comes into it. A
  // taller texture would have to step by lr.Pitch.
  for (UINT x = 0; x < w; ++x) static_cast<DWORD*>(lr.pBits)[x] = c;
  t->UnlockRect(0);
  return t;
}

// Makes one texel per listed colour, in a single row, so the list length sets the width. With two
// colours, u below 0.5 falls in the first column and u from 0.5 up to 1 in the second. As with
// Solid, the caller releases the result.
IDirect3DTexture9* Columns(IDirect3DDevice9* dev, std::initializer_list<DWORD> cols) {
  IDirect3DTexture9* t = nullptr;
  dev->CreateTexture((UINT)cols.size(), 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr);
  D3DLOCKED_RECT lr;
  t->LockRect(0, &lr, nullptr, 0);
  memcpy(lr.pBits, cols.begin(), cols.size() * 4);
  t->UnlockRect(0);
  return t;
}

// One row of the operation table. arg0 matters to the three-argument operations, multiply-add and
// lerp; the other rows leave it 0. The alpha of the drawn pixel is not part of expected, but the
// alpha of texel can matter as an input.
struct OpCase {
  const char* name;
  DWORD op, arg1, arg2, arg0;
  DWORD texel, diffuse, tfactor;
  DWORD expected;  // RGB
};

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the same
// namespace as OpCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const OpCase& c, std::ostream* os) { *os << c.name; }

class StageOpTest : public DeviceTest, public ::testing::WithParamInterface<OpCase> {};

// Sets stage 0 from the table row, draws one textured square and compares its middle pixel. The
// tolerance of 2 allows for rounding, since products such as 0x80 * 0x80 / 255 = 64.25 have no
// exact byte value.
TEST_P(StageOpTest, ColourOperation) {
  const OpCase& c = GetParam();
  IDirect3DTexture9* tex = Solid(dev, c.texel);
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, c.op);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
  dev->SetTextureStageState(0, D3DTSS_COLORARG0, c.arg0);
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, c.tfactor);
  DrawTexRect(0, 0, 8, 8, c.diffuse);
  auto px = ReadBackBuffer();
  EXPECT_TRUE(Near(Rgb(At(px, 4, 4)), c.expected, 2)) << c.name << std::hex << " got " << At(px, 4, 4);
  // The device holds its own reference to a bound texture, so it is unbound before the test gives
  // up its reference.
  dev->SetTexture(0, nullptr);
  tex->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Ops, StageOpTest,
    ::testing::Values(
        OpCase{"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, 0xFF808080, 0xFFFF8000, 0, 0x804000},
        OpCase{"modulate2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, 0xFF404040, 0xFFFF8000, 0, 0x804000},
        OpCase{"add saturates", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, 0xFF808080, 0xFFC00000, 0, 0xFF8080},
        OpCase{"subtract", D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, 0xFF808080, 0xFF400000, 0, 0x408080},
        OpCase{"selectarg2 diffuse", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, 0xFF808080, 0xFF00FF00, 0,
               0x00FF00},
        OpCase{"complement", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT, D3DTA_DIFFUSE, 0, 0xFF204060,
               0xFF000000, 0, 0xDFBF9F},
        OpCase{"alpha replicate", D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, 0,
               0x40FF0000, 0, 0, 0x404040},
        OpCase{"texture factor", D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_DIFFUSE, 0, 0, 0xFFFFFFFF, 0xFF00FF80,
               0x00FF80},
        OpCase{"blend texture alpha", D3DTOP_BLENDTEXTUREALPHA, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, 0x40FF0000,
               0xFF0000FF, 0, 0x4000BF},
        OpCase{"multiply add", D3DTOP_MULTIPLYADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0xFF808080,
               0xFF808080, 0xFF000040, 0x404080},
        OpCase{"lerp", D3DTOP_LERP, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTA_TFACTOR, 0xFFFF0000, 0xFF0000FF, 0xFF404040,
               0x4000BF},
        OpCase{"dot product", D3DTOP_DOTPRODUCT3, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, 0xFFFF8080, 0xFFFF8080, 0,
               0xFFFFFF}));

TEST_F(DeviceTest, SecondStageWorksOnTheFirstStagesResult) {
  IDirect3DTexture9* t0 = Solid(dev, 0xFF800000);
  IDirect3DTexture9* t1 = Solid(dev, 0xFF0000FF);
  dev->SetTexture(0, t0);
  dev->SetTexture(1, t1);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // Stage 1 reads coordinate set 1 by default; this makes both stages share set 0.
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  DrawTexRect(0, 0, 8, 8, 0xFFFFFFFF);
  // A disabled colour operation ends the cascade: stage 2 must not count.
  dev->SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_DISABLE);
  // If the cascade went on past the disabled stage, this one would replace the sum with the
  // texture factor. The second square must therefore match the first: 0x800000 + 0x0000FF =
  // 0x8000FF.
  dev->SetTextureStageState(3, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(3, D3DTSS_COLORARG1, D3DTA_TFACTOR);
  DrawTexRect(8, 0, 16, 8, 0xFFFFFFFF);
  auto px = ReadBackBuffer();
  EXPECT_TRUE(Near(Rgb(At(px, 4, 4)), 0x8000FF, 2)) << std::hex << At(px, 4, 4);
  EXPECT_TRUE(Near(Rgb(At(px, 12, 4)), 0x8000FF, 2)) << std::hex << At(px, 12, 4);
  dev->SetTexture(0, nullptr);
  dev->SetTexture(1, nullptr);
  t0->Release();
  t1->Release();
}

// Stage 0 puts the green texel in the temporary register, so the current value that reaches stage
// 1 is still the red diffuse colour. Green plus red gives yellow, 0xFFFF00; had stage 0 written to
// current, the red would be lost.
TEST_F(DeviceTest, TempRegisterHoldsAStageResult) {
  IDirect3DTexture9* t0 = Solid(dev, 0xFF00FF00);
  dev->SetTexture(0, t0);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP);  // current stays the diffuse colour
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEMP);
  dev->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // Stages after the first have their alpha operation disabled by default, so stage 1 is given one
  // that passes the current alpha on.
  dev->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
  DrawTexRect(0, 0, 8, 8, 0xFFFF0000);
  auto px = ReadBackBuffer();
  EXPECT_EQ(0xFFFF00u, Rgb(At(px, 4, 4)));
  dev->SetTexture(0, nullptr);
  t0->Release();
}

TEST_F(DeviceTest, TextureCoordinateIndexAndAddressing) {
  // Two coordinate sets; the stage reads the second, whose u runs 0 .. 2 with mirroring.
  struct V {
    // The field order is the layout the vertex format below implies: position with rhw, diffuse,
    // then two coordinate pairs. Changing one means changing the other.
    float x, y, z, rhw;
    DWORD c;
    float u0, v0, u1, v1;
  };
  IDirect3DTexture9* tex = Columns(dev, {0xFFFF0000, 0xFF00FF00});
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 1);
  dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  // The first coordinate set is all zero, so a stage that read it by mistake would show red across
  // the whole quad. The second covers u = 0..2 over 32 pixels, which makes each texel 8 pixels
  // wide.
  V q[4] = {{0, 0, 0.5f, 1, 0, 0, 0, 0, 0}, {32, 0, 0.5f, 1, 0, 0, 0, 2, 0},
            {0, 8, 0.5f, 1, 0, 0, 0, 0, 1}, {32, 8, 0.5f, 1, 0, 0, 0, 2, 1}};
  dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
  auto px = ReadBackBuffer();
  // u = 0..1: red, green; u = 1..2 mirrored: green, red.
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 2, 4)));
  // The sampled pixels keep clear of the column edges at 8, 16 and 24. Pixel 18 has u of about
  // 1.1, which mirrors to about 0.9 and reads green; plain wrapping would give about 0.1 and red.
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 10, 4)));
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 18, 4)));
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 29, 4)));
  dev->SetTexture(0, nullptr);
  tex->Release();
}

// A two-component coordinate enters the matrix with 1 in third place, so the offset belongs in _31
// and not in _41. Here u = 0 becomes 0.5, which is where the second, green column starts.
TEST_F(DeviceTest, TextureTransformUsesThirdRowAsTranslationForTwoCoordinates) {
  IDirect3DTexture9* tex = Columns(dev, {0xFFFF0000, 0xFF00FF00});
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  m._31 = 0.5f;  // (u, v, 1, 0) * M: u moves by half the texture
  dev->SetTransform(D3DTS_TEXTURE0, &m);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  DrawTexRect(0, 0, 8, 8, 0xFFFFFFFF, 0, 0, 0, 1);  // u = 0 everywhere: the red column unless moved
  auto px = ReadBackBuffer();
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 4, 4)));
  dev->SetTexture(0, nullptr);
  tex->Release();
}

TEST_F(DeviceTest, CameraSpaceNormalLooksUpALightTexture) {
  // The sphere-map lighting of the backup renderer: camera-space normals
  // scaled by 0.5 and moved by 0.5 pick a texel of the light texture.
  struct V {
    // The vertices carry no texture coordinates, since the stage generates them from the normal.
    // With identity transforms the positions are already clip-space, so each quad fills one half
    // of the target.
    float x, y, z, nx, ny, nz;
  };
  IDirect3DTexture9* light = Columns(dev, {0xFF0000FF, 0xFFFFFF00});
  dev->SetTexture(0, light);
  // Lighting is on by default for untransformed vertices and is not wanted here.
  dev->SetRenderState(D3DRS_LIGHTING, FALSE);
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL);
  dev->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2);
  // The +x normal gives u = 1 exactly. Under the default wrapping that would come round to the
  // first column and read blue; clamping holds it on the last.
  dev->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  D3DMATRIX m{};
  m._11 = 0.5f;
  m._22 = 0.5f;
  m._33 = 1;
  m._44 = 1;
  // A generated normal enters as (nx, ny, nz, 1), so the offset sits in the fourth row, unlike the
  // two-coordinate case above. u = nx * 0.5 + 0.5 maps -1 to 0 and +1 to 1.
  m._41 = 0.5f;
  m._42 = 0.5f;
  dev->SetTransform(D3DTS_TEXTURE0, &m);
  V left[4] = {{-1, 1, 0.5f, -1, 0, 0}, {0, 1, 0.5f, -1, 0, 0}, {-1, -1, 0.5f, -1, 0, 0}, {0, -1, 0.5f, -1, 0, 0}};
  V right[4] = {{0, 1, 0.5f, 1, 0, 0}, {1, 1, 0.5f, 1, 0, 0}, {0, -1, 0.5f, 1, 0, 0}, {1, -1, 0.5f, 1, 0, 0}};
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_NORMAL);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, left, sizeof(V));
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, right, sizeof(V));
  auto px = ReadBackBuffer();
  EXPECT_EQ(0x0000FFu, Rgb(At(px, 16, 32)));  // normal -x: u = 0
  EXPECT_EQ(0xFFFF00u, Rgb(At(px, 48, 32)));  // normal +x: u = 1
  dev->SetTexture(0, nullptr);
  light->Release();
}

TEST_F(DeviceTest, BumpEnvironmentStageOffsetsTheNextStage) {
  // Stage 0: a bump map whose red byte 255 means du = +1 (unsigned maps
  // hold offsets around the middle); its matrix turns du into half a texture.
  IDirect3DTexture9* bump = Solid(dev, 0xFFFF8080);
  IDirect3DTexture9* env = Columns(dev, {0xFFFF0000, 0xFF00FF00});
  dev->SetTexture(0, bump);
  dev->SetTexture(1, env);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // The matrix entries are floats passed as bits. With du = 1, u moves from 0.25 to 0.25 + 1 * 0.5
  // = 0.75, from the red column into the green. The other three entries are zero, so dv has no
  // effect and v stays put.
  dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, F(0.5f));
  dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT01, F(0.0f));
  dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT10, F(0.0f));
  dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT11, F(0.0f));
  dev->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  dev->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0);
  dev->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  DrawTexRect(0, 0, 8, 8, 0xFFFFFFFF, 0.25f, 0, 0.25f, 1);  // red without the offset
  auto px = ReadBackBuffer();
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 4, 4)));
  // Without the bump stage the same coordinates read red.
  dev->SetTextureStageState(0, D3DTSS_BUMPENVMAT00, F(0.0f));
  // With the matrix all zero, u stays at 0.25. The square is drawn beside the first one, with the
  // bump operation still enabled, so the matrix entry is the one thing that differs.
  DrawTexRect(8, 0, 16, 8, 0xFFFFFFFF, 0.25f, 0, 0.25f, 1);
  px = ReadBackBuffer();
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 12, 4)));
  dev->SetTexture(0, nullptr);
  dev->SetTexture(1, nullptr);
  bump->Release();
  env->Release();
}

TEST_F(DeviceTest, AdditiveHighlightPassOverModulatedImage) {
  // The backup renderer's two passes: image x light, then + highlight with
  // source alpha and one.
  IDirect3DTexture9* image = Solid(dev, 0xFF808080);
  dev->SetTexture(0, image);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  DrawTexRect(0, 0, 8, 8, 0xFF00FF00);
  // Blending is switched on after the first pass, which must overwrite the background with
  // 0x808080 * 0x00FF00 = 0x008000. The second pass then adds 0x800000 to it, giving 0x808000.
  // Were the diffuse alpha 0x80 used as the source factor, the red would come out near 0x40.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  DrawTexRect(0, 0, 8, 8, 0x80FF0000);  // alpha comes from the texture: stage 0 selects it by default
  auto px = ReadBackBuffer();
  EXPECT_TRUE(Near(Rgb(At(px, 4, 4)), 0x808000, 2)) << std::hex << At(px, 4, 4);
  dev->SetTexture(0, nullptr);
  image->Release();
}

TEST_F(DeviceTest, ProgramsAreCachedPerStateCombination) {
  // Drawing the same state twice must not change the picture, and a state
  // change between draws must take effect (a stale cached program would not).
  IDirect3DTexture9* tex = Solid(dev, 0xFF0000FF);
  dev->SetTexture(0, tex);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawTexRect(0, 0, 4, 4, 0xFFFF0000);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  DrawTexRect(4, 0, 8, 4, 0xFFFF0000);
  // Going back to the first state after a different one checks that an earlier combination is
  // picked up again correctly. The squares lie side by side, so one read-back shows blue, red,
  // blue; the red is the diffuse colour, which argument 2 of stage 0 yields by default.
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  DrawTexRect(8, 0, 12, 4, 0xFFFF0000);
  auto px = ReadBackBuffer();
  EXPECT_EQ(0x0000FFu, Rgb(At(px, 1, 1)));
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 5, 1)));
  EXPECT_EQ(0x0000FFu, Rgb(At(px, 9, 1)));
  dev->SetTexture(0, nullptr);
  tex->Release();
}

}  // namespace
