// The one entry point of keyboard and mouse input of the main window: keeps
// the key table and the mouse state the program reads, chooses the receiver
// of each mouse event (the capture, an open popup, or the panel or view
// under the mouse), turns a fixed set of hot keys into bus lines and asks
// for a frame after each event.
#pragma once
#include <cstdint>
#include <string>

#include "gui/CSMessageGenerator.h"

class CSWindowsGUI : public CSMessageGenerator {
 public:
  // The first one made is the published one.
  CSWindowsGUI();
  ~CSWindowsGUI() override;
  CSWindowsGUI(const CSWindowsGUI&) = delete;
  CSWindowsGUI& operator=(const CSWindowsGUI&) = delete;

  // From the host window. `flags` is the high word of the key message's
  // lParam (0x4000: the key was already down).
  void OnKeyDown(UINT key, UINT repeat, UINT flags);
  void OnKeyUp(UINT key, UINT repeat, UINT flags);
  bool OnMouseDown(int button, POINT point);
  // MK_ flags: 1 left, 2 right, 4 Shift, 8 Ctrl, 16 middle.
  bool OnMouseMove(DWORD flags, POINT point);
  bool OnMouseUp(int button, POINT point);
  // Notches: the wheel delta / 120, fractions kept.
  void OnMouseWheel(float notches, POINT point);
  void Wheel(float notches, POINT point) override { OnMouseWheel(notches, point); }
  void OnIdle();
  void Idle() override { OnIdle(); }

  // Key commands of the command registry.
  void HandleHotKey(UINT key);
  // The check mark of a panel-key command.
  bool GetKeyCheckState(UINT key);

  bool HandleTargetKeys(UINT key, bool keyUp);
  void HandleToolKey(std::string& command, UINT key);
  void SendLocateAtMouse();
  // A receiver that is going away stops being the capture.
  void ForgetReceiver(CSMessageGenerator* receiver);

  bool IsKeyDown(UINT key) const { return key < 256 && keys[key] != 0; }

  CSMessageGenerator* capture = nullptr;  // not owned
  POINT pressPoint{0, 0};
  POINT mousePos{0, 0};
  uint8_t keys[256] = {};

 private:
  int m_captureButton = 0;  // the button whose press the capture is dragging; -1 none
  bool m_heldByArrow = false;  // an arrow key made the capture
};

// Null before the root object makes it and after it is gone.
CSWindowsGUI* GetWindowsGUI();
// The receiver under a point in the whole GUI.
bool FindGuiMouseTarget(POINT point, CSMessageGenerator*& receiver);

// The point of the last mouse move that was processed.
extern POINT GuiMousePos;
// Raised while the views draw their on-screen controls.
extern uint8_t ViewGuiShown;

// The preset brush intensity of a digit key ('0' to '9').
float DigitBrushIntensity(UINT key);
