// The host running on its own: the messages of its window, its message loop
// and the device-selection dialog.
#include <cstdio>
#include <cstdlib>

#include "platform/win32/ChoiceDialog.h"
#include "render/CD3DApplication.h"

namespace {
constexpr UINT kCommandClose = 40006;
}

// Messages that arrive while no host exists get the system's default handling.
LRESULT HostWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (CD3DApplication* host = GetD3DHost()) return host->HandleMessage(hWnd, message, wParam, lParam);
  return DefWindowProc(hWnd, message, wParam, lParam);
}

// A case that returns has fully handled its message, while one that breaks goes on to
// DefWindowProc at the end.
LRESULT CD3DApplication::HandleMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      // RunLoop draws only while ready is set, so in the other state a windowed paint is drawn and
      // presented here directly.
      if (device && !ready && windowed) {
        OnRender();
        device->Present(nullptr, nullptr, nullptr, nullptr);
      }
      break;
    case WM_GETMINMAXINFO:
      if (auto* info = reinterpret_cast<MINMAXINFO*>(lParam)) info->ptMinTrackSize = POINT{100, 100};
      return 0;
    // Dragging and menus run their own modal loops, so the application is paused on entry and
    // resumed by the matching exit message.
    case WM_ENTERSIZEMOVE:
    case WM_ENTERMENULOOP: SetPaused(true); return 0;
    case WM_EXITMENULOOP: SetPaused(false); return 0;
    case WM_EXITSIZEMOVE:
      SetPaused(false);
      if (active && windowed) {
        // The old client size tells a resize from a plain move. Dragging 1280 x 720 to 800 x 600
        // resets the device with an 800 x 600 back buffer, while a move only updates the stored
        // rectangles.
        const RECT old = clientRect;
        GetWindowRect(deviceWindow, &windowBounds);
        GetClientRect(deviceWindow, &clientRect);
        if (old.right - old.left != clientRect.right - clientRect.left ||
            old.bottom - old.top != clientRect.bottom - clientRect.top) {
          // Clearing ready keeps RunLoop from rendering until the reset has succeeded. A failed
          // reset ends the process.
          ready = FALSE;
          presentParams.BackBufferWidth = (UINT)(clientRect.right - clientRect.left);
          presentParams.BackBufferHeight = (UINT)(clientRect.bottom - clientRect.top);
          if (device && FAILED(ResetEnvironment())) {
            ShowErrorMessage(kHostResetFailed, kMsgFatal);
            std::exit(-1);
          }
          ready = TRUE;
        }
      }
      return 0;
    case WM_SIZE:
      // A hidden full-screen window must not keep the cursor confined. Clearing active also makes
      // RunLoop wait for messages instead of drawing.
      if (wParam == SIZE_MINIMIZED || wParam == SIZE_MAXHIDE) {
        if (clipCursorWhenFullscreen && !windowed) ClipCursor(nullptr);
        active = FALSE;
      } else {
        active = TRUE;
      }
      return 0;
    case WM_SETCURSOR:
      if (active && ready && !windowed) {
        ShowCursor(showCursorWhenFullscreen);
        // TRUE stops further processing, so the default handler does not set its own cursor.
        return TRUE;
      }
      break;
    case WM_MOUSEMOVE: return 0;
    case WM_ACTIVATEAPP: hasFocus = (BOOL)wParam; return 0;
    case WM_NCHITTEST:
      // Reporting the whole window as client area leaves no border or caption to drag in full
      // screen.
      if (!windowed) return HTCLIENT;
      break;
    case WM_SYSCOMMAND:
      switch (wParam) {
        case SC_SIZE: case SC_MOVE: case SC_MAXIMIZE: case SC_KEYMENU: case SC_MONITORPOWER:
          // Returning here keeps these commands from DefWindowProc, which would otherwise carry
          // them out over a full-screen display.
          if (!windowed) return 1;
          break;
        default: break;
      }
      break;
    case WM_POWERBROADCAST:
      if (wParam == PBT_APMQUERYSUSPEND || wParam == PBT_APMRESUMESUSPEND) return TRUE;
      break;
    case WM_COMMAND:
      if (wParam == kCommandClose) SendMessage(hWnd, WM_CLOSE, 0, 0);
      return 0;
    case WM_CLOSE:
      // The device environment is torn down while its window still exists. The posted quit message
      // then ends RunLoop.
      DestroyEnvironment();
      DestroyWindow(hWnd);
      if (hWnd == deviceWindow) deviceWindow = nullptr;
      PostQuitMessage(0);
      return 0;
    default: break;
  }
  return DefWindowProc(hWnd, message, wParam, lParam);
}

int CD3DApplication::RunLoop() {
  MSG msg{};
  for (;;) {
    bool got = true;
    // While active, an empty queue returns at once and leaves time for a frame. While inactive,
    // GetMessage blocks, so the idle loop uses no processor time.
    if (active) got = PeekMessage(&msg) != FALSE;
    else GetMessage(&msg);
    if (got) {
      if (msg.message == WM_QUIT) break;
      DispatchMessage(&msg);
      // Pending messages are drained before the next frame is drawn.
      continue;
    }
    // A failed frame closes the window, and the loop then leaves through WM_QUIT.
    if (active && ready && FAILED(RenderAndPresent())) SendMessage(deviceWindow, WM_CLOSE, 0, 0);
  }
  return (int)msg.wParam;
}

// Returns S_FALSE on cancel or when nothing changed. That is a success code, so callers must
// compare with S_OK to detect a new device.
HRESULT CD3DApplication::RunDeviceDialog() {
  if (!windowed && FAILED(SwitchFullscreen())) {
    ShowErrorMessage(kHostResetFailed, kMsgFatal);
    std::exit(-1);
  }
  // Working copy of the choice: adapter, device, mode, windowed, multisample.
  struct Choice {
    DWORD adapter, device, mode;
    bool windowed;
    D3DMULTISAMPLE_TYPE multisample;
  };
  const HostDevice& cur = CurrentDevice();
  Choice c{currentAdapter, adapters[currentAdapter].currentDevice, cur.currentMode, windowed != FALSE,
           windowed ? cur.windowedMultiSample : cur.fullscreenMultiSample};
  const Choice start = c;
  // Runs parallel to the multisample rows. If none, 2 and 4 are supported, it holds 0, 2, 4, and
  // picking row 2 yields 4 samples.
  std::vector<D3DMULTISAMPLE_TYPE> samples;
  // Rebuilds all fields from c, because each choice decides what the later lists contain.
  auto fill = [&](SChoiceDialog& d) {
    const HostAdapter& a = adapters[c.adapter];
    const HostDevice& dev = a.devices[c.device];
    d.fields.assign(4, SChoiceField());
    d.fields[0].label = "Adapter";
    for (DWORD i = 0; i < adapterCount; ++i) d.fields[0].items.push_back(adapters[i].identifier.Description);
    d.fields[0].selected = (int)c.adapter;
    d.fields[1].label = "Device";
    for (DWORD i = 0; i < a.deviceCount; ++i) d.fields[1].items.push_back(a.devices[i].description);
    d.fields[1].selected = (int)c.device;
    d.fields[2].label = "Mode";
    for (DWORD i = 0; i < dev.modeCount; ++i) {
      const HostMode& m = dev.modes[i];
      // A 1280 by 720 mode in X8R8G8B8, format 22, reads "1280 x 720 x 32".
      const int bits = (m.format >= 20 && m.format <= 22) ? 32 : 16;
      char text[64];
      std::snprintf(text, sizeof text, "%ld x %ld x %ld", (long)m.width, (long)m.height, (long)bits);
      d.fields[2].items.push_back(text);
    }
    d.fields[2].selected = (int)c.mode;
    d.fields[2].enabled = !c.windowed;
    d.fields[3].label = "Multisample";
    samples.clear();
    // Multisample support depends on the format, and a windowed device uses the desktop's.
    const D3DFORMAT format = c.windowed ? a.desktopMode.Format : dev.modes[c.mode].format;
    for (int n = 0; n <= 16; ++n) {
      // Value 1 is the non-maskable type, not a sample count.
      if (n == 1) continue;
      if (FAILED(d3d->CheckDeviceMultiSampleType(c.adapter, dev.deviceType, format, c.windowed,
                                                 (D3DMULTISAMPLE_TYPE)n, nullptr)))
        continue;
      samples.push_back((D3DMULTISAMPLE_TYPE)n);
      char text[32];
      if (n == 0) std::snprintf(text, sizeof text, "none");
      else std::snprintf(text, sizeof text, "%d samples", n);
      d.fields[3].items.push_back(text);
      if ((D3DMULTISAMPLE_TYPE)n == c.multisample) d.fields[3].selected = (int)samples.size() - 1;
    }
    d.fields[3].enabled = samples.size() > 1;
    d.radioAChosen = c.windowed;
    d.radioAEnabled = dev.canDoWindowed != FALSE;
  };
  SChoiceDialog dialog;
  dialog.title = "Direct3D Settings";
  dialog.radioA = "Windowed";
  dialog.radioB = "Fullscreen";
  fill(dialog);
  dialog.changed = [&](SChoiceDialog& d, int field) {
    // Only a real change loads the adapter's remembered device, mode and window state; reselecting
    // the same one keeps the edits.
    if (field == 0 && (DWORD)d.fields[0].selected != c.adapter) {
      c.adapter = (DWORD)d.fields[0].selected;
      c.device = adapters[c.adapter].currentDevice;
      const HostDevice& dev = adapters[c.adapter].devices[c.device];
      c.mode = dev.currentMode;
      c.windowed = dev.windowed != FALSE;
    } else if (field == 1 && (DWORD)d.fields[1].selected != c.device) {
      c.device = (DWORD)d.fields[1].selected;
      const HostDevice& dev = adapters[c.adapter].devices[c.device];
      c.mode = dev.currentMode;
      c.windowed = dev.windowed != FALSE;
    } else if (field == 2) {
      c.mode = (DWORD)d.fields[2].selected;
    } else if (field == 3 && d.fields[3].selected >= 0 && d.fields[3].selected < (int)samples.size()) {
      c.multisample = samples[(size_t)d.fields[3].selected];
    } else if (field == -1) {
      // Field -1 reports the windowed or full-screen radio pair.
      c.windowed = d.radioAChosen;
    }
    fill(d);
  };
  if (!RunChoiceDialog(dialog)) return S_FALSE;
  if (c.adapter == start.adapter && c.device == start.device && c.mode == start.mode &&
      c.windowed == start.windowed && c.multisample == start.multisample)
    return S_FALSE;
  // Shared state is first touched here, so cancelling leaves the selection alone. RecreateDevice
  // reads these values, so they must be stored before it runs.
  currentAdapter = c.adapter;
  adapters[c.adapter].currentDevice = c.device;
  HostDevice& dev = adapters[c.adapter].devices[c.device];
  dev.currentMode = c.mode;
  dev.windowed = c.windowed;
  (c.windowed ? dev.windowedMultiSample : dev.fullscreenMultiSample) = c.multisample;
  windowed = dev.windowed;
  const HRESULT hr = RecreateDevice(false);
  if (FAILED(hr)) return hr;
  StepOnceWhileStopped();
  return S_OK;
}
