/*
 * Keeps the key table and turns the buffered events of a captured mouse into cursor moves for the
 * GUI. InitMouse makes the device, BeginRelativeMouse acquires it and starts from the GUI's own
 * cursor, and PollMouse drains the buffer until a release or OnFocus ends the capture. All of them
 * work on one shared SRelativeMouse, whose acquired flag tells the rest of the program which
 * source of mouse input is in force.
 */
#include "app/CInputManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/AppServices.h"
#include "gui/CSWindowsGUI.h"
#include "foundation/Utf8.h"
#include "platform/win32/Keys.h"
#include "platform/win32/Window.h"

namespace {

// Events of one poll, after the buffered device records were turned into
// motion and button changes.
enum class MouseEvent { Motion, Press, Release };

void OnMouseEvent(MouseEvent kind, int32_t dx, int32_t dy) {
  SRelativeMouse& m = GetRelativeMouse();
  // Once a button went up in this poll nothing after it counts.
  if (m.releaseSeen) return;
  if (kind == MouseEvent::Motion) {
    m.motionX += dx;
    m.motionY += dy;
  } else if (kind == MouseEvent::Release) {
    m.releaseSeen = true;
  }
}

void SendMouseUp() {
  SRelativeMouse& m = GetRelativeMouse();
  // The capture ends as a release of button 0 whichever button went up, matching the MK_LBUTTON
  // moves that PollMouse sends.
  if (CSWindowsGUI* gui = GetWindowsGUI()) gui->OnMouseUp(0, POINT{m.cursorX, m.cursorY});
}

HWND g_mainWindow = nullptr;

}  // namespace

SRelativeMouse& GetRelativeMouse() {
  static SRelativeMouse state;
  return state;
}

CInputManager& GetInputManager() {
  static CInputManager manager;
  return manager;
}

void SetInputMainWindow(HWND window) { g_mainWindow = window; }

CInputManager::CInputManager() { std::memset(keyDown, 0, sizeof keyDown); }

CInputManager::~CInputManager() { AttachMouseDevice(nullptr); }

bool CInputManager::IsAcquired() const { return GetRelativeMouse().acquired; }

void CInputManager::AttachMouseDevice(IDirectInputDevice8* device) {
  SRelativeMouse& m = GetRelativeMouse();
  if (m.device) {
    if (m.acquired) m.device->Unacquire();
    m.device->Release();
  }
  m.device = device;
  m.acquired = false;
  m.heldButtons = 0;
  // A null device also lets go of the DirectInput object, after the device that was made from it.
  if (!device && m.input) {
    m.input->Release();
    m.input = nullptr;
  }
}

HRESULT CInputManager::InitMouse() {
  AttachMouseDevice(nullptr);
  SRelativeMouse& m = GetRelativeMouse();
  void* input = nullptr;
  HRESULT hr = DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8, &input, nullptr);
  if (FAILED(hr)) return hr;
  m.input = static_cast<IDirectInput8*>(input);
  IDirectInputDevice8* device = nullptr;
  hr = m.input->CreateDevice(GUID_SysMouse, &device, nullptr);
  if (FAILED(hr)) return hr;
  // Stored before it is set up, so that after a failure below AttachMouseDevice can still release
  // it.
  m.device = device;
  hr = device->SetDataFormat(&c_dfDIMouse2);
  if (FAILED(hr)) return hr;
  // The main window must have been set by now, since the device is tied to it.
  hr = device->SetCooperativeLevel(g_mainWindow, DISCL_FOREGROUND | DISCL_EXCLUSIVE);
  if (FAILED(hr)) return hr;
  DIPROPDWORD size{};
  size.diph.dwSize = sizeof size;
  size.diph.dwHeaderSize = sizeof size.diph;
  size.diph.dwHow = DIPH_DEVICE;
  // DirectInput buffers no events by default, and GetDeviceData would fail without this.
  size.dwData = kBufferSize;
  return device->SetProperty(DIPROP_BUFFERSIZE, &size.diph);
}

void CInputManager::BeginRelativeMouse() {
  SRelativeMouse& m = GetRelativeMouse();
  AppService::WantMoreIdle();
  if (const CSWindowsGUI* gui = GetWindowsGUI()) {
    m.cursorX = gui->mousePos.x;
    m.cursorY = gui->mousePos.y;
  }
  // If the device cannot be had, acquired stays false and the drag goes on with ordinary mouse
  // messages.
  if (m.device && !m.acquired && SUCCEEDED(m.device->Acquire())) {
    m.acquired = true;
    m.heldButtons = 0;
  }
  m.jumpSeen = false;
}

void CInputManager::OnFocus() {
  SRelativeMouse& m = GetRelativeMouse();
  if (!m.acquired) return;
  if (m.device) m.device->Unacquire();
  // Cleared before the GUI hears of the release, so a handler that asks IsAcquired sees the
  // capture as over.
  m.acquired = false;
  SendMouseUp();
}

bool CInputManager::PollMouse() {
  SRelativeMouse& m = GetRelativeMouse();
  m.motionX = m.motionY = 0;
  m.releaseSeen = false;
  if (m.acquired && m.device) {
    DIDEVICEOBJECTDATA events[kBufferSize];
    // Goes in as the room in the array and comes back as the number of events read.
    DWORD count = kBufferSize;
    HRESULT hr = m.device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), events, &count, 0);
    if (FAILED(hr)) {
      // A device that stays lost ends the capture, as a release would, so
      // that the idle pass does not spin on it.
      int attempts = 0;
      do hr = m.device->Acquire();
      while (hr == DIERR_INPUTLOST && ++attempts < kAcquireAttempts);
      if (hr == DIERR_INPUTLOST) m.releaseSeen = true;
    } else {
      int32_t runX = 0, runY = 0;
      for (DWORD i = 0; i < count; ++i) {
        const DIDEVICEOBJECTDATA& e = events[i];
        if (e.dwOfs == DIMOFS_X) {
          runX += static_cast<int32_t>(e.dwData);
        } else if (e.dwOfs == DIMOFS_Y) {
          runY += static_cast<int32_t>(e.dwData);
        } else if (e.dwOfs >= DIMOFS_BUTTON0 && e.dwOfs <= DIMOFS_BUTTON2) {
          // Motion is handed over before the button change, so that its place in the order counts.
          // X+3, Y-1, release, X+5 moves the cursor by (3,-1); the last 5 is dropped.
          if (runX || runY) OnMouseEvent(MouseEvent::Motion, runX, runY);
          runX = runY = 0;
          // Buttons 0, 1 and 2 become the bits 2, 4 and 8.
          const BYTE bit = static_cast<BYTE>(2u << (e.dwOfs - DIMOFS_BUTTON0));
          if (e.dwData & 0x80) {
            m.heldButtons |= bit;
            OnMouseEvent(MouseEvent::Press, 0, 0);
          } else {
            m.heldButtons &= static_cast<BYTE>(~bit);
            OnMouseEvent(MouseEvent::Release, 0, 0);
          }
        }
      }
      if (runX || runY) OnMouseEvent(MouseEvent::Motion, runX, runY);
    }
  }
  int32_t dx = m.motionX, dy = m.motionY;
  if (dx || dy) {
    const float len = static_cast<float>(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
    if (len > kJumpLength) m.jumpSeen = true;
    if (m.jumpSeen) {
      const float f = m.damping;
      dx = static_cast<int32_t>(dx * f);
      dy = static_cast<int32_t>(dy * f);
      // With damping at 1, a step of 40 is dropped and damping falls to 0.5. A second step of 40
      // then counts as 20, passes, and lets damping recover to 0.525.
      if (f * len > kJumpLength) {
        dx = dy = 0;
        m.damping = f * 0.5f;
      } else {
        m.damping = std::min(f * 1.05f, 1.0f);
      }
    }
    m.cursorX += dx;
    m.cursorY += dy;
    if (CSWindowsGUI* gui = GetWindowsGUI()) gui->OnMouseMove(MK_LBUTTON, POINT{m.cursorX, m.cursorY});
  }
  // The last motion has gone out already, so the drag ends where the mouse really stopped.
  if (m.releaseSeen) {
    if (m.device) m.device->Unacquire();
    m.acquired = false;
    SendMouseUp();
  }
  if (m.acquired) AppService::WantMoreIdle();
  return m.acquired;
}

void CInputManager::SetKeyDown(UINT code) {
  // Codes outside the table are ignored and leave lastKey as it was.
  if (code < 1 || code > 255) return;
  keyDown[code] = 1;
  lastKey = code;
}

void CInputManager::SetKeyUp(UINT code) {
  if (code < 1 || code > 255) return;
  keyDown[code] = 0;
}

void GetMenuAnchorScreenPos(POINT& point) {
  const CInputManager& input = GetInputManager();
  RECT r{0, 0, 0, 0};
  if (g_mainWindow) GetWindowRect(g_mainWindow, &r);
  point.x = input.navigation.anchorX + r.left;
  point.y = input.navigation.anchorY + r.top;
}

int32_t CountUtf8Chars(const char* bytes, int32_t byteCount) {
  int32_t count = 0;
  const char* cursor = bytes;
  int32_t remaining = byteCount;
  while (cursor && remaining > 0) {
    // Stops at the first sequence the reader refuses, keeping the count so far. The letter a
    // followed by a two-byte character is 3 bytes and counts 2.
    if (Utf8ReadChar(cursor, remaining) < 0) break;
    ++count;
  }
  return count;
}
