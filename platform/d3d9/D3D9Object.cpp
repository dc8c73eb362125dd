/*
 * Answers what the display adapters can do and creates devices on SDL windows. Direct3DCreate9
 * starts SDL video if needed and returns the object; the caller then queries modes, formats and
 * capabilities by adapter number, which is an SDL display index. The queries share the small
 * format predicates below, so changing one of those changes several answers together. CreateDevice
 * resolves the window handle through the optional lookup, which must be installed before any
 * handle that is not itself an SDL window pointer is used.
 */
#include "platform/d3d9/D3D9Object.h"

#include <SDL2/SDL.h>
#include <malloc.h>

#include <cstring>
#include <vector>

#include "platform/d3d9/D3D9Device.h"
#include "platform/d3d9/D3D9Format.h"

namespace {

// While this is null, a window handle is taken to be an SDL_Window pointer itself.
D3D9WindowLookup g_lookup = nullptr;

// Desktop modes are reported in this one format, so queries naming another adapter format are
// refused. A back buffer may also carry alpha.
bool IsDisplayFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8; }
bool IsBackBufferFormat(D3DFORMAT f) { return f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8; }

bool IsDepthFormat(D3DFORMAT f) {
  return f == D3DFMT_D16 || f == D3DFMT_D24X8 || f == D3DFMT_D24S8 || f == D3DFMT_D32 || f == D3DFMT_D24FS8 ||
         f == D3DFMT_D16_LOCKABLE || f == D3DFMT_D32F_LOCKABLE;
}

// Must stay within the formats D3D9Format::Info knows, as this list is consulted without asking
// Info.
bool IsRenderTargetFormat(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_A8R8G8B8: case D3DFMT_X8R8G8B8: case D3DFMT_R32F: case D3DFMT_A32B32G32R32F:
    case D3DFMT_R16F: case D3DFMT_G16R16F: case D3DFMT_A16B16G16R16F: case D3DFMT_G32R32F:
    case D3DFMT_R5G6B5: case D3DFMT_A1R5G5B5: case D3DFMT_X1R5G5B5:
      return true;
    default: return false;
  }
}

// Distinct 32-bit modes of a display, as SDL lists them.
std::vector<D3DDISPLAYMODE> Modes(int display) {
  std::vector<D3DDISPLAYMODE> out;
  // A negative count on error skips the loop and leads to the desktop fallback.
  int n = SDL_GetNumDisplayModes(display);
  for (int i = 0; i < n; ++i) {
    SDL_DisplayMode m;
    if (SDL_GetDisplayMode(display, i, &m) != 0) continue;
    // A format of 0 means SDL does not know the pixel format; such modes are kept rather than
    // judged by their depth.
    if ((SDL_BITSPERPIXEL(m.format) < 24 && m.format != 0) || m.w <= 0 || m.h <= 0) continue;
    D3DDISPLAYMODE d{(UINT)m.w, (UINT)m.h, (UINT)m.refresh_rate, D3DFMT_X8R8G8B8};
    out.push_back(d);
  }
  // Some displays list no usable mode, so the desktop mode stands in and the caller still has one
  // entry to choose.
  if (out.empty()) {
    SDL_DisplayMode m;
    if (SDL_GetDesktopDisplayMode(display, &m) == 0 && m.w > 0 && m.h > 0)
      out.push_back(D3DDISPLAYMODE{(UINT)m.w, (UINT)m.h, (UINT)m.refresh_rate, D3DFMT_X8R8G8B8});
  }
  return out;
}

}  // namespace

void D3D9SetWindowLookup(D3D9WindowLookup lookup) { g_lookup = lookup; }

// Returns null for a null handle without calling the lookup; otherwise the result is whatever the
// lookup gives.
SDL_Window* CD3D9Object::WindowOf(HWND hWnd) {
  if (!hWnd) return nullptr;
  return g_lookup ? g_lookup(hWnd) : static_cast<SDL_Window*>(hWnd);
}

// The returned handle is the SDL window pointer itself, or null on failure. The caller owns it and
// gives it back through D3D9DestroyHiddenWindow, which casts it directly and does not use the
// lookup.
HWND D3D9CreateHiddenWindow(int width, int height) {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  // SDL reads these attributes when it creates an OpenGL window, so they have to be set first.
  // Version 4.5 core matches the #version 450 core shaders.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 5);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_Window* w = SDL_CreateWindow("Vorla", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                   SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  return static_cast<HWND>(w);
}

void D3D9DestroyHiddenWindow(HWND hWnd) {
  if (hWnd) SDL_DestroyWindow(static_cast<SDL_Window*>(hWnd));
}

// Returns null when the SDK version differs or SDL video cannot start. The caller receives the new
// object and is responsible for releasing it.
IDirect3D9* Direct3DCreate9(UINT SDKVersion) {
  if (SDKVersion != D3D_SDK_VERSION) return nullptr;
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return nullptr;
  return new CD3D9Object();
}

CD3D9Object::CD3D9Object() {}
CD3D9Object::~CD3D9Object() {}

UINT CD3D9Object::GetAdapterCount() {
  int n = SDL_GetNumVideoDisplays();
  // SDL reports errors as negative numbers; turning them into 0 makes every adapter index fail the
  // range checks of the other methods.
  return n > 0 ? (UINT)n : 0;
}

HRESULT CD3D9Object::GetAdapterIdentifier(UINT Adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) {
  if (!id || Adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  // Clearing first also terminates the strncpy below, which copies at most one byte less than the
  // array holds.
  memset(id, 0, sizeof *id);
  strncpy(id->Driver, "OpenGL", sizeof id->Driver - 1);
  const char* name = SDL_GetDisplayName((int)Adapter);
  snprintf(id->Description, sizeof id->Description, "OpenGL 4.5 on %s (%s)", name ? name : "display",
           SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "SDL");
  // Device names count from 1, so adapter 0 becomes \\.\DISPLAY1.
  snprintf(id->DeviceName, sizeof id->DeviceName, "\\\\.\\DISPLAY%u", Adapter + 1);
  return D3D_OK;
}

UINT CD3D9Object::GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) {
  if (Adapter >= GetAdapterCount() || !IsDisplayFormat(Format)) return 0;
  return (UINT)Modes((int)Adapter).size();
}

HRESULT CD3D9Object::EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) {
  if (!pMode || Adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  if (!IsDisplayFormat(Format)) return D3DERR_NOTAVAILABLE;
  // The list is rebuilt on each call by the same function that GetAdapterModeCount uses, so
  // indices below that count are valid as long as the displays have not changed in between.
  auto modes = Modes((int)Adapter);
  if (Mode >= modes.size()) return D3DERR_INVALIDCALL;
  *pMode = modes[Mode];
  return D3D_OK;
}

HRESULT CD3D9Object::GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) {
  if (!pMode || Adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  SDL_DisplayMode m;
  // This is the desktop's mode, which can differ from the mode a fullscreen window has switched
  // the display to.
  if (SDL_GetDesktopDisplayMode((int)Adapter, &m) != 0) return D3DERR_NOTAVAILABLE;
  *pMode = D3DDISPLAYMODE{(UINT)m.w, (UINT)m.h, (UINT)m.refresh_rate, D3DFMT_X8R8G8B8};
  return D3D_OK;
}

HRESULT CD3D9Object::CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                     D3DFORMAT BackBufferFormat, BOOL) {
  if (Adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  if (DevType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (!IsDisplayFormat(AdapterFormat)) return D3DERR_NOTAVAILABLE;
  // D3DFMT_UNKNOWN is accepted as a back buffer that names no format of its own.
  if (BackBufferFormat != D3DFMT_UNKNOWN && !IsBackBufferFormat(BackBufferFormat)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

HRESULT CD3D9Object::CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                       D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) {
  if (Adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  if (DeviceType != D3DDEVTYPE_HAL || !IsDisplayFormat(AdapterFormat)) return D3DERR_NOTAVAILABLE;
  // Usage decides before the resource type: depth is tested first, then render target, and neither
  // looks at RType. Only plain textures and surfaces reach the format table, where depth formats
  // are refused.
  if (Usage & D3DUSAGE_DEPTHSTENCIL) return IsDepthFormat(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (Usage & D3DUSAGE_RENDERTARGET) return IsRenderTargetFormat(CheckFormat) ? D3D_OK : D3DERR_NOTAVAILABLE;
  if (RType != D3DRTYPE_TEXTURE && RType != D3DRTYPE_SURFACE) return D3DERR_NOTAVAILABLE;
  D3D9FormatInfo i = D3D9Format::Info(CheckFormat);
  return i.known && !i.depth ? D3D_OK : D3DERR_NOTAVAILABLE;
}

HRESULT CD3D9Object::CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT, BOOL,
                                                D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) {
  if (Adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  // The back buffer is read back and presented as single-sampled.
  if (DeviceType != D3DDEVTYPE_HAL || MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  if (pQualityLevels) *pQualityLevels = 1;
  return D3D_OK;
}

// Any listed colour format pairs with any listed depth format; no combination is ruled out by bit
// depth.
HRESULT CD3D9Object::CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                            D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) {
  if (Adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  if (DeviceType != D3DDEVTYPE_HAL || !IsDisplayFormat(AdapterFormat)) return D3DERR_NOTAVAILABLE;
  if (!IsRenderTargetFormat(RenderTargetFormat) || !IsDepthFormat(DepthStencilFormat)) return D3DERR_NOTAVAILABLE;
  return D3D_OK;
}

void CD3D9Object::FillCaps(UINT adapter, D3DCAPS9* c) {
  // Fields not assigned below stay 0, which reports the feature as absent.
  memset(c, 0, sizeof *c);
  c->DeviceType = D3DDEVTYPE_HAL;
  c->AdapterOrdinal = adapter;
  c->PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
  c->DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
  c->PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW |
                         D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_CLIPTLVERTS | D3DPMISCCAPS_TSSARGTEMP |
                         D3DPMISCCAPS_BLENDOP;
  c->RasterCaps = D3DPRASTERCAPS_SCISSORTEST;
  c->ZCmpCaps = c->AlphaCmpCaps = 0xFF;
  c->SrcBlendCaps = c->DestBlendCaps = 0x1FFF;
  c->TextureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
  c->TextureFilterCaps = 0x03030300;
  c->TextureAddressCaps = 0x1F;
  c->MaxTextureWidth = c->MaxTextureHeight = 8192;
  c->MaxTextureRepeat = 8192;
  c->MaxTextureAspectRatio = 8192;
  c->MaxAnisotropy = 1;
  c->MaxVertexW = 1e10f;
  c->GuardBandLeft = c->GuardBandTop = -1e8f;
  c->GuardBandRight = c->GuardBandBottom = 1e8f;
  c->StencilCaps = 0x1FF;
  c->FVFCaps = 8;
  c->TextureOpCaps = 0x03FFFFFF;
  c->MaxTextureBlendStages = 8;
  c->MaxSimultaneousTextures = 8;
  c->MaxActiveLights = 8;
  // Equals the size of vorla_ClipPlane and gl_ClipDistance in the shared GLSL; a higher value
  // needs both enlarged.
  c->MaxUserClipPlanes = 6;
  c->MaxPointSize = 64.0f;
  c->MaxPrimitiveCount = 0xFFFFFF;
  c->MaxVertexIndex = 0xFFFFFF;  // 32-bit indices
  c->MaxStreams = 4;
  c->MaxStreamStride = 255;
  c->VertexShaderVersion = D3DVS_VERSION(3, 0);
  c->MaxVertexShaderConst = 256;
  c->PixelShaderVersion = D3DPS_VERSION(3, 0);
  c->PixelShader1xMaxValue = 65504.0f;
  c->NumberOfAdaptersInGroup = 1;
  c->MasterAdapterOrdinal = adapter;
  // The fragment wrapper declares one output, oColor, so a single render target is reported.
  c->NumSimultaneousRTs = 1;
  c->PS20Caps.NumInstructionSlots = 512;
  c->PS20Caps.NumTemps = 32;
  c->VS20Caps.NumTemps = 32;
  c->MaxVShaderInstructionsExecuted = 65535;
  c->MaxPShaderInstructionsExecuted = 65535;
  c->MaxVertexShader30InstructionSlots = 32768;
  c->MaxPixelShader30InstructionSlots = 32768;
}

HRESULT CD3D9Object::GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) {
  if (!pCaps || Adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  if (DeviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  FillCaps(Adapter, pCaps);
  return D3D_OK;
}

namespace {

// A software rasteriser builds its bins of a frame's triangles in blocks of
// some megabytes and frees them at every flush, and a frame that draws into
// textures between its passes flushes several times. glibc hands such
// blocks back to the system once its threshold for mapping them has slid
// above them, so every frame faulted fresh zeroed pages in again: a
// selected million-triangle item orbited at a third of its speed. The
// threshold is fixed at its largest and the heap keeps a frame's worth.
void KeepFrameMemory() {
  // The static's initialiser runs once, on the first call, so later devices do not repeat the
  // settings.
  static const bool kept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    // Up to 256 MiB of free memory may stay at the top of the heap before glibc returns it to the
    // system.
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    return true;
  }();
  (void)kept;
}

}  // namespace

HRESULT CD3D9Object::CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                                  D3DPRESENT_PARAMETERS* pp, IDirect3DDevice9** ppDevice) {
  if (!ppDevice || !pp) return D3DERR_INVALIDCALL;
  *ppDevice = nullptr;
  if (Adapter >= GetAdapterCount()) return D3DERR_INVALIDCALL;
  if (DeviceType != D3DDEVTYPE_HAL) return D3DERR_NOTAVAILABLE;
  if (pp->MultiSampleType != D3DMULTISAMPLE_NONE) return D3DERR_NOTAVAILABLE;
  // The window in the presentation parameters takes precedence; the focus window serves only when
  // that one is null.
  SDL_Window* window = WindowOf(pp->hDeviceWindow ? pp->hDeviceWindow : hFocusWindow);
  if (!window) return D3DERR_INVALIDCALL;
  KeepFrameMemory();
  CD3D9Device* dev = new CD3D9Device(this, Adapter, hFocusWindow, BehaviorFlags);
  HRESULT hr = dev->Create(window, pp);
  if (FAILED(hr)) {
    // Create can fail after the object exists, so it is dropped by Release and the caller gets
    // Create's own error code.
    dev->Release();
    return hr;
  }
  *ppDevice = dev;
  return D3D_OK;
}
