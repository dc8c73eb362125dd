// Services of the application object, the renderer, the GUI and the paint
// box that the command bus, the undo manager and the texture library call. Those subsystems install their operations here when
// they start; an operation nobody installed does nothing (queries answer
// none, false or empty).
#pragma once
#include <functional>
#include <string>

#include "platform/win32/win32.h"

class CSMessageListener;
class CEditItem;
struct IDirect3DDevice9;

struct SAppServices {
  // Application object.
  std::function<void()> drawFrame;                    // CVorlaApp::DrawFrame
  std::function<void(const char*)> requestFrame;      // CVorlaApp::RequestFrame (reason)
  std::function<void()> idleStep;                     // CVorlaApp::IdleStep
  // A window timer on the view that hosts the device (id, period in ms); the
  // id Windows returns. Each tick calls CMisc::OptionTimerProc with the id.
  std::function<UINT_PTR(UINT_PTR, UINT)> setViewTimer;
  std::function<void(UINT_PTR)> killViewTimer;

  // GUI toolkit.
  std::function<void(DWORD)> requestRedraw;           // RequestRedraw (mask)
  std::function<void()> clearHoverState;              // view layout's per-frame hover state
  std::function<void(int, int, DWORD, const std::string&)> drawGuiText;  // GUI text at x, y in a colour
  std::function<void(int, DWORD)> bindGuiTexture;     // CGuiTextureList::Bind (index, stage)
  std::function<CSMessageListener*()> lastDragView;   // bus handler of the view of the last button drag
  std::function<CSMessageListener*(const std::string&)> findViewByName;  // CViewLayout::FindViewByName
  std::function<void()> clearCursorView;              // the view layout's cursor view becomes none
  // GUI input router (CSWindowsGUI) and front end: the child view hands
  // every key and mouse message to them.
  std::function<void(UINT, UINT, UINT)> guiKeyDown;     // virtual key, repeat count, flags
  std::function<void(UINT, UINT, UINT)> guiKeyUp;
  std::function<void(int, POINT)> guiMouseDown;         // button 0 left, 1 right, 2 middle
  std::function<void(int, POINT)> guiMouseUp;
  std::function<void(DWORD, POINT)> guiMouseMove;       // key-and-button flags, point
  std::function<void(int, POINT)> guiMouseWheel;        // wheel steps, point
  std::function<void()> guiIdle;                       // the idle step of the current mouse target
  std::function<POINT()> guiMousePoint;                // the router's current mouse point
  std::function<bool()> guiShiftDown;                  // the router's Shift state
  std::function<void(POINT)> updateToolTip;            // CGuiFrontEnd::UpdateToolTip
  std::function<void()> clearToolTip;                  // CGuiFrontEnd::ClearToolTip
  std::function<bool(POINT)> updateGuiCursor;          // UpdateGuiCursor: true when no cursor was chosen
  std::function<void(bool)> setReducedInterface;       // the GUI's reduced-interface flag

  // Renderer.

  // Paint box.
  std::function<void(int, const BYTE*, DWORD)> restoreTextureBytes;  // CImagePaintBox::RestoreTextureBytes
};

SAppServices& GetAppServices();

// Null-safe calls of the services above.
namespace AppService {
void DrawFrame();
void RequestFrame(const char* reason);
void RequestRedraw(DWORD mask);
// The idle handler is called again even while no message arrives.
void WantMoreIdle();
void RequestIdleFrame();
void ClearHoverState();
// Direct calls of the "Misc" object (nothing while there is none).
void RebuildSceneTree();
bool MiscOption(int option);
void SetMiscOption(int option, bool on);
}  // namespace AppService
