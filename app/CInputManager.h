// The process-wide input state: the key table, the camera navigation
// fields, the mouse-wheel total and the relative-motion capture of the
// system mouse (buffered DirectInput events while a drag runs off-window).
#pragma once
#include <cstdint>

#include "platform/dinput/dinput.h"

class CInputManager {
 public:
  // The relative mouse's longest accepted step in pixels.
  static constexpr float kJumpLength = 32.0f;
  static constexpr DWORD kBufferSize = 256;
  // Tries to take back a lost device within one poll.
  static constexpr int kAcquireAttempts = 8;

  CInputManager();
  ~CInputManager();
  CInputManager(const CInputManager&) = delete;
  CInputManager& operator=(const CInputManager&) = delete;

  HRESULT InitMouse();
  // Takes over an already-made mouse device (one reference), releasing any earlier one.
  void AttachMouseDevice(IDirectInputDevice8* device);
  void BeginRelativeMouse();
  void OnFocus();
  bool PollMouse();
  void SetKeyDown(UINT code);
  void SetKeyUp(UINT code);
  bool IsKeyDown(UINT code) const { return code < 256 && keyDown[code] != 0; }
  bool IsAcquired() const;

  BYTE keyDown[256];
  UINT lastKey = 0;
  // Navigation block read by the camera navigation; the anchor is where the
  // context menu opens, in client pixels.
  struct SNavigation {
    int32_t anchorX = 0, anchorY = 0;
    int32_t dragX = 0, dragY = 0;
    int32_t mode = 0;
  } navigation;
  float wheelTotal = 0.0f;
};

// State of the relative-motion capture, one for the process.
struct SRelativeMouse {
  IDirectInput8* input = nullptr;
  IDirectInputDevice8* device = nullptr;
  bool acquired = false;
  BYTE heldButtons = 0;
  int32_t motionX = 0, motionY = 0;
  bool releaseSeen = false;
  bool jumpSeen = false;
  float damping = 1.0f;
  int32_t cursorX = 0, cursorY = 0;
};
SRelativeMouse& GetRelativeMouse();

CInputManager& GetInputManager();
// The window whose corner the menu anchor is measured from.
void SetInputMainWindow(HWND window);
// The context-menu anchor plus the main window's top-left corner.
void GetMenuAnchorScreenPos(POINT& point);
// The number of UTF-8 code points in the bytes.
int32_t CountUtf8Chars(const char* bytes, int32_t byteCount);
