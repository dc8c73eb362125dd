// The Direct3D object and the device: adapters and modes, capabilities,
// format checks, creation on a window the caller made, Present, lost devices
// and Reset.
#include <SDL2/SDL.h>

#include "D3DTestUtil.h"
#include "platform/d3d9/D3D9Device.h"

using namespace d3dtest;

namespace {

class Direct3DTest : public DeviceTest {
 protected:
  IDirect3D9* d3d() { return D3D(); }
};

TEST_F(Direct3DTest, AdaptersAndModesComeFromTheDisplays) {
  ASSERT_GE(d3d()->GetAdapterCount(), 1u);
  D3DADAPTER_IDENTIFIER9 id{};
  ASSERT_EQ(D3D_OK, d3d()->GetAdapterIdentifier(0, 0, &id));
  EXPECT_NE('\0', id.Description[0]);
  D3DDISPLAYMODE desktop{};
  ASSERT_EQ(D3D_OK, d3d()->GetAdapterDisplayMode(0, &desktop));
  EXPECT_EQ(D3DFMT_X8R8G8B8, desktop.Format);
  EXPECT_GT(desktop.Width, 0u);
  // Valid mode indices run from 0 to n - 1, so n itself is the first that must be refused below.
  // The adapter count is used in the same way.
  UINT n = d3d()->GetAdapterModeCount(0, D3DFMT_X8R8G8B8);
  ASSERT_GE(n, 1u);
  D3DDISPLAYMODE m{};
  EXPECT_EQ(D3D_OK, d3d()->EnumAdapterModes(0, D3DFMT_X8R8G8B8, 0, &m));
  EXPECT_GT(m.Width, 0u);
  EXPECT_EQ(D3DERR_INVALIDCALL, d3d()->EnumAdapterModes(0, D3DFMT_X8R8G8B8, n, &m));
  // A format without modes is reported as a count of zero, not as an error.
  EXPECT_EQ(0u, d3d()->GetAdapterModeCount(0, D3DFMT_R5G6B5));
  EXPECT_EQ(D3DERR_INVALIDCALL, d3d()->GetAdapterIdentifier(d3d()->GetAdapterCount(), 0, &id));
}

TEST_F(Direct3DTest, CapabilitiesReportShaderModelThreeAnd32BitIndices) {
  D3DCAPS9 caps{};
  ASSERT_EQ(D3D_OK, d3d()->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps));
  EXPECT_GE(D3DSHADER_VERSION_MAJOR(caps.PixelShaderVersion), 3u);
  // 16-bit indices reach only 0xFFFF, so a limit above 0x10000 means that 32-bit indices are
  // supported.
  EXPECT_GT(caps.MaxVertexIndex, 0x10000u);
  EXPECT_TRUE(caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT);
  EXPECT_FALSE(caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE);
  EXPECT_GE(caps.MaxSimultaneousTextures, 2u);
  D3DCAPS9 devCaps{};
  ASSERT_EQ(D3D_OK, dev->GetDeviceCaps(&devCaps));
  // The object and the device answer separately and must agree, since a caller may ask either of
  // them.
  EXPECT_EQ(caps.PixelShaderVersion, devCaps.PixelShaderVersion);
  EXPECT_EQ(D3DERR_NOTAVAILABLE, d3d()->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps));
}

struct CheckCase {
  const char* name;
  DWORD usage;
  D3DRESOURCETYPE type;
  D3DFORMAT format;
  bool available;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of its raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class FormatCheckTest : public Direct3DTest, public ::testing::WithParamInterface<CheckCase> {};

// The display format stays at X8R8G8B8, so usage, resource type and format alone decide the
// answer. A refusal has to be D3DERR_NOTAVAILABLE and not D3DERR_INVALIDCALL.
TEST_P(FormatCheckTest, CheckDeviceFormat) {
  const CheckCase& c = GetParam();
  HRESULT hr = d3d()->CheckDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, c.usage, c.type, c.format);
  EXPECT_EQ(c.available ? D3D_OK : D3DERR_NOTAVAILABLE, hr) << c.name;
}

// The refusals cover different reasons: a depth format that is not offered, a colour format used
// as depth, a compressed format as render target, and a resource type that is not offered.
INSTANTIATE_TEST_SUITE_P(
    Formats, FormatCheckTest,
    ::testing::Values(CheckCase{"D16", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16, true},
                      CheckCase{"D24S8", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8, true},
                      CheckCase{"D15S1", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1, false},
                      CheckCase{"colour as depth", D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_A8R8G8B8, false},
                      CheckCase{"R32F target", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_R32F, true},
                      CheckCase{"DXT1 target", D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, D3DFMT_DXT1, false},
                      CheckCase{"DXT5 texture", 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5, true},
                      CheckCase{"L8 texture", 0, D3DRTYPE_TEXTURE, D3DFMT_L8, true},
                      CheckCase{"cube", 0, D3DRTYPE_CUBETEXTURE, D3DFMT_A8R8G8B8, false}));

TEST_F(Direct3DTest, DeviceTypeAndDepthMatchChecks) {
  EXPECT_EQ(D3D_OK, d3d()->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE));
  EXPECT_EQ(D3DERR_NOTAVAILABLE, d3d()->CheckDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, FALSE));
  EXPECT_EQ(D3DERR_NOTAVAILABLE, d3d()->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, FALSE));
  EXPECT_EQ(D3D_OK,
            d3d()->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_D16));
  DWORD q = 0;
  EXPECT_EQ(D3D_OK, d3d()->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                      D3DMULTISAMPLE_NONE, &q));
  EXPECT_EQ(D3DERR_NOTAVAILABLE, d3d()->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE,
                                                                   D3DMULTISAMPLE_8_SAMPLES, &q));
}

// Direct3D 9 headers carry SDK version 32. Any mismatch is answered with a null object, as there
// is no HRESULT to return.
TEST(Direct3DCreate, WrongSdkVersionGivesNothing) { EXPECT_EQ(nullptr, Direct3DCreate9(31)); }

// A second device on a window made by the caller; multisampled requests are
// refused so that the host's descending attempts end at type 0.
TEST_F(Direct3DTest, SecondDeviceOnCallersWindowAndMultisampleFallback) {
  SDL_Window* w = SDL_CreateWindow("caller", 0, 0, 40, 30, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  ASSERT_NE(nullptr, w);
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.hDeviceWindow = static_cast<HWND>(w);
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  IDirect3DDevice9* second = nullptr;
  HRESULT hr = E_FAIL;
  int type = 8;
  // Walks down from 8 samples to none. The break leaves `type` at the value that worked, so 0
  // below proves that eight requests were refused first; had all failed, it would be -1.
  for (; type >= 0; --type) {
    pp.MultiSampleType = (D3DMULTISAMPLE_TYPE)type;
    // The quality level is raised only for multisampled requests; the final attempt asks for type
    // 0 with quality 0.
    pp.MultiSampleQuality = type > 0 ? 1 : 0;
    hr = d3d()->CreateDevice(0, D3DDEVTYPE_HAL, static_cast<HWND>(w), D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp,
                             &second);
    if (SUCCEEDED(hr)) break;
    EXPECT_EQ(D3DERR_NOTAVAILABLE, hr);
  }
  ASSERT_EQ(D3D_OK, hr);
  EXPECT_EQ(0, type);
  // A zero back-buffer size takes the window's client size.
  EXPECT_EQ(40u, pp.BackBufferWidth);
  EXPECT_EQ(30u, pp.BackBufferHeight);
  second->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  EXPECT_EQ(D3D_OK, second->Present(nullptr, nullptr, nullptr, nullptr));
  // The device presents into this window, so it is released before the window is destroyed.
  second->Release();
  SDL_DestroyWindow(w);
  // The shared device still draws after the other context came and went.
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  EXPECT_EQ(0x0000FFu, Rgb(At(ReadBackBuffer(), 1, 1)));
}

// Scenes do not nest: a second BeginScene fails without ending the open scene, as the EndScene
// after it still succeeds.
TEST_F(Direct3DTest, SceneBracketsAndPresent) {
  EXPECT_EQ(D3D_OK, dev->BeginScene());
  EXPECT_EQ(D3DERR_INVALIDCALL, dev->BeginScene());
  EXPECT_EQ(D3D_OK, dev->EndScene());
  EXPECT_EQ(D3DERR_INVALIDCALL, dev->EndScene());
  EXPECT_EQ(D3D_OK, dev->Present(nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(D3D_OK, dev->TestCooperativeLevel());
}

TEST_F(Direct3DTest, VertexDeclarationDrawsLikeTheFlexibleFormat) {
  // The colour starts at byte 16, right after the four position floats. This describes the same
  // memory layout as TLVertex, so the same vertices can be drawn through the declaration.
  D3DVERTEXELEMENT9 els[] = {{0, 0, D3DDECLTYPE_FLOAT4, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITIONT, 0},
                             {0, 16, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
                             D3DDECL_END()};
  IDirect3DVertexDeclaration9* decl = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateVertexDeclaration(els, &decl));
  UINT n = 0;
  decl->GetDeclaration(nullptr, &n);
  // The count includes the end marker: two elements plus D3DDECL_END.
  EXPECT_EQ(3u, n);
  dev->SetVertexDeclaration(decl);
  TLVertex v[3] = {{0, 0, 0.5f, 1, 0xFFFF00FF}, {16, 0, 0.5f, 1, 0xFFFF00FF}, {0, 16, 0.5f, 1, 0xFFFF00FF}};
  ASSERT_EQ(D3D_OK, dev->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TLVertex)));
  EXPECT_EQ(0xFF00FFu, Rgb(At(ReadBackBuffer(), 2, 2)));
  // Declaration and vertex format replace each other. `fvf` and `got` start with non-matching
  // values, so the checks fail if the getters write nothing.
  DWORD fvf = 1;
  dev->GetFVF(&fvf);
  EXPECT_EQ(0u, fvf);
  dev->SetFVF(kTLFVF);
  IDirect3DVertexDeclaration9* got = decl;
  dev->GetVertexDeclaration(&got);
  EXPECT_EQ(nullptr, got);
  decl->Release();
}

// Runs last in this program: it resets the shared device.
TEST_F(Direct3DTest, ZResetNeedsDefaultPoolResourcesReleasedAndResizes) {
  IDirect3DTexture9* rt = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &rt,
                                       nullptr));
  // This managed texture stays alive through the whole reset, unlike the default-pool render
  // target, which has to be released before Reset can succeed.
  IDirect3DTexture9* managed = nullptr;
  ASSERT_EQ(D3D_OK, dev->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &managed, nullptr));
  D3DLOCKED_RECT lr;
  managed->LockRect(0, &lr, nullptr, 0);
  *static_cast<DWORD*>(lr.pBits) = 0xFF123456;
  managed->UnlockRect(0);
  // The shared objects are given up until AcquireShared at the end, because Reset refuses to run
  // while default-pool resources exist.
  ReleaseShared();
  D3D9DeviceFrom(dev)->SimulateDeviceLoss();
  // The two calls report the same state differently: TestCooperativeLevel says that the device can
  // now be reset, while Present says only that it is lost.
  EXPECT_EQ(D3DERR_DEVICENOTRESET, dev->TestCooperativeLevel());
  EXPECT_EQ(D3DERR_DEVICELOST, dev->Present(nullptr, nullptr, nullptr, nullptr));
  D3DPRESENT_PARAMETERS pp{};
  pp.BackBufferWidth = 32;
  pp.BackBufferHeight = 16;
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
  pp.EnableAutoDepthStencil = TRUE;
  pp.AutoDepthStencilFormat = D3DFMT_D24S8;
  EXPECT_EQ(D3DERR_INVALIDCALL, dev->Reset(&pp));  // the render target is still alive
  rt->Release();
  ASSERT_EQ(D3D_OK, dev->Reset(&pp));
  EXPECT_EQ(D3D_OK, dev->TestCooperativeLevel());
  IDirect3DSurface9* bb = nullptr;
  dev->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &bb);
  D3DSURFACE_DESC d;
  bb->GetDesc(&d);
  EXPECT_EQ(32u, d.Width);
  EXPECT_EQ(16u, d.Height);
  D3DVIEWPORT9 vp;
  // Reset also puts the viewport back to the full new back buffer, so its width follows to 32.
  dev->GetViewport(&vp);
  EXPECT_EQ(32u, vp.Width);
  bb->Release();
  // The managed texture kept its texels across the reset.
  managed->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
  EXPECT_EQ(0xFF123456u, *static_cast<DWORD*>(lr.pBits));
  managed->UnlockRect(0);
  managed->Release();
  // Later users of the shared device need these objects again, now made at the new size.
  AcquireShared();
}

}  // namespace
