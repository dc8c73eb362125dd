// Direct3D 9 interfaces, drawn by our own device over OpenGL 4.5 core (SDL2).
// The device renders into an off-screen back buffer whose row 0 is the top
// row, as in Direct3D; Present shows it in the device window.
#pragma once
#include <vector>
#include "platform/com/com.h"
#include "platform/d3d9/d3d9types.h"

// Value to pass as the SDKVersion argument of Direct3DCreate9.
#define D3D_SDK_VERSION 32
// Counts characters including the terminating zero, so a string can have at most 511.
#define MAX_DEVICE_IDENTIFIER_STRING 512

// The texts sit inside the struct, so copying it copies them and no pointer needs freeing.
// DeviceName has far less room than the other two, 32 characters.
struct D3DADAPTER_IDENTIFIER9 {
  char Driver[MAX_DEVICE_IDENTIFIER_STRING];
  char Description[MAX_DEVICE_IDENTIFIER_STRING];
  char DeviceName[32];
  LARGE_INTEGER DriverVersion;
  DWORD VendorId;
  DWORD DeviceId;
  DWORD SubSysId;
  DWORD Revision;
  GUID DeviceIdentifier;
  DWORD WHQLLevel;
};

// Held by value in D3DCAPS9 as VS20Caps; the pixel shader counterpart has one more field, so the
// two are not interchangeable.
struct D3DVSHADERCAPS2_0 {
  DWORD Caps;
  INT DynamicFlowControlDepth;
  INT NumTemps;
  INT StaticFlowControlDepth;
};

struct D3DPSHADERCAPS2_0 {
  DWORD Caps;
  INT DynamicFlowControlDepth;
  INT NumTemps;
  INT StaticFlowControlDepth;
  INT NumInstructionSlots;
};

// Both GetDeviceCaps methods, the device's and that of IDirect3D9, fill this struct. Its fields
// keep the Direct3D 9 names and order. The Caps fields are sets of bits to test with a mask, while
// the Max fields are plain limits.
struct D3DCAPS9 {
  D3DDEVTYPE DeviceType;
  UINT AdapterOrdinal;
  DWORD Caps;
  DWORD Caps2;
  DWORD Caps3;
  DWORD PresentationIntervals;
  DWORD CursorCaps;
  DWORD DevCaps;
  DWORD PrimitiveMiscCaps;
  DWORD RasterCaps;
  DWORD ZCmpCaps;
  DWORD SrcBlendCaps;
  DWORD DestBlendCaps;
  DWORD AlphaCmpCaps;
  DWORD ShadeCaps;
  DWORD TextureCaps;
  DWORD TextureFilterCaps;
  DWORD CubeTextureFilterCaps;
  DWORD VolumeTextureFilterCaps;
  DWORD TextureAddressCaps;
  DWORD VolumeTextureAddressCaps;
  DWORD LineCaps;
  DWORD MaxTextureWidth;
  DWORD MaxTextureHeight;
  DWORD MaxVolumeExtent;
  DWORD MaxTextureRepeat;
  DWORD MaxTextureAspectRatio;
  DWORD MaxAnisotropy;
  float MaxVertexW;
  float GuardBandLeft;
  float GuardBandTop;
  float GuardBandRight;
  float GuardBandBottom;
  float ExtentsAdjust;
  DWORD StencilCaps;
  DWORD FVFCaps;
  DWORD TextureOpCaps;
  // D3D9State has room for 8 stages, so a larger limit here would invite stage numbers that its
  // arrays cannot hold.
  DWORD MaxTextureBlendStages;
  DWORD MaxSimultaneousTextures;
  DWORD VertexProcessingCaps;
  DWORD MaxActiveLights;
  // Bounded by D3DMAXUSERCLIPPLANES, the size of the clip array in D3D9State.
  DWORD MaxUserClipPlanes;
  DWORD MaxVertexBlendMatrices;
  DWORD MaxVertexBlendMatrixIndex;
  float MaxPointSize;
  DWORD MaxPrimitiveCount;
  DWORD MaxVertexIndex;
  // D3D9State has 4 stream slots, which bounds this value in the same way.
  DWORD MaxStreams;
  DWORD MaxStreamStride;
  // Encoded as D3DVS_VERSION builds it, tag included. Compare it with D3DVS_VERSION(3, 0), not
  // with a bare 3 or 0x300.
  DWORD VertexShaderVersion;
  DWORD MaxVertexShaderConst;
  // Uses the D3DPS_VERSION encoding, whose tag differs from the vertex one, so the two version
  // fields must not be compared with each other.
  DWORD PixelShaderVersion;
  float PixelShader1xMaxValue;
  DWORD DevCaps2;
  float MaxNpatchTessellationLevel;
  DWORD Reserved5;
  UINT MasterAdapterOrdinal;
  UINT AdapterOrdinalInGroup;
  UINT NumberOfAdaptersInGroup;
  DWORD DeclTypes;
  DWORD NumSimultaneousRTs;
  DWORD StretchRectFilterCaps;
  D3DVSHADERCAPS2_0 VS20Caps;
  D3DPSHADERCAPS2_0 PS20Caps;
  DWORD VertexTextureFilterCaps;
  DWORD MaxVShaderInstructionsExecuted;
  DWORD MaxPShaderInstructionsExecuted;
  DWORD MaxVertexShader30InstructionSlots;
  DWORD MaxPixelShader30InstructionSlots;
};

// The upper half tags the shader kind, then come one byte of major and one of minor version:
// D3DPS_VERSION(2, 1) is 0xFFFF0201 and D3DVS_VERSION(2, 1) is 0xFFFE0201. Within one kind, a
// larger number is a newer version.
#define D3DPS_VERSION(major, minor) (0xFFFF0000u | ((major) << 8) | (minor))
#define D3DVS_VERSION(major, minor) (0xFFFE0000u | ((major) << 8) | (minor))
// The mask drops the tag, so this works for both kinds: 0xFFFE0300 shifted by 8 is 0xFFFE03, and
// its low byte is 3.
#define D3DSHADER_VERSION_MAJOR(version) (((version) >> 8) & 0xFF)
#define D3DSHADER_VERSION_MINOR(version) (((version) >> 0) & 0xFF)

// The prefix of each bit names the D3DCAPS9 field it belongs to; the D3DDEVCAPS bits go with
// DevCaps. Different fields reuse the same values, so a bit tested against the wrong field gives a
// meaningless answer.
#define D3DDEVCAPS_HWTRANSFORMANDLIGHT 0x00010000L
#define D3DDEVCAPS_PUREDEVICE 0x00100000L
// Bits of PrimitiveMiscCaps. The three cull modes have a bit each and are tested separately.
#define D3DPMISCCAPS_MASKZ 0x00000002L
#define D3DPMISCCAPS_CULLNONE 0x00000010L
#define D3DPMISCCAPS_CULLCW 0x00000020L
#define D3DPMISCCAPS_CULLCCW 0x00000040L
#define D3DPMISCCAPS_COLORWRITEENABLE 0x00000080L
#define D3DPMISCCAPS_CLIPTLVERTS 0x00000200L
#define D3DPMISCCAPS_TSSARGTEMP 0x00000400L
#define D3DPMISCCAPS_BLENDOP 0x00000800L
#define D3DPMISCCAPS_NULLREFERENCE 0x00001000L
// Bit of RasterCaps.
#define D3DPRASTERCAPS_SCISSORTEST 0x01000000L
// Bits of TextureCaps.
#define D3DPTEXTURECAPS_ALPHA 0x00000004L
#define D3DPTEXTURECAPS_MIPMAP 0x00004000L
// Bits of TextureOpCaps.
#define D3DTEXOPCAPS_BUMPENVMAP 0x00200000L
#define D3DTEXOPCAPS_MULTIPLYADD 0x01000000L

// Declared ahead because the resource interfaces below mention the device, and the device in turn
// mentions them.
struct IDirect3DDevice9;
struct IDirect3DSurface9;

// Shader objects exist only as the "none" value of SetVertexShader and
// SetPixelShader: programmable drawing goes through the effect.
struct IDirect3DVertexShader9 : IUnknown {};
// A type separate from the vertex shader's, so passing one where the other is expected does not
// compile.
struct IDirect3DPixelShader9 : IUnknown {};

// Common base of textures, surfaces and buffers. Vertex declarations and state blocks are not
// resources and declare their own GetDevice.
struct IDirect3DResource9 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
  // Tells a caller holding just a resource pointer which interface it may cast to: CD3D9Texture
  // answers D3DRTYPE_TEXTURE and CD3D9Surface answers D3DRTYPE_SURFACE.
  virtual D3DRESOURCETYPE GetType() = 0;
};

// The type that SetTexture accepts and in which D3D9State stores its bound textures.
struct IDirect3DBaseTexture9 : IDirect3DResource9 {
  virtual DWORD GetLevelCount() = 0;
  virtual void GenerateMipSubLevels() = 0;
};

struct IDirect3DTexture9 : IDirect3DBaseTexture9 {
  virtual HRESULT GetLevelDesc(UINT Level, D3DSURFACE_DESC* pDesc) = 0;
  // The surface keeps its texture alive, so a forgotten Release on it holds on to the texture too.
  virtual HRESULT GetSurfaceLevel(UINT Level, IDirect3DSurface9** ppSurfaceLevel) = 0;
  // On success pBits points at the first pixel of the rectangle, not of the level, and rows lie
  // Pitch bytes apart. Step by Pitch rather than by width times pixel size. The pointer is for use
  // until UnlockRect.
  virtual HRESULT LockRect(UINT Level, D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT UnlockRect(UINT Level) = 0;
  // CD3D9Texture accepts this and does nothing, because its unlock uploads the whole level anyway.
  virtual HRESULT AddDirtyRect(const RECT* pDirtyRect) = 0;
};

struct IDirect3DSurface9 : IDirect3DResource9 {
  virtual HRESULT GetDesc(D3DSURFACE_DESC* pDesc) = 0;
  // For a surface that came from an ordinary texture, this is the same lock as the texture's
  // LockRect on that level.
  virtual HRESULT LockRect(D3DLOCKED_RECT* pLockedRect, const RECT* pRect, DWORD Flags) = 0;
  virtual HRESULT UnlockRect() = 0;
};

// Offsets and sizes of Lock are in bytes, not vertices. By the Direct3D 9 convention, offset 0
// with size 0 locks the whole buffer.
struct IDirect3DVertexBuffer9 : IDirect3DResource9 {
  virtual HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DVERTEXBUFFER_DESC* pDesc) = 0;
};

// Has the same shape as the vertex buffer but is a type of its own, which keeps SetIndices and
// SetStreamSource from taking each other's buffers.
struct IDirect3DIndexBuffer9 : IDirect3DResource9 {
  virtual HRESULT Lock(UINT OffsetToLock, UINT SizeToLock, void** ppbData, DWORD Flags) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetDesc(D3DINDEXBUFFER_DESC* pDesc) = 0;
};

struct IDirect3DVertexDeclaration9 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
  // In Direct3D 9 a null pElement asks for the element count alone, so a caller can size its array
  // and call again.
  virtual HRESULT GetDeclaration(D3DVERTEXELEMENT9* pElement, UINT* pNumElements) = 0;
};

// Capture refreshes the parts the block was made for and does not widen them. In CD3D9StateBlock,
// both Capture and Apply return D3DERR_INVALIDCALL while the device is recording.
struct IDirect3DStateBlock9 : IUnknown {
  virtual HRESULT GetDevice(IDirect3DDevice9** ppDevice) = 0;
  virtual HRESULT Capture() = 0;
  virtual HRESULT Apply() = 0;
};

struct IDirect3D9;

// By the COM rule, a method that hands back an interface through a double pointer gives the caller
// a reference to release. This holds for the Get methods as well as the Create ones.
struct IDirect3DDevice9 : IUnknown {
  virtual HRESULT TestCooperativeLevel() = 0;
  virtual UINT GetAvailableTextureMem() = 0;
  virtual HRESULT EvictManagedResources() = 0;
  virtual HRESULT GetDirect3D(IDirect3D9** ppD3D9) = 0;
  virtual HRESULT GetDeviceCaps(D3DCAPS9* pCaps) = 0;
  virtual HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) = 0;
  virtual HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) = 0;
  virtual void SetCursorPosition(int X, int Y, DWORD Flags) = 0;
  virtual BOOL ShowCursor(BOOL bShow) = 0;
  // Direct3D 9 wants default-pool resources released before a reset. Textures and render surfaces
  // of that pool, and state blocks, report themselves to the device through
  // AddDefaultPoolResource.
  virtual HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) = 0;
  // In Direct3D 9, null rectangles mean the whole back buffer and the whole window, and a null
  // window handle means the device's own window.
  virtual HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                          const void* pDirtyRegion) = 0;
  virtual HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                                IDirect3DSurface9** ppBackBuffer) = 0;
  // Levels of 0 asks for the full chain: CD3D9Texture gives a 128 by 32 texture 8 levels, but a
  // render target 1. Usage also decides whether the texture keeps a system-memory copy.
  virtual HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format,
                                D3DPOOL Pool, IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) = 0;
  virtual HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                                     IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) = 0;
  // Length is in bytes and Format gives the index width: 300 indices of 16 bits need 600 bytes.
  virtual HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                                    IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) = 0;
  virtual HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                     DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                                     HANDLE* pSharedHandle) = 0;
  // CD3D9Surface refuses LockRect on surfaces of the depth kind.
  virtual HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format,
                                            D3DMULTISAMPLE_TYPE MultiSample, DWORD MultisampleQuality,
                                            BOOL Discard, IDirect3DSurface9** ppSurface,
                                            HANDLE* pSharedHandle) = 0;
  // The way to get rendered pixels into system memory; Direct3D 9 expects both surfaces to match
  // in size and format.
  virtual HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) = 0;
  // A plain CD3D9Surface has system memory and no OpenGL texture, so locking it needs no
  // read-back.
  virtual HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                              IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) = 0;
  virtual HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) = 0;
  virtual HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) = 0;
  virtual HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) = 0;
  virtual HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) = 0;
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  // In Direct3D 9, a Count of 0 with null pRects clears the whole viewport, and Flags picks which
  // of color, depth and stencil are touched.
  virtual HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z,
                        DWORD Stencil) = 0;
  // Texture matrices are addressed as D3DTS_TEXTURE0 plus the stage number, which is how a state
  // block restores them.
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) = 0;
  virtual HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) = 0;
  virtual HRESULT SetViewport(const D3DVIEWPORT9* pViewport) = 0;
  virtual HRESULT GetViewport(D3DVIEWPORT9* pViewport) = 0;
  virtual HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL9* pMaterial) = 0;
  // Stores the light's values without switching it on; LightEnable does that. D3D9State keeps
  // lights in a map, so indices need not be consecutive.
  virtual HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) = 0;
  virtual HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) = 0;
  virtual HRESULT LightEnable(DWORD Index, BOOL Enable) = 0;
  virtual HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) = 0;
  // pPlane points at four floats, the factors of x, y and z and the constant term.
  virtual HRESULT SetClipPlane(DWORD Index, const float* pPlane) = 0;
  virtual HRESULT GetClipPlane(DWORD Index, float* pPlane) = 0;
  // Value is a raw 32-bit pattern. States that hold a float take its bits, so 1.0f is passed as
  // 0x3F800000, not as 1.
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) = 0;
  virtual HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) = 0;
  // Pairs with EndStateBlock, which hands back a block holding just the states that were set in
  // between.
  virtual HRESULT BeginStateBlock() = 0;
  virtual HRESULT EndStateBlock(IDirect3DStateBlock9** ppSB) = 0;
  virtual HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) = 0;
  virtual HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) = 0;
  // Stage states and sampler states are separate tables: D3D9State has 8 stages but 16 samplers,
  // so a valid sampler number can be out of range here.
  virtual HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) = 0;
  virtual HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) = 0;
  virtual HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) = 0;
  virtual HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) = 0;
  virtual HRESULT SetScissorRect(const RECT* pRect) = 0;
  virtual HRESULT GetScissorRect(RECT* pRect) = 0;
  // Counts primitives, not vertices: 10 triangles read 30 vertices as a list and 12 as a strip.
  virtual HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) = 0;
  // BaseVertexIndex is added to each index read: index 5 with base 100 fetches vertex 105.
  // MinVertexIndex is given before that addition.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE Type, INT BaseVertexIndex, UINT MinVertexIndex,
                                       UINT NumVertices, UINT startIndex, UINT primCount) = 0;
  // Reads vertices straight from the caller's memory, so a running draw log that meets such a draw
  // ends with false. In Direct3D 9 this call also leaves stream 0 unbound.
  virtual HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount,
                                  const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;
  virtual HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                         UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                         const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) = 0;
  // There is no count argument: the array must end with the Direct3D end marker, or reading runs
  // past it.
  virtual HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                          IDirect3DVertexDeclaration9** ppDecl) = 0;
  virtual HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) = 0;
  virtual HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) = 0;
  // In Direct3D 9 this replaces the current vertex declaration, just as SetVertexDeclaration
  // replaces the FVF, so the later call wins.
  virtual HRESULT SetFVF(DWORD FVF) = 0;
  virtual HRESULT GetFVF(DWORD* pFVF) = 0;
  virtual HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) = 0;
  virtual HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) = 0;
  // Vertex i starts at OffsetInBytes plus i times Stride: with offset 64 and stride 32, vertex 3
  // starts at byte 160.
  virtual HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                                  UINT Stride) = 0;
  virtual HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData,
                                  UINT* pOffsetInBytes, UINT* pStride) = 0;
  virtual HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) = 0;
  virtual HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) = 0;
  virtual HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) = 0;
  virtual HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) = 0;
};

struct IDirect3D9 : IUnknown {
  // Adapter arguments run from 0 to this count minus one.
  virtual UINT GetAdapterCount() = 0;
  virtual HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) = 0;
  virtual UINT GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) = 0;
  // Mode runs from 0 to GetAdapterModeCount minus one, asked with the same adapter and format,
  // since each format has its own list.
  virtual HRESULT EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) = 0;
  virtual HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat,
                                  D3DFORMAT BackBufferFormat, BOOL bWindowed) = 0;
  virtual HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                                    D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) = 0;
  virtual HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat,
                                             BOOL Windowed, D3DMULTISAMPLE_TYPE MultiSampleType,
                                             DWORD* pQualityLevels) = 0;
  virtual HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                         D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) = 0;
  virtual HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) = 0;
  // The parameters are not const, because Direct3D 9 may write the back-buffer values it settled
  // on into them.
  virtual HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                               D3DPRESENT_PARAMETERS* pPresentationParameters,
                               IDirect3DDevice9** ppReturnedDeviceInterface) = 0;
};

// The caller owns the returned object and releases it when done.
IDirect3D9* Direct3DCreate9(UINT SDKVersion);

// ---- Window binding ----
// A window handle given to the device names an SDL window made with
// SDL_WINDOW_OPENGL. By default the handle is the SDL_Window pointer itself;
// the window stand-in may install its own lookup.
struct SDL_Window;
// A plain function pointer with no data argument, so a lookup that needs a table must reach it by
// itself.
typedef SDL_Window* (*D3D9WindowLookup)(HWND hWnd);
void D3D9SetWindowLookup(D3D9WindowLookup lookup);
// A hidden window for headless use and tests (SDL_VIDEODRIVER=offscreen);
// the handle follows the default lookup. Destroy it with D3D9DestroyHiddenWindow.
HWND D3D9CreateHiddenWindow(int width, int height);
void D3D9DestroyHiddenWindow(HWND hWnd);

// ---- Draw logs ----
// While a log runs, each draw from vertex and index buffers notes the
// buffers it read with their write counts, so a caller can tell later that
// repeating the same draws would read the same bytes. Ending the log answers
// false when a draw read user memory, which no log can vouch for.
void D3D9BeginDrawLog(IDirect3DDevice9* device, std::vector<unsigned long long>* log);
// The log is written through the pointer given at the start, so that vector must stay alive until
// this call. On false, discard the log and do not pass it to D3D9DrawLogCurrent.
bool D3D9EndDrawLog(IDirect3DDevice9* device);
// True while every buffer of the log lives and has not been written since.
bool D3D9DrawLogCurrent(const std::vector<unsigned long long>& log);

// ---- Held-back work ----
// A layer that holds draws back to join them names a hook; the device runs
// it once before its next draw, clear, change of target, read-back, end of
// scene, reset or present, and undoes whatever state the hook set, so that
// the held-back draws land in their place among the others.
typedef void (*D3D9WorkHook)(void* data);
// data is handed to the hook as it stands, so what it points to must stay valid until the hook has
// run.
void D3D9SetPendingWork(IDirect3DDevice9* device, D3D9WorkHook hook, void* data);
// Runs the hook now, if one is set.
void D3D9RunPendingWork(IDirect3DDevice9* device);
