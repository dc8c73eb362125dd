// Services of the application object, the renderer, the GUI and the paint
// box that the command bus, the undo manager and the texture library call. Those subsystems install their operations here when
// they start; an operation nobody installed does nothing (queries answer
// none, false or empty).
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/win32.h"

class AppControl;
class CS3DView;
class CSMessageListener;
class CSPanel;
class CEditItem;
class CVec3;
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

  // Neighbours of the GUI front end and the input router.

  // Renderer.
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
// The view layout's navigating view becomes none: every view may repaint.
void ClearNavigatingView();
// Direct calls of the "Misc" object (nothing while there is none).
void RebuildSceneTree();
bool MiscOption(int option);
void SetMiscOption(int option, bool on);
}  // namespace AppService
