// The Direct3D 9 device over an OpenGL 4.5 core context on an SDL window.
// Drawing goes into an off-screen back buffer (row 0 at the top, as Direct3D
// stores it); Present copies it into the window. Without an effect pass the
// fixed-function state is drawn by generated GLSL programs, one per state
// combination, cached.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>
#include "platform/d3d9/D3D9FixedFunction.h"
#include "platform/d3d9/D3D9StateBlock.h"
#include "platform/d3d9/D3D9Unknown.h"
#include "platform/d3d9/d3d9.h"

class CD3D9Surface;
struct SDL_Window;

class CD3D9Device : public CD3D9Unknown<IDirect3DDevice9> {
 public:
  CD3D9Device(IDirect3D9* d3d, UINT adapter, HWND focus, DWORD behaviour);
  ~CD3D9Device() override;
  // Creates the context and the back buffer; a failure code otherwise.
  HRESULT Create(SDL_Window* window, D3DPRESENT_PARAMETERS* pp);

  HRESULT TestCooperativeLevel() override;
  UINT GetAvailableTextureMem() override;
  HRESULT EvictManagedResources() override { return D3D_OK; }
  HRESULT GetDirect3D(IDirect3D9** ppD3D9) override;
  HRESULT GetDeviceCaps(D3DCAPS9* pCaps) override;
  HRESULT GetDisplayMode(UINT iSwapChain, D3DDISPLAYMODE* pMode) override;
  HRESULT GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* pParameters) override;
  HRESULT SetCursorProperties(UINT XHotSpot, UINT YHotSpot, IDirect3DSurface9* pCursorBitmap) override;
  void SetCursorPosition(int X, int Y, DWORD Flags) override;
  BOOL ShowCursor(BOOL bShow) override;
  HRESULT Reset(D3DPRESENT_PARAMETERS* pPresentationParameters) override;
  HRESULT Present(const RECT* pSourceRect, const RECT* pDestRect, HWND hDestWindowOverride,
                  const void* pDirtyRegion) override;
  HRESULT GetBackBuffer(UINT iSwapChain, UINT iBackBuffer, D3DBACKBUFFER_TYPE Type,
                        IDirect3DSurface9** ppBackBuffer) override;
  HRESULT CreateTexture(UINT Width, UINT Height, UINT Levels, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                        IDirect3DTexture9** ppTexture, HANDLE* pSharedHandle) override;
  HRESULT CreateVertexBuffer(UINT Length, DWORD Usage, DWORD FVF, D3DPOOL Pool,
                             IDirect3DVertexBuffer9** ppVertexBuffer, HANDLE* pSharedHandle) override;
  HRESULT CreateIndexBuffer(UINT Length, DWORD Usage, D3DFORMAT Format, D3DPOOL Pool,
                            IDirect3DIndexBuffer9** ppIndexBuffer, HANDLE* pSharedHandle) override;
  HRESULT CreateRenderTarget(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                             DWORD MultisampleQuality, BOOL Lockable, IDirect3DSurface9** ppSurface,
                             HANDLE* pSharedHandle) override;
  HRESULT CreateDepthStencilSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DMULTISAMPLE_TYPE MultiSample,
                                    DWORD MultisampleQuality, BOOL Discard, IDirect3DSurface9** ppSurface,
                                    HANDLE* pSharedHandle) override;
  HRESULT GetRenderTargetData(IDirect3DSurface9* pRenderTarget, IDirect3DSurface9* pDestSurface) override;
  HRESULT CreateOffscreenPlainSurface(UINT Width, UINT Height, D3DFORMAT Format, D3DPOOL Pool,
                                      IDirect3DSurface9** ppSurface, HANDLE* pSharedHandle) override;
  HRESULT SetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9* pRenderTarget) override;
  HRESULT GetRenderTarget(DWORD RenderTargetIndex, IDirect3DSurface9** ppRenderTarget) override;
  HRESULT SetDepthStencilSurface(IDirect3DSurface9* pNewZStencil) override;
  HRESULT GetDepthStencilSurface(IDirect3DSurface9** ppZStencilSurface) override;
  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT Clear(DWORD Count, const D3DRECT* pRects, DWORD Flags, D3DCOLOR Color, float Z, DWORD Stencil) override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE State, D3DMATRIX* pMatrix) override;
  HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE State, const D3DMATRIX* pMatrix) override;
  HRESULT SetViewport(const D3DVIEWPORT9* pViewport) override;
  HRESULT GetViewport(D3DVIEWPORT9* pViewport) override;
  HRESULT SetMaterial(const D3DMATERIAL9* pMaterial) override;
  HRESULT GetMaterial(D3DMATERIAL9* pMaterial) override;
  HRESULT SetLight(DWORD Index, const D3DLIGHT9* pLight) override;
  HRESULT GetLight(DWORD Index, D3DLIGHT9* pLight) override;
  HRESULT LightEnable(DWORD Index, BOOL Enable) override;
  HRESULT GetLightEnable(DWORD Index, BOOL* pEnable) override;
  HRESULT SetClipPlane(DWORD Index, const float* pPlane) override;
  HRESULT GetClipPlane(DWORD Index, float* pPlane) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE State, DWORD Value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE State, DWORD* pValue) override;
  HRESULT CreateStateBlock(D3DSTATEBLOCKTYPE Type, IDirect3DStateBlock9** ppSB) override;
  HRESULT BeginStateBlock() override;
  HRESULT EndStateBlock(IDirect3DStateBlock9** ppSB) override;
  HRESULT GetTexture(DWORD Stage, IDirect3DBaseTexture9** ppTexture) override;
  HRESULT SetTexture(DWORD Stage, IDirect3DBaseTexture9* pTexture) override;
  HRESULT GetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD* pValue) override;
  HRESULT SetTextureStageState(DWORD Stage, D3DTEXTURESTAGESTATETYPE Type, DWORD Value) override;
  HRESULT GetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD* pValue) override;
  HRESULT SetSamplerState(DWORD Sampler, D3DSAMPLERSTATETYPE Type, DWORD Value) override;
  HRESULT SetScissorRect(const RECT* pRect) override;
  HRESULT GetScissorRect(RECT* pRect) override;
  HRESULT DrawPrimitive(D3DPRIMITIVETYPE PrimitiveType, UINT StartVertex, UINT PrimitiveCount) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE Type, INT BaseVertexIndex, UINT MinVertexIndex, UINT NumVertices,
                               UINT startIndex, UINT primCount) override;
  HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT PrimitiveCount, const void* pVertexStreamZeroData,
                          UINT VertexStreamZeroStride) override;
  HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE PrimitiveType, UINT MinVertexIndex, UINT NumVertices,
                                 UINT PrimitiveCount, const void* pIndexData, D3DFORMAT IndexDataFormat,
                                 const void* pVertexStreamZeroData, UINT VertexStreamZeroStride) override;
  HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* pVertexElements,
                                  IDirect3DVertexDeclaration9** ppDecl) override;
  HRESULT SetVertexDeclaration(IDirect3DVertexDeclaration9* pDecl) override;
  HRESULT GetVertexDeclaration(IDirect3DVertexDeclaration9** ppDecl) override;
  HRESULT SetFVF(DWORD FVF) override;
  HRESULT GetFVF(DWORD* pFVF) override;
  HRESULT SetVertexShader(IDirect3DVertexShader9* pShader) override;
  HRESULT GetVertexShader(IDirect3DVertexShader9** ppShader) override;
  HRESULT SetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9* pStreamData, UINT OffsetInBytes,
                          UINT Stride) override;
  HRESULT GetStreamSource(UINT StreamNumber, IDirect3DVertexBuffer9** ppStreamData, UINT* pOffsetInBytes,
                          UINT* pStride) override;
  HRESULT SetIndices(IDirect3DIndexBuffer9* pIndexData) override;
  HRESULT GetIndices(IDirect3DIndexBuffer9** ppIndexData) override;
  HRESULT SetPixelShader(IDirect3DPixelShader9* pShader) override;
  HRESULT GetPixelShader(IDirect3DPixelShader9** ppShader) override;

  // ---- Used by the device's objects and the effect ----
  // Makes this device's context current on the calling thread.
  void MakeCurrent();
  // A program that replaces the fixed-function program while an effect pass
  // runs (0 returns to fixed function).
  void SetProgramOverride(unsigned program);
  // Default-pool resources alive; Reset refuses to run while any exist.
  void AddDefaultPoolResource(int delta) { m_defaultPoolResources += delta; }
  // Simulates a lost device: TestCooperativeLevel reports D3DERR_DEVICENOTRESET
  // until Reset succeeds (for tests of the application's reset path).
  void SimulateDeviceLoss() { m_lost = true; }
  const D3D9State& State() const { return m_state; }
  bool Recording() const { return m_isRecording; }
  SDL_Window* Window() const { return m_window; }
  // See D3D9BeginDrawLog.
  void BeginDrawLog(std::vector<unsigned long long>* log) {
    m_drawLog = log;
    m_drawLogUser = false;
    if (log) log->clear();
  }
  bool EndDrawLog() {
    m_drawLog = nullptr;
    return !m_drawLogUser;
  }
  // See D3D9SetPendingWork.
  void SetPendingWork(D3D9WorkHook hook, void* data) {
    m_pendingWork = hook;
    m_pendingWorkData = data;
  }
  void RunPendingWork() {
    if (m_pendingWork && !m_runningPendingWork) RunPendingWorkNow();
  }

 private:
  void LogDraw(bool indexed);
  void RunPendingWorkNow();
  D3D9WorkHook m_pendingWork = nullptr;
  void* m_pendingWorkData = nullptr;
  bool m_runningPendingWork = false;
  std::vector<unsigned long long>* m_drawLog = nullptr;
  bool m_drawLogUser = false;
  HRESULT CreateSwapBuffers();
  void DestroySwapBuffers();
  void SetDefaultState();
  void BindFramebuffer();
  void ApplyRenderStates();
  void ApplyTextures();
  void ApplySampler(DWORD s);
  bool PrepareDraw(D3DPRIMITIVETYPE type, UINT count, const uint8_t* upVertices, UINT upStride, UINT upBytes,
                   UINT* glMode, UINT* vertexCount);
  unsigned StreamUpload(int ring, const void* data, size_t bytes, size_t* offset);
  // Direct3D fills the last pixel of every line (D3DRS_LASTPIXEL, on by
  // default); OpenGL never does. These pick the line ends of a draw of n
  // vertices and ready a one-pixel point draw of them; false when none is due.
  bool BeginLastPixels(unsigned glMode, UINT n);
  void EndLastPixels();
  void UpdateDeviceUniforms();
  void UpdateFixedUniforms();
  template <class T>
  void Swap(T*& slot, T* value);

  IDirect3D9* m_d3d;
  UINT m_adapter;
  HWND m_focus;
  DWORD m_behaviour;
  SDL_Window* m_window = nullptr;
  void* m_context = nullptr;
  D3DPRESENT_PARAMETERS m_pp{};
  CD3D9Surface* m_backBuffer = nullptr;
  CD3D9Surface* m_autoDepth = nullptr;
  CD3D9Surface* m_renderTarget = nullptr;
  CD3D9Surface* m_depthStencil = nullptr;
  unsigned m_fbo = 0;
  unsigned m_vao = 0;
  unsigned m_samplers[D3D9_MAX_SAMPLERS] = {};
  // Ring buffers for drawing from user memory: vertices, indices.
  unsigned m_stream[2] = {};
  size_t m_streamSize[2] = {}, m_streamOffset[2] = {};
  unsigned m_deviceUbo = 0, m_fixedUbo = 0;
  bool m_inScene = false;
  bool m_lost = false;
  int m_defaultPoolResources = 0;
  unsigned m_programOverride = 0;
  D3D9State m_state;
  bool m_isRecording = false;
  D3D9State m_recordState;  // receives the Set calls while a block is recorded
  D3D9StateMask m_recordMask;
  D3D9State& Target() { return m_isRecording ? m_recordState : m_state; }
  std::unique_ptr<CD3D9FixedFunction> m_fixed;
  // Dirty marks.
  // The window size the last picture was presented at.
  int m_windowWidth = 0, m_windowHeight = 0;
  bool m_rsDirty = true, m_texturesDirty = true, m_layoutDirty = true, m_fixedDirty = true,
       m_deviceUniformsDirty = true, m_fbDirty = true, m_fixedUniformsDirty = true;
  bool m_samplerDirty[D3D9_MAX_SAMPLERS];
  unsigned m_boundProgram = 0;
  D3D9VertexInputs m_inputs;
  unsigned m_fixedProgram = 0;
  uint8_t m_fixedPrim = 0;  // the primitive the fixed program was keyed for, when it matters
  D3D9FixedKey m_fixedKey{};
  std::vector<int> m_lastEnds, m_lastCounts;
  std::vector<const void*> m_lastOffsets;
  std::vector<int> m_lastBases;
};

// The device behind an interface pointer made by this library (null otherwise).
CD3D9Device* D3D9DeviceFrom(IDirect3DDevice9* device);
