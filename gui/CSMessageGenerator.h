// The interface through which the GUI's input router hands mouse and key
// events to panels, views and the object holding the mouse capture.
#pragma once
#include "platform/win32/win32.h"

class CSView;
class CS3DView;

class CSMessageGenerator {
 public:
  // A receiver that goes away stops being the input router's capture.
  virtual ~CSMessageGenerator();
  // Called while a button is held.
  virtual bool MouseMove(POINT point) { return true; }
  virtual bool MouseDown(int button, POINT point) { return true; }
  // false releases the mouse capture.
  virtual bool MouseUp(POINT point) { return true; }
  // Notches: wheel delta / 120, positive away from the user.
  virtual void Wheel(float notches, POINT point) {}
  // Moves with no button held.
  virtual void Hover(POINT point) {}
  // Every idle pass, for the receiver holding the capture.
  virtual void Idle() {}
  // Arrow keys (virtual keys 37 to 40) with the mouse position.
  virtual void KeyDown(int key, POINT point) {}
  virtual void KeyUp(int key, POINT point) {}
  virtual CSView* GetView() { return nullptr; }
  virtual CS3DView* Get3DView() { return nullptr; }
};
