/*
 * Enumerates display adapters, creates a Direct3D 9 device for the chosen mode, draws frames and
 * rebuilds the device after a loss or a mode switch. CreateHost runs the enumeration, window
 * setup, scene initialisation and CreateEnvironment in that order; RenderAndPresent then handles
 * one frame per call. Device resources follow the hooks: created and restored after a new device,
 * invalidated before a reset and restored after it, invalidated and deleted before release. The
 * current adapter, device, mode, `windowed` flag and presentation parameters are shared by these
 * paths and must agree.
 */
#include "render/CD3DApplication.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/win32/MessageBox.h"

// Mirrors the host's device pointer without holding a reference of its own, so it must be set and
// cleared together with it.
IDirect3DDevice9* g_pDevice = nullptr;

namespace {

CD3DApplication* g_host = nullptr;
// Number of pauses not yet resumed; the host is ready again when it returns to zero.
int g_pauseCount = 0;
// Frames drawn since g_lastStatsTime, for the rate computed about once a second.
DWORD g_frames = 0;
float g_lastStatsTime = 0;

constexpr int kMaxCollectedModes = 100;
constexpr int kMaxFormats = 20;

// Format descending (as a signed number), then width, then height ascending.
bool CompareDisplayModes(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
  if ((int)a.Format != (int)b.Format) return (int)a.Format > (int)b.Format;
  if (a.Width != b.Width) return a.Width < b.Width;
  return a.Height < b.Height;
}

const char* DepthFormatName(D3DFORMAT f) {
  switch (f) {
    case D3DFMT_D16: return " (D16)";
    case D3DFMT_D16_LOCKABLE: return " (D16_LOCKABLE)";
    case D3DFMT_D15S1: return " (D15S1)";
    case D3DFMT_D24X8: return " (D24X8)";
    case D3DFMT_D24S8: return " (D24S8)";
    case D3DFMT_D24X4S4: return " (D24X4S4)";
    case D3DFMT_D32: return " (D32)";
    default: return "";
  }
}

}  // namespace

// One clock for the whole process, since its state is static. It starts out stopped, and while it
// is stopped application time stays frozen at stoppedAt.
float FrameTimer(TimerCommand command) {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point origin = Clock::now();
  static double stoppedAt = 0, lastElapsed = 0, base = 0;
  static bool stopped = true;
  const double now = std::chrono::duration<double>(Clock::now() - origin).count();
  const double current = stopped ? stoppedAt : now;
  switch (command) {
    case kTimerReset:
      base = lastElapsed = current;
      stoppedAt = now;
      return 0;
    case kTimerStart:
      // Moves the base by the length of the stop, so application time resumes where it froze.
      // Stopped at 5 and started at 8, the base grows by 3.
      if (stopped) base += now - stoppedAt;
      stopped = false;
      // Keeps the stopped period out of the next elapsed value.
      lastElapsed = now;
      return 0;
    case kTimerStop:
      // A second stop must keep the first stop time, or application time would jump ahead.
      if (!stopped) {
        stoppedAt = now;
        lastElapsed = now;
        stopped = true;
      }
      return 0;
    case kTimerAdvance:
      // Steps the frozen clock by a tenth of a second. A running clock does not read this value,
      // and the next stop overwrites it.
      stoppedAt += 0.1;
      return 0;
    case kTimerAbsolute: return (float)now;
    case kTimerAppTime: return (float)(current - base);
    // Reading consumes the interval: a second call right after gets nearly zero, so one place per
    // frame should ask.
    case kTimerElapsed: {
      const double e = current - lastElapsed;
      lastElapsed = current;
      return (float)e;
    }
  }
  return 0;
}

CD3DApplication* GetD3DHost() { return g_host; }

// Prefers the description stored at the last create or reset and asks the device when there is
// none. Both sizes are 0 when neither is available.
void GetBackBufferSize(UINT& width, UINT& height) {
  width = height = 0;
  if (g_host && g_host->backBufferDesc.Width) {
    width = g_host->backBufferDesc.Width;
    height = g_host->backBufferDesc.Height;
    return;
  }
  if (!g_pDevice) return;
  IDirect3DSurface9* back = nullptr;
  if (SUCCEEDED(g_pDevice->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
    D3DSURFACE_DESC d;
    if (SUCCEEDED(back->GetDesc(&d))) {
      width = d.Width;
      height = d.Height;
    }
    // GetBackBuffer adds a reference, and a back buffer still referenced makes a later device
    // reset fail.
    back->Release();
  }
}

CD3DApplication::CD3DApplication() {
  // Clearing by bytes, here and in the enumeration, requires HostAdapter and HostDevice to stay
  // plain data without strings or containers.
  std::memset(adapters, 0, sizeof adapters);
  g_host = this;
}

CD3DApplication::~CD3DApplication() {
  // A host constructed later may have taken over the pointer; it must not be cleared then.
  if (g_host == this) g_host = nullptr;
}

std::string CD3DApplication::ErrorText(HRESULT code) {
  switch (code) {
    case kHostNoDirect3D:
      return "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is correctly "
             "installed on your\nsystem.  Also make sure that this program\nwas compiled with header files that "
             "match\nthe installed DirectX DLLs.";
    case kHostNoCompatibleDevices: return "Could not find any compatible Direct3D\ndevices.";
    case kHostNoWindowableDevices:
      return "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
             "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample.";
    case kHostNoHardwareDevice: return "No hardware-accelerated Direct3D devices\nwere found.";
    case kHostHalNotCompatible:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator.";
    case kHostNoWindowedHal:
      return "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to "
             "see a\nlist of available devices and modes.";
    case kHostNoDesktopHal:
      return "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
             "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes.";
    case kHostNoHalThisMode:
      return "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with "
             "the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available "
             "devices and modes.";
    case kHostNonZeroRefCount:
      return "A D3D object has a non-zero reference\ncount (meaning things were not properly\ncleaned up).";
    case kHostMediaNotFound: return "Could not load required media.";
    case kHostResetFailed: return "Could not reset the Direct3D device.";
    case kHostNullRefDevice:
      return "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
             "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
             "full\nreference device.\n";
    case E_OUTOFMEMORY: return "Not enough memory.";
    case D3DERR_OUTOFVIDEOMEMORY: return "Not enough video memory.";
    default:
      return "Generic application error. Enable\ndebug output for detailed information.";
  }
}

// Returns the code it was given, so callers can report and return in one statement.
HRESULT CD3DApplication::ShowErrorMessage(HRESULT code, int kind) {
  std::string text = ErrorText(code);
  UINT type = MB_ICONWARNING | MB_OK;
  if (kind == kMsgFatal) {
    text += "\n\nThis sample will now exit.";
    type = MB_ICONERROR | MB_OK;
  } else if (kind == kMsgWarnSwitchToRef) {
    text += "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\nDirect3D "
            "feature set, but runs very slowly.";
  }
  MessageBox(nullptr, text.c_str(), windowTitle.c_str(), type);
  // SendMessage returns after the window procedure has handled WM_CLOSE, so callers continue after
  // the close handling has run.
  if (kind == kMsgFatal && deviceWindow) SendMessage(deviceWindow, WM_CLOSE, 0, 0);
  return code;
}

HRESULT CD3DApplication::CreateHost(HINSTANCE) {
  d3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!d3d) return ShowErrorMessage(kHostNoDirect3D, kMsgFatal);
  HRESULT hr = EnumerateDevices();
  if (FAILED(hr)) {
    d3d->Release();
    d3d = nullptr;
    return ShowErrorMessage(hr, kMsgFatal);
  }
  // A window set before this call is kept, and the focus window defaults to the device window.
  if (!deviceWindow) {
    deviceWindow = CreateWindowWithProc(windowTitle.c_str(), WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME |
                                                                 WS_MINIMIZEBOX,
                                        (int)creationWidth, (int)creationHeight, HostWindowProc);
  }
  if (!focusWindow) focusWindow = deviceWindow;
  // Style and bounds are recorded before the first change, so that windowed mode can be restored
  // from them. The client rectangle sizes the windowed back buffer.
  savedWindowStyle = (DWORD)GetWindowLong(deviceWindow, GWL_STYLE);
  GetWindowRect(deviceWindow, &windowBounds);
  GetClientRect(deviceWindow, &clientRect);
  FrameTimer(kTimerStart);
  // Scene setup runs before the device exists, so device resources belong in the later device
  // hooks.
  hr = OnSceneInit();
  if (SUCCEEDED(hr)) hr = CreateEnvironment(false);
  if (FAILED(hr)) {
    if (d3d) d3d->Release();
    d3d = nullptr;
    return ShowErrorMessage(hr, kMsgFatal);
  }
  ready = TRUE;
  return S_OK;
}

HRESULT CD3DApplication::EnumerateDevices() {
  bool halExists = false, halWindowed = false, halDesktop = false, halUsable = false;
  adapterCount = 0;
  const UINT reported = d3d->GetAdapterCount();
  for (UINT a = 0; a < reported && adapterCount < (DWORD)kMaxAdapters; ++a) {
    HostAdapter& adapter = adapters[adapterCount];
    // The slot is cleared each time because an adapter without a usable device does not advance
    // adapterCount, and the next adapter reuses it.
    std::memset(&adapter, 0, sizeof adapter);
    d3d->GetAdapterIdentifier(a, 0, &adapter.identifier);
    d3d->GetAdapterDisplayMode(a, &adapter.desktopMode);
    // Distinct modes of at least 640 x 400; refresh rates are not kept.
    std::vector<D3DDISPLAYMODE> modes;
    // The desktop format goes in first. Index 0 therefore tells below whether a device can draw in
    // a window.
    std::vector<D3DFORMAT> formats{adapter.desktopMode.Format};
    const UINT modeCount = d3d->GetAdapterModeCount(a, D3DFMT_X8R8G8B8);
    for (UINT m = 0; m < modeCount; ++m) {
      D3DDISPLAYMODE mode;
      if (FAILED(d3d->EnumAdapterModes(a, D3DFMT_X8R8G8B8, m, &mode))) continue;
      if (mode.Width < 640 || mode.Height < 400) continue;
      // Modes that differ just in refresh rate count as one: 1024 x 768 at 60 and at 75 Hz leave a
      // single entry.
      bool seen = false;
      for (const auto& c : modes)
        seen |= c.Width == mode.Width && c.Height == mode.Height && c.Format == mode.Format;
      if (seen || (int)modes.size() >= kMaxCollectedModes) continue;
      mode.RefreshRate = 0;
      modes.push_back(mode);
      if (std::find(formats.begin(), formats.end(), mode.Format) == formats.end() &&
          (int)formats.size() < kMaxFormats)
        formats.push_back(mode.Format);
    }
    std::sort(modes.begin(), modes.end(), CompareDisplayModes);

    // HAL comes before REF so that the final search meets hardware first.
    const D3DDEVTYPE types[2] = {D3DDEVTYPE_HAL, D3DDEVTYPE_REF};
    const char* names[2] = {"HAL", "REF"};
    for (int t = 0; t < 2 && adapter.deviceCount < (DWORD)HostAdapter::kMaxDevices; ++t) {
      HostDevice& dev = adapter.devices[adapter.deviceCount];
      std::memset(&dev, 0, sizeof dev);
      dev.deviceType = types[t];
      d3d->GetDeviceCaps(a, types[t], &dev.caps);
      dev.description = names[t];
      std::vector<bool> confirmed(formats.size(), false);
      std::vector<DWORD> behavior(formats.size(), 0);
      std::vector<D3DFORMAT> depth(formats.size(), D3DFMT_UNKNOWN);
      for (size_t f = 0; f < formats.size(); ++f) {
        if (FAILED(d3d->CheckDeviceType(a, types[t], formats[f], formats[f], FALSE))) continue;
        if (types[t] == D3DDEVTYPE_HAL) {
          // These flags record how far hardware support got; they choose the explanation shown if
          // the reference device is selected.
          halExists = halWindowed = true;
          if (f == 0) halDesktop = true;
        }
        // The options run from pure hardware through hardware to mixed processing, and the first
        // that AcceptDevice agrees to is kept. A pure device is requested together with hardware
        // vertex processing because Direct3D demands the pair.
        if (dev.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
          if ((dev.caps.DevCaps & D3DDEVCAPS_PUREDEVICE) &&
              SUCCEEDED(AcceptDevice(&dev.caps, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE,
                                     formats[f]))) {
            behavior[f] = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
            confirmed[f] = true;
          } else if (SUCCEEDED(AcceptDevice(&dev.caps, D3DCREATE_HARDWARE_VERTEXPROCESSING, formats[f]))) {
            behavior[f] = D3DCREATE_HARDWARE_VERTEXPROCESSING;
            confirmed[f] = true;
          } else if (SUCCEEDED(AcceptDevice(&dev.caps, D3DCREATE_MIXED_VERTEXPROCESSING, formats[f]))) {
            behavior[f] = D3DCREATE_MIXED_VERTEXPROCESSING;
            confirmed[f] = true;
          }
        }
        // Software processing is tried just for devices without hardware transform and lighting.
        if (!confirmed[f] && !(dev.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) &&
            SUCCEEDED(AcceptDevice(&dev.caps, D3DCREATE_SOFTWARE_VERTEXPROCESSING, formats[f]))) {
          behavior[f] = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
          confirmed[f] = true;
        }
        // A format without a matching depth buffer is dropped when depth is needed, so its modes
        // are not listed.
        if (confirmed[f] && useDepthBuffer && FAILED(ChooseDepthFormat(a, types[t], formats[f], &depth[f])))
          confirmed[f] = false;
      }
      for (const auto& mode : modes) {
        // Looks up the mode's format to give the mode the behaviour and depth format confirmed for
        // it.
        const size_t f = (size_t)(std::find(formats.begin(), formats.end(), mode.Format) - formats.begin());
        if (f >= formats.size() || !confirmed[f] || dev.modeCount >= (DWORD)HostDevice::kMaxModes) continue;
        dev.modes[dev.modeCount++] = HostMode{mode.Width, mode.Height, mode.Format, behavior[f], depth[f]};
        if (types[t] == D3DDEVTYPE_HAL) halUsable = true;
      }
      // Prefers 640 x 480. A 16-bit match ends the search, while another format can be replaced by
      // a later match. Without any match the index stays 0 from the clearing above, the first mode
      // in sort order.
      for (DWORD m = 0; m < dev.modeCount; ++m) {
        if (dev.modes[m].width != 640 || dev.modes[m].height != 480) continue;
        dev.currentMode = m;
        const D3DFORMAT f = dev.modes[m].format;
        if (f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5) break;
      }
      // A window shares the desktop's format, so that format alone decides.
      if (confirmed[0]) dev.canDoWindowed = dev.windowed = TRUE;
      // A device without modes does not advance the count, and the next type overwrites its slot.
      if (dev.modeCount > 0) ++adapter.deviceCount;
    }
    if (adapter.deviceCount > 0) ++adapterCount;
  }
  if (adapterCount == 0) return kHostNoCompatibleDevices;
  for (DWORD a = 0; a < adapterCount; ++a) {
    for (DWORD d = 0; d < adapters[a].deviceCount; ++d) {
      // The first device able to run in a window is selected and the search ends there.
      if (!adapters[a].devices[d].windowed) continue;
      currentAdapter = a;
      adapters[a].currentDevice = d;
      windowed = TRUE;
      if (adapters[a].devices[d].deviceType == D3DDEVTYPE_REF) {
        HRESULT why = kHostNoHalThisMode;
        // Tests the stages in order, so the message names the earliest one that hardware did not
        // pass.
        if (!halExists) why = kHostNoHardwareDevice;
        else if (!halUsable) why = kHostHalNotCompatible;
        else if (!halWindowed) why = kHostNoWindowedHal;
        else if (!halDesktop) why = kHostNoDesktopHal;
        ShowErrorMessage(why, kMsgWarnSwitchToRef);
      }
      return S_OK;
    }
  }
  return kHostNoWindowableDevices;
}

HRESULT CD3DApplication::ChooseDepthFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT* depthFormat) {
  struct Candidate {
    D3DFORMAT format;
    DWORD maxDepth, maxStencil;
  };
  const Candidate candidates[] = {{D3DFMT_D16, 16, 0},    {D3DFMT_D15S1, 15, 1},   {D3DFMT_D24X8, 24, 0},
                                  {D3DFMT_D24S8, 24, 8},  {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0}};
  // The table order is the preference: the first format with enough bits that passes both checks
  // wins. A minimum of 16 and 0 bits starts at D16; 24 and 8 leaves just D24S8.
  for (const Candidate& c : candidates) {
    if (minDepthBits > c.maxDepth || minStencilBits > c.maxStencil) continue;
    if (SUCCEEDED(d3d->CheckDeviceFormat(adapter, type, adapterFormat, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE,
                                         c.format)) &&
        SUCCEEDED(d3d->CheckDepthStencilMatch(adapter, type, adapterFormat, adapterFormat, c.format))) {
      *depthFormat = c.format;
      return S_OK;
    }
  }
  return E_FAIL;
}

HRESULT CD3DApplication::AdjustWindowForChange() {
  // Changes the style alone; RestoreWindowBounds puts size and position back.
  if (windowed) {
    SetWindowLong(deviceWindow, GWL_STYLE, (LONG)savedWindowStyle);
    savedMenu = nullptr;
  } else {
    SetWindowLong(deviceWindow, GWL_STYLE, (LONG)(WS_POPUP | WS_SYSMENU | WS_VISIBLE));
  }
  return S_OK;
}

void CD3DApplication::ReleaseDevice() {
  if (device) device->Release();
  device = nullptr;
  g_pDevice = nullptr;
}

// Runs after each successful create or reset. Full screen confines the cursor to the window's
// rectangle, and a null rectangle in windowed mode frees it again.
void CD3DApplication::ApplyCursorSettings() {
  if (!windowed && showCursorWhenFullscreen) ShowCursor(TRUE);
  if (clipCursorWhenFullscreen) {
    if (!windowed) {
      RECT r;
      GetWindowRect(deviceWindow, &r);
      ClipCursor(&r);
    } else {
      ClipCursor(nullptr);
    }
  }
}

HRESULT CD3DApplication::CreateEnvironment(bool firstAttemptNoMultisample) {
  HostAdapter& adapter = adapters[currentAdapter];
  HostDevice& dev = CurrentDevice();
  HostMode& mode = CurrentMode();
  AdjustWindowForChange();
  // Fields not set below, such as the refresh rate and flags, must be zero.
  std::memset(&presentParams, 0, sizeof presentParams);
  presentParams.Windowed = dev.windowed;
  presentParams.BackBufferCount = 1;
  presentParams.EnableAutoDepthStencil = useDepthBuffer;
  presentParams.AutoDepthStencilFormat = mode.depthStencilFormat;
  presentParams.hDeviceWindow = deviceWindow;
  // In a window the buffer follows the client area and the desktop format; full screen uses the
  // chosen mode.
  if (windowed) {
    presentParams.BackBufferWidth = (UINT)(clientRect.right - clientRect.left);
    presentParams.BackBufferHeight = (UINT)(clientRect.bottom - clientRect.top);
    presentParams.BackBufferFormat = adapter.desktopMode.Format;
  } else {
    presentParams.BackBufferWidth = mode.width;
    presentParams.BackBufferHeight = mode.height;
    presentParams.BackBufferFormat = mode.format;
  }
  if (dev.caps.PrimitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE) ShowErrorMessage(kHostNullRefDevice, kMsgWarning);
  // The behaviour the enumeration chose for this mode is used as it stands.
  const DWORD behavior = mode.behavior;
  HRESULT hr = E_FAIL;
  // Tries multisample types from 8 down to 0 and keeps the first one that CreateDevice accepts.
  // With firstAttemptNoMultisample it makes a single attempt without multisampling.
  for (int n = firstAttemptNoMultisample ? 0 : 8; n >= 0; --n) {
    presentParams.MultiSampleType = (D3DMULTISAMPLE_TYPE)n;
    presentParams.MultiSampleQuality = n > 0 ? 1 : 0;
    // Direct3D 9 allows multisampling just with this swap effect.
    presentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    hr = d3d->CreateDevice(currentAdapter, dev.deviceType, focusWindow, behavior, &presentParams, &device);
    if (SUCCEEDED(hr)) break;
  }
  if (SUCCEEDED(hr)) {
    // Set before the hooks run, so code that uses the global pointer works inside them.
    g_pDevice = device;
    if (windowed)
      RestoreWindowBounds();
    device->GetDeviceCaps(&deviceCaps);
    creationBehavior = behavior;
    std::string stats = dev.deviceType == D3DDEVTYPE_REF ? "REF" : dev.deviceType == D3DDEVTYPE_HAL ? "HAL" : "SW";
    const bool hal = dev.deviceType == D3DDEVTYPE_HAL;
    // A pure device also carries the hardware bit, so the combined test has to come before the
    // plain hardware one.
    if ((behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING) && (behavior & D3DCREATE_PUREDEVICE))
      stats += hal ? " (pure hw vp)" : " (simulated pure hw vp)";
    else if (behavior & D3DCREATE_HARDWARE_VERTEXPROCESSING)
      stats += hal ? " (hw vp)" : " (simulated hw vp)";
    else if (behavior & D3DCREATE_MIXED_VERTEXPROCESSING)
      stats += hal ? " (mixed vp)" : " (simulated mixed vp)";
    else if (behavior & D3DCREATE_SOFTWARE_VERTEXPROCESSING)
      stats += " (sw vp)";
    if (hal) stats += std::string(": ") + adapter.identifier.Description;
    std::snprintf(deviceStats, sizeof deviceStats, "%s", stats.c_str());
    IDirect3DSurface9* back = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
      back->GetDesc(&backBufferDesc);
      back->Release();
    }
    ApplyCursorSettings();
    // Creation comes before restoration, as later resets repeat just the second step.
    hr = OnDeviceCreated();
    if (SUCCEEDED(hr)) hr = OnDeviceRestored();
    if (SUCCEEDED(hr)) {
      active = TRUE;
      return S_OK;
    }
    // Both clean-up hooks run even if creation failed early, so they must cope with resources that
    // were not made. They come before the release because those resources can hold references to
    // the device.
    OnDeviceInvalidated();
    OnDeviceDeleted();
    ReleaseDevice();
  }
  // Fall back to the reference device of adapter 0 when the hardware failed.
  if (dev.deviceType == D3DDEVTYPE_HAL) {
    // The reference device is looked for on adapter 0 whichever adapter failed, and its windowed
    // setting replaces the present one.
    currentAdapter = 0;
    HostAdapter& first = adapters[0];
    for (DWORD d = 0; d < first.deviceCount; ++d)
      if (first.devices[d].deviceType == D3DDEVTYPE_REF) {
        first.currentDevice = d;
        windowed = first.devices[d].windowed;
        break;
      }
    // The loop may have found no reference device, so the selection is checked before relying on
    // it.
    if (first.devices[first.currentDevice].deviceType == D3DDEVTYPE_REF) {
      RestoreWindowBounds();
      AdjustWindowForChange();
      ShowErrorMessage(hr, kMsgWarnSwitchToRef);
      // Recurses at most once: the device is now a reference device, so the fallback branch is not
      // entered again.
      return CreateEnvironment(false);
    }
  }
  return hr;
}

HRESULT CD3DApplication::RenderAndPresent() {
  if (!device) return E_FAIL;
  HRESULT hr = device->TestCooperativeLevel();
  if (FAILED(hr)) {
    // A lost device cannot be reset yet. Reporting success lets the caller keep calling until it
    // can.
    if (hr == D3DERR_DEVICELOST) return S_OK;
    if (hr == D3DERR_DEVICENOTRESET) {
      // The desktop format may have changed while the device was lost, and the windowed back
      // buffer has to match it.
      if (windowed) {
        d3d->GetAdapterDisplayMode(currentAdapter, &adapters[currentAdapter].desktopMode);
        presentParams.BackBufferFormat = adapters[currentAdapter].desktopMode.Format;
      }
      // This call ends with the reset; drawing resumes with the next one.
      return ResetEnvironment();
    }
    return hr;
  }
  const float appTime = FrameTimer(kTimerAppTime);
  const float elapsed = FrameTimer(kTimerElapsed);
  // While the scene runs, a frame with no time passed is skipped. A stopped scene also has zero
  // elapsed time but must still be redrawn.
  if (elapsed == 0.0f && frameMoving) return S_OK;
  if (frameMoving || singleStep) {
    time = appTime;
    elapsedTime = elapsed;
    hr = OnFrameMove();
    if (FAILED(hr)) return hr;
    // Cleared after a successful move, so a failed single step stays pending.
    singleStep = FALSE;
  }
  hr = OnRender();
  if (FAILED(hr)) return hr;
  ++g_frames;
  const float now = FrameTimer(kTimerAbsolute);
  // 60 frames counted over 1.2 seconds give 50 frames per second. The text then stays unchanged
  // until the next interval ends.
  if (now - g_lastStatsTime > 1.0f) {
    framesPerSecond = (float)g_frames / (now - g_lastStatsTime);
    g_lastStatsTime = now;
    g_frames = 0;
    const HostAdapter& adapter = adapters[currentAdapter];
    // The depth shown comes from the desktop format: X8R8G8B8 counts as 32 bits and the rest as
    // 16.
    const int bits = adapter.desktopMode.Format == D3DFMT_X8R8G8B8 ? 32 : 16;
    std::string text;
    char buf[90];
    std::snprintf(buf, sizeof buf, "%.02f fps (%dx%dx%d)", framesPerSecond, (int)backBufferDesc.Width,
                  (int)backBufferDesc.Height, bits);
    text = buf;
    if (useDepthBuffer) text += DepthFormatName(CurrentMode().depthStencilFormat);
    const HostDevice& dev = CurrentDevice();
    const int samples = (int)(windowed ? dev.windowedMultiSample : dev.fullscreenMultiSample);
    if (samples >= 2 && samples <= 16) {
      std::snprintf(buf, sizeof buf, " (%dx Multisample)", samples);
      text += buf;
    }
    std::snprintf(frameStats, sizeof frameStats, "%s", text.c_str());
  }
  // The result is not needed here, because a lost device is noticed by TestCooperativeLevel on the
  // next call.
  device->Present(nullptr, nullptr, nullptr, nullptr);
  return S_OK;
}

HRESULT CD3DApplication::ResetEnvironment() {
  // Reset fails while resources in the default pool exist, so the hook has to release them first
  // and OnDeviceRestored makes them again.
  HRESULT hr = OnDeviceInvalidated();
  if (FAILED(hr)) return hr;
  hr = device ? device->Reset(&presentParams) : E_FAIL;
  if (FAILED(hr)) return hr;
  IDirect3DSurface9* back = nullptr;
  // The size or format may differ after a reset, so the stored description is read again.
  if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) && back) {
    back->GetDesc(&backBufferDesc);
    back->Release();
  }
  ApplyCursorSettings();
  hr = OnDeviceRestored();
  if (FAILED(hr)) return hr;
  // A stopped scene would otherwise not run OnFrameMove after the reset.
  StepOnceWhileStopped();
  return S_OK;
}

void CD3DApplication::StepOnceWhileStopped() {
  if (!frameMoving) {
    // The flag asks RenderAndPresent for one move. Starting and stopping at once brings the frozen
    // moment up to now while application time stays almost unchanged.
    singleStep = TRUE;
    FrameTimer(kTimerStart);
    FrameTimer(kTimerStop);
  }
}

void CD3DApplication::RestoreWindowBounds() {
  // A window not shown yet stays hidden: the program shows it once its first
  // frame is drawn, so that nobody sees (or clicks into) an empty window.
  SetWindowPos(deviceWindow, HWND_NOTOPMOST, windowBounds.left, windowBounds.top,
               windowBounds.right - windowBounds.left, windowBounds.bottom - windowBounds.top, 0);
}

HRESULT CD3DApplication::SwitchFullscreen() {
  HostDevice& dev = CurrentDevice();
  // The current device cannot leave full screen itself, so a device that can use a window has to
  // be found.
  if (!windowed && !dev.canDoWindowed) return SwitchToWindowed();
  ready = FALSE;
  // Both flags change together: CreateEnvironment reads the device's copy for Direct3D and the
  // host's copy for sizes and formats.
  windowed = !windowed;
  dev.windowed = windowed;
  AdjustWindowForChange();
  HostMode& mode = CurrentMode();
  // Updates just what depends on the mode; the remaining parameters stand from CreateEnvironment.
  presentParams.Windowed = windowed;
  presentParams.MultiSampleType = windowed ? dev.windowedMultiSample : dev.fullscreenMultiSample;
  presentParams.AutoDepthStencilFormat = mode.depthStencilFormat;
  presentParams.hDeviceWindow = deviceWindow;
  if (windowed) {
    presentParams.BackBufferWidth = (UINT)(clientRect.right - clientRect.left);
    presentParams.BackBufferHeight = (UINT)(clientRect.bottom - clientRect.top);
    presentParams.BackBufferFormat = adapters[currentAdapter].desktopMode.Format;
  } else {
    presentParams.BackBufferWidth = mode.width;
    presentParams.BackBufferHeight = mode.height;
    presentParams.BackBufferFormat = mode.format;
  }
  // A failed switch to a window tries a complete device rebuild. A failed switch to full screen
  // returns E_FAIL with `ready` still FALSE.
  if (FAILED(ResetEnvironment())) return windowed ? SwitchToWindowed() : E_FAIL;
  if (windowed)
    RestoreWindowBounds();
  ready = TRUE;
  return S_OK;
}

HRESULT CD3DApplication::SwitchToWindowed() {
  if (!CurrentDevice().canDoWindowed) {
    bool found = false;
    // Takes the first windowed device in enumeration order across all adapters; if there is none,
    // nothing has been changed.
    for (DWORD a = 0; a < adapterCount && !found; ++a)
      for (DWORD d = 0; d < adapters[a].deviceCount && !found; ++d)
        if (adapters[a].devices[d].canDoWindowed) {
          currentAdapter = a;
          adapters[a].currentDevice = d;
          found = true;
        }
    if (!found) return E_FAIL;
  }
  CurrentDevice().windowed = TRUE;
  windowed = TRUE;
  ready = FALSE;
  // A reset cannot move to another adapter or device type, so the device is made anew.
  return RecreateDevice(false);
}

HRESULT CD3DApplication::RecreateDevice(bool firstAttemptNoMultisample) {
  OnDeviceInvalidated();
  OnDeviceDeleted();
  if (device) {
    // Release returns the references left. Anything above zero means a resource or holder still
    // keeps the old device alive, which is treated as fatal before a second one is made.
    const ULONG left = device->Release();
    device = nullptr;
    g_pDevice = nullptr;
    if (left > 0) return ShowErrorMessage(kHostNonZeroRefCount, kMsgFatal);
  }
  HRESULT hr = CreateEnvironment(firstAttemptNoMultisample);
  if (FAILED(hr)) return ShowErrorMessage(hr, kMsgFatal);
  ready = TRUE;
  return S_OK;
}

HRESULT RecreateAppDevice(bool firstAttemptNoMultisample) {
  return g_host ? g_host->RecreateDevice(firstAttemptNoMultisample) : E_FAIL;
}

// Pauses nest and must be matched by resumes. Two pauses and one resume leave the count at 1 and
// the host not ready; the second resume brings it to 0 and restarts the clock.
void CD3DApplication::SetPaused(bool pause) {
  g_pauseCount += pause ? 1 : -1;
  ready = g_pauseCount == 0;
  // Just the outermost pause stops the clock, and a scene that is not moving has its clock left
  // alone.
  if (pause && g_pauseCount == 1 && frameMoving) FrameTimer(kTimerStop);
  if (g_pauseCount == 0 && frameMoving) FrameTimer(kTimerStart);
}

HRESULT CD3DApplication::DestroyEnvironment() {
  active = ready = FALSE;
  // Resources go before the device and the device before the Direct3D object. OnSceneCleanup runs
  // last, when no device is left to use.
  if (device) {
    OnDeviceInvalidated();
    OnDeviceDeleted();
    ReleaseDevice();
  }
  if (d3d) d3d->Release();
  d3d = nullptr;
  OnSceneCleanup();
  return S_OK;
}
