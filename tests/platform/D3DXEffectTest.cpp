// The text effect: techniques, passes and their render states, parameters by
// name and by handle, textures, and the messages of broken effects.
#include <cstring>
#include <string>

#include "D3DTestUtil.h"
#include "platform/d3dx9/d3dx9.h"

using namespace d3dtest;

namespace {

// The order of the techniques matters to the tests: TechColour has index 0, TechTex 1 and TechTwo
// 2, and one test looks up TechTex by its index. PSColour reads just the third element of gList,
// so the other two can hold marker values. gMode and gFlip steer PSTex, which makes an int and a
// bool visible in the output colour.
const char kEffect[] = R"(// a small effect
common <<<
uniform mat4 g_mWVP;
uniform vec4 gCol0;
uniform float gScale;
uniform int gMode;
uniform bool gFlip;
uniform vec4 gList[3];
uniform sampler2D txImage0;
>>>
vertexshader VS <<<
out vec2 vUV;
void main() {
  gl_Position = vec4(inPosition.xyz, 1.0) * g_mWVP;
  vUV = inTexCoord0.xy;
}
>>>
pixelshader PSColour <<<
void main() { oColor = gCol0 * gScale + gList[2]; }
>>>
pixelshader PSTex <<<
in vec2 vUV;
void main() {
  vec4 t = texture(txImage0, vUV);
  oColor = gMode == 2 ? t : vec4(0.0, 0.0, 0.0, 1.0);
  if (gFlip) oColor.rgb = oColor.bgr;
}
>>>
sampler txImage0 { MinFilter = POINT; MagFilter = D3DTEXF_POINT; AddressU = CLAMP; AddressV = CLAMP; }
technique TechColour {
  pass P0 { VertexShader = VS; PixelShader = PSColour; CullMode = NONE; ZEnable = FALSE; }
}
technique TechTex {
  pass { VertexShader = VS; PixelShader = PSTex; CullMode = NONE; }
}
technique TechTwo {
  pass A { VertexShader = VS; PixelShader = PSColour; CullMode = NONE; AlphaBlendEnable = TRUE;
           SrcBlend = ONE; DestBlend = ONE; }
  pass B { VertexShader = VS; PixelShader = PSColour; CullMode = NONE; AlphaBlendEnable = TRUE;
           SrcBlend = ONE; DestBlend = ONE; }
}
)";

// The member order has to match D3DFVF_XYZ | D3DFVF_TEX1: three position floats, then two texture
// coordinates. sizeof(V) is passed as the stride, so an extra member would also need a matching
// FVF flag.
struct V {
  float x, y, z, u, v;
};

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

class EffectTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    // With no device there is nothing to create the effect on, so fx stays null and TearDown skips
    // its release.
    if (!dev) return;
    ID3DXBuffer* errors = nullptr;
    // sizeof counts the closing zero of the literal, so this call also covers text that ends in a
    // zero byte. Other tests pass a length without it, and both forms must parse.
    HRESULT hr = D3DXCreateEffect(dev, kEffect, sizeof kEffect, nullptr, nullptr, D3DXFX_NOT_CLONEABLE, nullptr, &fx,
                                  &errors);
    // The message is copied and the buffer released before the assertion, because ASSERT_EQ
    // returns from SetUp on failure and would leave the buffer unreleased.
    std::string text = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
    if (errors) errors->Release();
    ASSERT_EQ(D3D_OK, hr) << text;
  }
  void TearDown() override {
    // gtest runs TearDown even after a fatal failure in SetUp, so fx can still be null here.
    if (fx) fx->Release();
  }
  // A quad over the left half of the target, in clip space before g_mWVP.
  void DrawQuad() {
    // Four strip vertices make two triangles. x runs from -1 to 0 while u runs from 0 to 1, so the
    // whole texture spans the left half. Column 16 is the tests' probe for this half, and column
    // 48 the probe for the half reached by adding 1 to x.
    V q[4] = {{-1, 1, 0.5f, 0, 0}, {0, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {0, -1, 0.5f, 1, 1}};
    dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
    dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
  }
  // Runs the complete sequence of SetTechnique, Begin, BeginPass, draw, EndPass and End.
  // Parameters must be set before the call, since nothing is committed inside a pass. A failed
  // ASSERT here returns from this helper and not from the test that called it.
  void RunTechnique(const char* name) {
    ASSERT_EQ(D3D_OK, fx->SetTechnique(name));
    UINT passes = 0;
    // Flags of 0 ask for the device state to be saved here and put back by End.
    ASSERT_EQ(D3D_OK, fx->Begin(&passes, 0));
    for (UINT p = 0; p < passes; ++p) {
      ASSERT_EQ(D3D_OK, fx->BeginPass(p));
      DrawQuad();
      fx->EndPass();
    }
    fx->End();
  }
  // The fixture holds this reference from SetUp until TearDown, so tests must not release it.
  ID3DXEffect* fx = nullptr;
};

TEST_F(EffectTest, ParametersSetByNameReachTheShaders) {
  D3DXMATRIX wvp = Identity();
  wvp._41 = 1.0f;  // row-vector translation: moves the quad to the right half
  ASSERT_EQ(D3D_OK, fx->SetMatrix("g_mWVP", &wvp));
  D3DXVECTOR4 col(0.5f, 0.25f, 0.0f, 1.0f);
  ASSERT_EQ(D3D_OK, fx->SetVector("gCol0", &col));
  ASSERT_EQ(D3D_OK, fx->SetFloat("gScale", 2.0f));
  // The first two elements are all ones, so reading the wrong element would turn the result white.
  // The third adds 0.5 to blue alone.
  D3DXVECTOR4 list[3] = {D3DXVECTOR4(1, 1, 1, 1), D3DXVECTOR4(1, 1, 1, 1), D3DXVECTOR4(0, 0, 0.5f, 0)};
  ASSERT_EQ(D3D_OK, fx->SetVectorArray("gList", list, 3));
  RunTechnique("TechColour");
  auto px = ReadBackBuffer();
  // An untranslated quad would cover this column, so black here shows that the matrix arrived.
  EXPECT_EQ(0u, Rgb(At(px, 16, 32)));
  // Red is 0.5 * 2 = 1, green 0.25 * 2 = 0.5 and blue 0 * 2 + 0.5 = 0.5. Half of 255 is 127.5,
  // which may round to 7F or 80, hence the tolerance.
  EXPECT_TRUE(Near(Rgb(At(px, 48, 32)), 0xFF7F7F, 2)) << std::hex << At(px, 48, 32);
}

TEST_F(EffectTest, HandlesAndNamesAreInterchangeable) {
  // A null parent searches the top-level parameters.
  D3DXHANDLE h = fx->GetParameterByName(nullptr, "gScale");
  ASSERT_NE(nullptr, h);
  std::string copy = "gScale";  // a different pointer with the same name
  // Equal handles show that the lookup compares the characters of the name and not the address of
  // the string.
  EXPECT_EQ(h, fx->GetParameterByName(nullptr, copy.c_str()));
  EXPECT_EQ(D3D_OK, fx->SetFloat(h, 3.0f));
  float f = 0;
  // The value was written through the handle and is read through the name, so both must reach the
  // same storage.
  EXPECT_EQ(D3D_OK, fx->GetFloat(copy.c_str(), &f));
  EXPECT_EQ(3.0f, f);
  EXPECT_EQ(nullptr, fx->GetParameterByName(nullptr, "gMissing"));
  EXPECT_EQ(D3DERR_INVALIDCALL, fx->SetFloat("gMissing", 1.0f));
  D3DXHANDLE t = fx->GetTechniqueByName("TechTex");
  ASSERT_NE(nullptr, t);
  // The index counts from zero in the order of the effect text, so 1 is the second technique.
  EXPECT_EQ(t, fx->GetTechnique(1));
  EXPECT_EQ(D3D_OK, fx->SetTechnique(t));
  EXPECT_EQ(t, fx->GetCurrentTechnique());
  EXPECT_EQ(D3DERR_INVALIDCALL, fx->SetTechnique("NoSuchTechnique"));
  EXPECT_EQ(D3D_OK, fx->ValidateTechnique("TechTwo"));
  EXPECT_TRUE(FAILED(fx->ValidateTechnique("NoSuchTechnique")));
  // Kinds are checked: a matrix cannot go into a vector.
  D3DXMATRIX m = Identity();
  EXPECT_EQ(D3DERR_INVALIDCALL, fx->SetMatrix("gCol0", &m));
  // Null is an accepted value for a sampler parameter, as other tests rely on, so the failure here
  // comes from the kind of gCol0.
  EXPECT_EQ(D3DERR_INVALIDCALL, fx->SetTexture("gCol0", nullptr));
}

TEST_F(EffectTest, TextureIntAndBoolParameters) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateTexture(2, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
  D3DLOCKED_RECT lr;
  tex->LockRect(0, &lr, nullptr, 0);
  DWORD texels[2] = {0xFFFF0000, 0xFF00FF00};
  // Two texels of four bytes fill the single row, so the row pitch plays no part in this copy.
  memcpy(lr.pBits, texels, 8);
  tex->UnlockRect(0);
  D3DXMATRIX id = Identity();
  fx->SetMatrix("g_mWVP", &id);
  ASSERT_EQ(D3D_OK, fx->SetTexture("txImage0", tex));
  // PSTex outputs black unless gMode is 2, so seeing the texture at all shows that the int
  // arrived.
  ASSERT_EQ(D3D_OK, fx->SetInt("gMode", 2));
  RunTechnique("TechTex");
  auto px = ReadBackBuffer();
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 4, 10)));   // left texel, point filtered
  EXPECT_EQ(0x00FF00u, Rgb(At(px, 28, 10)));  // right texel
  // Swapping red and blue turns the left texel from FF0000 into 0000FF. The green texel would look
  // the same either way, so the right side is not probed again.
  ASSERT_EQ(D3D_OK, fx->SetBool("gFlip", TRUE));
  RunTechnique("TechTex");
  px = ReadBackBuffer();
  EXPECT_EQ(0x0000FFu, Rgb(At(px, 4, 10)));
  fx->SetTexture("txImage0", nullptr);
  tex->Release();
}

// An effect may declare more samplers than a shader can read at once (16):
// each pass binds only what its program reads, from stage 0 up, so the
// twentieth declared sampler still reaches the pass that uses it.
TEST_F(DeviceTest, EachPassBindsTheSamplersItReads) {
  // The text is built at run time to declare tx0 to tx19. PSLate reads tx19 and tx17, both beyond
  // the first sixteen declarations, so binding by declaration index would not fit.
  std::string text = "common <<<\nuniform mat4 g_mWVP;\n";
  for (int i = 0; i < 20; ++i) text += "uniform sampler2D tx" + std::to_string(i) + ";\n";
  text += ">>>\nvertexshader VS <<<\nout vec2 vUV;\nvoid main() {\n"
          "  gl_Position = vec4(inPosition.xyz, 1.0) * g_mWVP;\n  vUV = inTexCoord0.xy;\n}\n>>>\n"
          "pixelshader PSLate <<<\nin vec2 vUV;\n"
          "void main() { oColor = texture(tx19, vUV) + texture(tx17, vUV); }\n>>>\n"
          "technique Late { pass { VertexShader = VS; PixelShader = PSLate; CullMode = NONE; ZEnable = FALSE; } }\n";
  ID3DXEffect* fx = nullptr;
  ID3DXBuffer* errors = nullptr;
  const HRESULT hr = D3DXCreateEffect(dev, text.data(), static_cast<UINT>(text.size()), nullptr, nullptr,
                                      D3DXFX_NOT_CLONEABLE, nullptr, &fx, &errors);
  const std::string said = errors ? static_cast<const char*>(errors->GetBufferPointer()) : "";
  if (errors) errors->Release();
  ASSERT_EQ(D3D_OK, hr) << said;
  // Makes a 1x1 texture of one colour and hands its reference to the caller, who must release it.
  // EXPECT is used because ASSERT needs a function that returns void, and this one returns a
  // pointer.
  auto solid = [this](DWORD argb) {
    IDirect3DTexture9* t = nullptr;
    EXPECT_EQ(D3D_OK, dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &t, nullptr));
    D3DLOCKED_RECT lr;
    t->LockRect(0, &lr, nullptr, 0);
    *static_cast<DWORD*>(lr.pBits) = argb;
    t->UnlockRect(0);
    return t;
  };
  // The two colours occupy different channels, so the sum 800080 loses its red or its blue if
  // either texture fails to reach the shader.
  IDirect3DTexture9* red = solid(0xFF800000);
  IDirect3DTexture9* blue = solid(0xFF000080);
  D3DXMATRIX id = Identity();
  fx->SetMatrix("g_mWVP", &id);
  ASSERT_EQ(D3D_OK, fx->SetTexture("tx19", red));
  ASSERT_EQ(D3D_OK, fx->SetTexture("tx17", blue));
  ASSERT_EQ(D3D_OK, fx->SetTechnique("Late"));
  UINT passes = 0;
  ASSERT_EQ(D3D_OK, fx->Begin(&passes, 0));
  // The technique has one pass, so pass 0 is begun directly instead of looping over the count.
  ASSERT_EQ(D3D_OK, fx->BeginPass(0));
  // This quad spans x from -1 to 1, unlike DrawQuad, so the centre pixel lies inside it.
  V q[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, q, sizeof(V));
  fx->EndPass();
  fx->End();
  EXPECT_TRUE(Near(Rgb(At(ReadBackBuffer(), 32, 32)), 0x800080, 2)) << std::hex << At(ReadBackBuffer(), 32, 32);
  fx->Release();
  red->Release();
  blue->Release();
}

TEST_F(EffectTest, CommitChangesUpdatesAPassInProgress) {
  D3DXMATRIX id = Identity();
  fx->SetMatrix("g_mWVP", &id);
  // gList is not set in this test, so the exact colours expected below also depend on its third
  // element starting at zero.
  fx->SetFloat("gScale", 1.0f);
  D3DXVECTOR4 red(1, 0, 0, 1), blue(0, 0, 1, 1);
  fx->SetVector("gCol0", &red);
  fx->SetTechnique("TechColour");
  UINT passes = 0;
  fx->Begin(&passes, 0);
  fx->BeginPass(0);
  DrawQuad();
  D3DXMATRIX right = Identity();
  right._41 = 1.0f;
  fx->SetMatrix("g_mWVP", &right);
  fx->SetVector("gCol0", &blue);
  // Values set after BeginPass have to be committed before the next draw. Without this call the
  // second quad could be drawn with the old matrix and colour.
  EXPECT_EQ(D3D_OK, fx->CommitChanges());
  DrawQuad();
  fx->EndPass();
  fx->End();
  auto px = ReadBackBuffer();
  // The first quad keeps the red it was drawn with, so the commit affects later draws alone.
  EXPECT_EQ(0xFF0000u, Rgb(At(px, 16, 32)));
  EXPECT_EQ(0x0000FFu, Rgb(At(px, 48, 32)));
}

TEST_F(EffectTest, PassStatesApplyAndEndRestoresThem) {
  D3DXMATRIX id = Identity();
  fx->SetMatrix("g_mWVP", &id);
  fx->SetFloat("gScale", 1.0f);
  D3DXVECTOR4 grey(0.25f, 0.25f, 0.25f, 1);
  fx->SetVector("gCol0", &grey);
  fx->SetTechnique("TechTwo");
  UINT passes = 0;
  ASSERT_EQ(D3D_OK, fx->Begin(&passes, 0));
  EXPECT_EQ(2u, passes);
  for (UINT p = 0; p < passes; ++p) {
    fx->BeginPass(p);
    // The state is read from the device inside the pass, since End will have restored it by the
    // time the loop is over.
    DWORD v = 0;
    dev->GetRenderState(D3DRS_CULLMODE, &v);
    EXPECT_EQ((DWORD)D3DCULL_NONE, v);
    DrawQuad();
    fx->EndPass();
  }
  fx->End();
  // The starting values are ones the checks below would reject, so a query that wrote nothing
  // could not pass.
  DWORD cull = 0, blend = 1;
  dev->GetRenderState(D3DRS_CULLMODE, &cull);
  dev->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  EXPECT_EQ((DWORD)D3DCULL_CCW, cull);
  EXPECT_EQ(0u, blend);
  auto px = ReadBackBuffer();
  // Each pass adds 0.25 with ONE and ONE blending, so two passes give about 0.5, or 7F within the
  // tolerance. Both quads lie at the same depth, so the second must not be rejected by the depth
  // test.
  EXPECT_TRUE(Near(Rgb(At(px, 16, 32)), 0x7F7F7F, 2)) << std::hex << At(px, 16, 32);  // two additive passes
}

// End puts back only what the technique changed: states the caller sets
// between Begin and End stay.
TEST_F(EffectTest, EndKeepsStatesTheEffectDoesNotTouch) {
  IDirect3DTexture9* tex = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr));
  // CW differs from the NONE that the pass sets and from the device default CCW. Restoring the
  // default instead of the saved value would therefore fail.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  fx->SetTechnique("TechColour");
  // Begin accepts a null pass count.
  ASSERT_EQ(D3D_OK, fx->Begin(nullptr, 0));
  fx->BeginPass(0);
  // The texture factor, stage 5 and the world transform are not named by TechColour. They are
  // changed while a pass is open, so an End that restored the whole device state would undo them.
  dev->SetRenderState(D3DRS_TEXTUREFACTOR, 0x12345678);
  dev->SetTexture(5, tex);
  D3DXMATRIX world = Identity();
  world._41 = 3.0f;
  dev->SetTransform(D3DTS_WORLD, &world);
  fx->EndPass();
  fx->End();
  DWORD v = 0;
  dev->GetRenderState(D3DRS_CULLMODE, &v);
  EXPECT_EQ((DWORD)D3DCULL_CW, v);  // set by the pass, restored
  dev->GetRenderState(D3DRS_TEXTUREFACTOR, &v);
  EXPECT_EQ(0x12345678u, v);
  IDirect3DBaseTexture9* bound = nullptr;
  dev->GetTexture(5, &bound);
  EXPECT_EQ(tex, bound);
  // GetTexture adds a reference to what it returns, so it must be given back.
  if (bound) bound->Release();
  D3DMATRIX got{};
  dev->GetTransform(D3DTS_WORLD, &got);
  EXPECT_EQ(3.0f, got._41);
  // Clearing the stage makes the device drop its reference before the test drops its own.
  dev->SetTexture(5, nullptr);
  tex->Release();
}

TEST_F(EffectTest, DeviceAlphaTestAppliesToEffectOutput) {
  D3DXMATRIX id = Identity();
  fx->SetMatrix("g_mWVP", &id);
  fx->SetFloat("gScale", 1.0f);
  // Alpha comes out as 0.25, about 64 of 255, which is not greater than the reference of 128. The
  // quad would be white if the alpha test were not applied to the shader's output.
  D3DXVECTOR4 c(1, 1, 1, 0.25f);
  fx->SetVector("gCol0", &c);
  dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
  dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
  dev->SetRenderState(D3DRS_ALPHAREF, 128);
  RunTechnique("TechColour");
  auto px = ReadBackBuffer();
  EXPECT_EQ(0u, Rgb(At(px, 16, 32)));
}

TEST_F(EffectTest, LostAndResetDeviceKeepTheEffect) {
  // The device itself is not reset here. This checks that the pair of notifications alone leaves
  // the techniques usable.
  EXPECT_EQ(D3D_OK, fx->OnLostDevice());
  EXPECT_EQ(D3D_OK, fx->OnResetDevice());
  EXPECT_EQ(D3D_OK, fx->ValidateTechnique("TechColour"));
}

// ---- Broken effects ----

struct BrokenCase {
  const char* name;
  const char* text;
  const char* message;  // part of the error text
};

// gtest finds this overload through the namespace of BrokenCase, so it has to stay beside the
// struct. It makes a failing case show its name instead of raw bytes.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenEffectTest : public DeviceTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenEffectTest, CreationFailsWithTheMessage) {
  const BrokenCase& c = GetParam();
  // The pointer starts as a non-null dummy, so the null check below proves that a failed creation
  // clears the output.
  ID3DXEffect* fx = reinterpret_cast<ID3DXEffect*>(1);
  ID3DXBuffer* errors = nullptr;
  // strlen leaves out the closing zero, so the parser has to stop at the given length.
  HRESULT hr = D3DXCreateEffect(dev, c.text, (UINT)strlen(c.text), nullptr, nullptr, 0, nullptr, &fx, &errors);
  EXPECT_TRUE(FAILED(hr)) << c.name;
  EXPECT_EQ(nullptr, fx);
  // This must be an ASSERT, because the next step reads through errors.
  ASSERT_NE(nullptr, errors) << c.name;
  std::string text(static_cast<const char*>(errors->GetBufferPointer()));
  EXPECT_NE(std::string::npos, text.find(c.message)) << c.name << ": " << text;
  errors->Release();
}

#define SHADERS                                          \
  "vertexshader V <<< void main() { gl_Position = inPosition; } >>>\n" \
  "pixelshader P <<< void main() { oColor = vec4(1.0); } >>>\n"
// Messages are matched as substrings. The glsl case looks for just the undeclared identifier,
// because the wording around it comes from the shader compiler and can differ between drivers.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenEffectTest,
    ::testing::Values(
        BrokenCase{"missing brace", SHADERS "technique T {\n pass { VertexShader = V; PixelShader = P; }\n",
                   "Shaders(5): error: '}' expected at end of file"},
        BrokenCase{"unknown state", SHADERS "technique T { pass {\n VertexShader = V; PixelShader = P;\n Bogus = 1; } }",
                   "unknown state 'Bogus'"},
        BrokenCase{"bad value", SHADERS "technique T { pass { VertexShader = V; PixelShader = P; CullMode = SIDEWAYS; } }",
                   "bad value 'SIDEWAYS'"},
        BrokenCase{"missing shader", SHADERS "technique T { pass { VertexShader = V; PixelShader = Q; } }",
                   "missing shader"},
        BrokenCase{"unterminated source", "vertexshader V <<< void main() {}\n", "'>>>'"},
        BrokenCase{"no technique", SHADERS, "no technique"},
        BrokenCase{"glsl error",
                   "vertexshader V <<< void main() { gl_Position = inPosition; } >>>\n"
                   "pixelshader P <<<\nvoid main() {\n oColor = undefinedThing;\n} >>>\n"
                   "technique T { pass { VertexShader = V; PixelShader = P; } }",
                   "undefinedThing"}));

TEST_F(DeviceTest, MacrosBecomeDefinitions) {
  const char text[] = "pixelshader P <<< void main() { oColor = vec4(LEVEL); } >>>\n"
                      "vertexshader V <<< void main() { gl_Position = inPosition; } >>>\n"
                      "technique T { pass { VertexShader = V; PixelShader = P; } }";
  // The pair of null pointers ends the macro list, which carries no count.
  D3DXMACRO defs[] = {{"LEVEL", "0.5"}, {nullptr, nullptr}};
  ID3DXEffect* fx = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateEffect(dev, text, sizeof text, defs, nullptr, 0, nullptr, &fx, nullptr));
  fx->Release();
  // The same text without the macro leaves LEVEL undeclared, so the success above must have come
  // from the definition.
  EXPECT_TRUE(FAILED(D3DXCreateEffect(dev, text, sizeof text, nullptr, nullptr, 0, nullptr, &fx, nullptr)));
}

TEST_F(DeviceTest, EffectFileMissingFails) {
  ID3DXEffect* fx = nullptr;
  EXPECT_TRUE(FAILED(D3DXCreateEffectFromFileA(dev, "/nonexistent/Shaders.bc", nullptr, nullptr, 0, nullptr, &fx,
                                               nullptr)));
  EXPECT_EQ(nullptr, fx);
}

// Runs last in this program: it resets the shared device. The program sets a
// render-target texture (its shadow map) into the effect, releases its own
// reference on device loss after OnLostDevice, and then resets the device.
class EffectResetTest : public EffectTest {};

TEST_F(EffectResetTest, LostDeviceLetsGoOfDefaultPoolTexturesSoResetSucceeds) {
  IDirect3DTexture9* rt = nullptr;
  // Reset fails while a default-pool resource is still alive, so this texture has to be gone by
  // then.
  ASSERT_EQ(D3D_OK, dev->CreateTexture(4, 4, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt,
                                       nullptr));
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr));
  D3DXMATRIX id = Identity();
  fx->SetMatrix("g_mWVP", &id);
  ASSERT_EQ(D3D_OK, fx->SetTexture("txImage0", rt));
  RunTechnique("TechTex");
  // From here on the texture lives through references held by the effect or the device, which must
  // be dropped before Reset.
  rt->Release();
  // End is not called until after the reset, so OnLostDevice has to cope with saved state that may
  // refer to the texture, and End must still succeed afterwards.
  ASSERT_EQ(D3D_OK, fx->Begin(nullptr, 0));  // lost while its state is saved
  EXPECT_EQ(D3D_OK, fx->OnLostDevice());
  ReleaseShared();
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = kSize;
  pp.BackBufferHeight = kSize;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  EXPECT_EQ(D3D_OK, dev->Reset(&pp));
  AcquireShared();
  EXPECT_EQ(D3D_OK, fx->OnResetDevice());
  EXPECT_EQ(D3D_OK, fx->End());
  IDirect3DBaseTexture9* held = nullptr;
  EXPECT_EQ(D3D_OK, fx->GetTexture("txImage0", &held));
  // The parameter must read as empty after the loss, not as a pointer to the released render
  // target.
  EXPECT_EQ(nullptr, held);
  if (held) held->Release();
  // A managed texture survives the loss and is still set.
  ASSERT_EQ(D3D_OK, fx->SetTexture("txImage0", managed));
  ASSERT_EQ(D3D_OK, fx->OnLostDevice());
  fx->OnResetDevice();
  EXPECT_EQ(D3D_OK, fx->GetTexture("txImage0", &held));
  EXPECT_EQ(managed, held);
  if (held) held->Release();
  fx->SetTexture("txImage0", nullptr);
  managed->Release();
  // The effect draws as before.
  D3DXVECTOR4 col(0.0f, 1.0f, 0.0f, 1.0f);
  fx->SetVector("gCol0", &col);
  fx->SetFloat("gScale", 1.0f);
  // Zeroing gList makes the result exactly gCol0 * gScale. g_mWVP is not set again, so the draw
  // also relies on its value having survived the loss.
  D3DXVECTOR4 list[3] = {};
  fx->SetVectorArray("gList", list, 3);
  RunTechnique("TechColour");
  EXPECT_EQ(0x00FF00u, Rgb(At(ReadBackBuffer(), 16, 32)));
}

}  // namespace
