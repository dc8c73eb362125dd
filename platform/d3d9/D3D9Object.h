// IDirect3D9: adapters and display modes answered from SDL's video displays,
// and device creation on an SDL window.
#pragma once
#include "platform/d3d9/D3D9Unknown.h"
#include "platform/d3d9/d3d9.h"

// Keeps no adapter data of its own: the methods ask SDL afresh on each call, so results follow
// displays being plugged in or removed. The methods that return an HRESULT give D3DERR_INVALIDCALL
// for an adapter index out of range, and mostly D3DERR_NOTAVAILABLE for a request that is valid
// but unsupported.
class CD3D9Object : public CD3D9Unknown<IDirect3D9> {
 public:
  CD3D9Object();
  ~CD3D9Object() override;
  UINT GetAdapterCount() override;
  HRESULT GetAdapterIdentifier(UINT Adapter, DWORD Flags, D3DADAPTER_IDENTIFIER9* pIdentifier) override;
  // Returns 0 both for a bad adapter and for an unsupported format, as it has no error code to
  // give.
  UINT GetAdapterModeCount(UINT Adapter, D3DFORMAT Format) override;
  HRESULT EnumAdapterModes(UINT Adapter, D3DFORMAT Format, UINT Mode, D3DDISPLAYMODE* pMode) override;
  HRESULT GetAdapterDisplayMode(UINT Adapter, D3DDISPLAYMODE* pMode) override;
  HRESULT CheckDeviceType(UINT Adapter, D3DDEVTYPE DevType, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat,
                          BOOL bWindowed) override;
  HRESULT CheckDeviceFormat(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat, DWORD Usage,
                            D3DRESOURCETYPE RType, D3DFORMAT CheckFormat) override;
  HRESULT CheckDeviceMultiSampleType(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT SurfaceFormat, BOOL Windowed,
                                     D3DMULTISAMPLE_TYPE MultiSampleType, DWORD* pQualityLevels) override;
  HRESULT CheckDepthStencilMatch(UINT Adapter, D3DDEVTYPE DeviceType, D3DFORMAT AdapterFormat,
                                 D3DFORMAT RenderTargetFormat, D3DFORMAT DepthStencilFormat) override;
  HRESULT GetDeviceCaps(UINT Adapter, D3DDEVTYPE DeviceType, D3DCAPS9* pCaps) override;
  // Tries the window in the parameters before the focus window, and fails when neither resolves to
  // an SDL window.
  HRESULT CreateDevice(UINT Adapter, D3DDEVTYPE DeviceType, HWND hFocusWindow, DWORD BehaviorFlags,
                       D3DPRESENT_PARAMETERS* pPresentationParameters,
                       IDirect3DDevice9** ppReturnedDeviceInterface) override;

  // The capabilities of the one device type this library provides (HAL).
  static void FillCaps(UINT adapter, D3DCAPS9* caps);
  // Static, so a handle can be resolved without an instance; the result is borrowed and must not
  // be destroyed by the caller.
  static SDL_Window* WindowOf(HWND hWnd);

 private:
  bool m_ownsVideo = false;
};
