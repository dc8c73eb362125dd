// Services of the application object, the renderer, the GUI, the "Misc"
// commands and the paint box that the command bus, the undo manager and the
// texture library call. Those subsystems install their operations here when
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

  // GUI toolkit.
  std::function<void(DWORD)> requestRedraw;           // RequestRedraw (mask)
  std::function<void()> clearHoverState;              // view layout's per-frame hover state
  std::function<void(int, int, DWORD, const std::string&)> drawGuiText;  // GUI text at x, y in a colour
  std::function<void(int, DWORD)> bindGuiTexture;     // CGuiTextureList::Bind (index, stage)
  std::function<CSMessageListener*()> lastDragView;   // bus handler of the view of the last button drag
  std::function<CSMessageListener*(const std::string&)> findViewByName;  // CViewLayout::FindViewByName

  // Renderer.
  std::function<void()> markAllViews;                 // CViewRedrawMask::MarkAllViews
  std::function<bool(CEditItem*)> isItemVisible;     // CEditor::IsItemVisible
  std::function<IDirect3DDevice9*()> device;          // the host's Direct3D device

  // "Misc" commands.
  std::function<bool(int)> miscOption;                // MiscOption byte (option number)
  std::function<void()> rebuildSceneTree;
  std::function<bool(CEditItem*)> findInSceneTree;    // CMisc::FindInSceneTree             // CMisc::RebuildSceneTree
  std::function<void(CEditItem*)> replaceCurrentItem; // CMisc::ReplaceCurrentItem (takes the item)

  // Paint box.
  std::function<void(int, const BYTE*, DWORD)> restoreTextureBytes;  // CImagePaintBox::RestoreTextureBytes
};

SAppServices& GetAppServices();

// Null-safe calls of the services above.
namespace AppService {
void DrawFrame();
void RequestFrame(const char* reason);
void RequestRedraw(DWORD mask);
void ClearHoverState();
void MarkAllViews();
void RebuildSceneTree();
bool MiscOption(int option);
}  // namespace AppService
