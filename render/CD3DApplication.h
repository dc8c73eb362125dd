// The host of the one Direct3D device: enumeration of adapters, device types
// and display modes, creation with its presentation parameters, drawing and
// presenting a frame, resets after a loss or a resize, and the switch
// between windowed and full-screen presentation. The application derives
// from it and supplies the windows and the device hooks.
#pragma once
#include <string>

#include "platform/d3d9/d3d9.h"
#include "platform/win32/Window.h"

// Every drawing routine reaches Direct3D through this reference.
extern IDirect3DDevice9* g_pDevice;

struct HostMode {
  DWORD width;
  DWORD height;
  D3DFORMAT format;
  DWORD behavior;
  D3DFORMAT depthStencilFormat;
};

struct HostDevice {
  static constexpr int kMaxModes = 150;
  D3DDEVTYPE deviceType;
  D3DCAPS9 caps;
  const char* description;
  BOOL canDoWindowed;
  DWORD modeCount;
  HostMode modes[kMaxModes];
  DWORD currentMode;
  BOOL windowed;
  D3DMULTISAMPLE_TYPE windowedMultiSample;
  D3DMULTISAMPLE_TYPE fullscreenMultiSample;
};

struct HostAdapter {
  static constexpr int kMaxDevices = 5;
  D3DADAPTER_IDENTIFIER9 identifier;
  D3DDISPLAYMODE desktopMode;
  DWORD deviceCount;
  HostDevice devices[kMaxDevices];
  DWORD currentDevice;
};

// Failure codes with their own message text.
enum : HRESULT {
  kHostNoDirect3D = (HRESULT)0x82000001,
  kHostNoCompatibleDevices = (HRESULT)0x82000003,
  kHostNoWindowableDevices = (HRESULT)0x82000004,
  kHostNoHardwareDevice = (HRESULT)0x82000005,
  kHostHalNotCompatible = (HRESULT)0x82000006,
  kHostNoWindowedHal = (HRESULT)0x82000007,
  kHostNoDesktopHal = (HRESULT)0x82000008,
  kHostNoHalThisMode = (HRESULT)0x82000009,
  kHostNonZeroRefCount = (HRESULT)0x8200000A,
  kHostMediaNotFound = (HRESULT)0x8200000B,
  kHostResetFailed = (HRESULT)0x8200000C,
  kHostNullRefDevice = (HRESULT)0x8200000D,
};

enum HostMessageKind { kMsgWarning = 0, kMsgFatal = 1, kMsgWarnSwitchToRef = 2 };

class CD3DApplication {
 public:
  static constexpr int kMaxAdapters = 10;

  CD3DApplication();
  virtual ~CD3DApplication();

  virtual HRESULT AdjustWindowForChange();
  virtual HRESULT AcceptDevice(D3DCAPS9* caps, DWORD behavior, D3DFORMAT format) { return S_OK; }
  virtual HRESULT OnSceneInit() { return S_OK; }
  virtual HRESULT OnDeviceCreated() { return S_OK; }
  virtual HRESULT OnDeviceRestored() { return S_OK; }
  virtual HRESULT OnFrameMove() { return S_OK; }
  virtual HRESULT OnRender() { return S_OK; }
  virtual HRESULT OnDeviceInvalidated() { return S_OK; }
  virtual HRESULT OnDeviceDeleted() { return S_OK; }
  virtual HRESULT OnSceneCleanup() { return S_OK; }
  virtual HRESULT CreateHost(HINSTANCE instance);
  virtual int RunLoop();
  virtual LRESULT HandleMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
  virtual void SetPaused(bool pause);

  HRESULT EnumerateDevices();
  HRESULT ChooseDepthFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT* depthFormat);
  HRESULT CreateEnvironment(bool firstAttemptNoMultisample);
  HRESULT RenderAndPresent();
  HRESULT ResetEnvironment();
  HRESULT SwitchFullscreen();
  HRESULT SwitchToWindowed();
  HRESULT DestroyEnvironment();
  HRESULT ShowErrorMessage(HRESULT code, int kind);
  // Device selection (the host's own dialog); false when cancelled.
  HRESULT RunDeviceDialog();

  // The message text of a failure code (without the tail of its kind).
  static std::string ErrorText(HRESULT code);

  HostAdapter adapters[kMaxAdapters];
  DWORD adapterCount = 0;
  DWORD currentAdapter = 0;
  BOOL windowed = FALSE;
  BOOL active = FALSE;
  BOOL ready = FALSE;
  BOOL hasFocus = FALSE;
  BOOL frameMoving = TRUE;
  BOOL singleStep = FALSE;
  D3DPRESENT_PARAMETERS presentParams{};
  HWND deviceWindow = nullptr;
  HWND focusWindow = nullptr;
  void* savedMenu = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  D3DCAPS9 deviceCaps{};
  D3DSURFACE_DESC backBufferDesc{};
  DWORD creationBehavior = 0;
  DWORD savedWindowStyle = 0;
  RECT windowBounds{};
  RECT clientRect{};
  float time = 0, elapsedTime = 0;
  float framesPerSecond = 0;
  char deviceStats[90] = {};
  char frameStats[90] = {};
  std::string windowTitle = "D3D9 Application";
  BOOL useDepthBuffer = FALSE;
  DWORD minDepthBits = 15;
  DWORD minStencilBits = 0;
  DWORD creationWidth = 1280, creationHeight = 720;
  BOOL showCursorWhenFullscreen = FALSE;
  BOOL clipCursorWhenFullscreen = TRUE;

 protected:
  HostDevice& CurrentDevice() { return adapters[currentAdapter].devices[adapters[currentAdapter].currentDevice]; }
  HostMode& CurrentMode() { return CurrentDevice().modes[CurrentDevice().currentMode]; }
  void ReleaseDevice();
  void ApplyCursorSettings();
  // With frame moving off, the next frame still advances once.
  void StepOnceWhileStopped();
  void RestoreWindowBounds();

 public:
  // Releases the device and creates it anew for the current adapter, device and mode.
  HRESULT RecreateDevice(bool firstAttemptNoMultisample);
};

// The host of this process (the last one constructed).
CD3DApplication* GetD3DHost();
// The back-buffer size: the host's description, else the device's back buffer.
void GetBackBufferSize(UINT& width, UINT& height);
// Message procedure of the host's own window.
LRESULT HostWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Releases and re-creates the host's device with the given first attempt.
HRESULT RecreateAppDevice(bool firstAttemptNoMultisample);

// The frame timer: application time runs while started; absolute time always.
enum TimerCommand { kTimerReset, kTimerStart, kTimerStop, kTimerAdvance, kTimerAbsolute, kTimerAppTime, kTimerElapsed };
float FrameTimer(TimerCommand command);
