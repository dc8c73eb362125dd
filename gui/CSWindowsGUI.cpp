#include "gui/CSWindowsGUI.h"

#include "tools/CImagePaintBox.h"

#include "panels/AppCommands.h"
#include "panels/AppPanels.h"

#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/CModalMgr.h"
#include "app/CSMessageRouter.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "foundation/StringUtil.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CSPanel.h"
#include "platform/win32/InputMessages.h"
#include "render/CViewRedrawMask.h"
#include "tools/CSView.h"
#include "tools/CTargetLock.h"
#include "tools/CToolManager.h"
#include "tools/Cursor3D.h"

POINT GuiMousePos{0, 0};
uint8_t ViewGuiShown = 0;

namespace {

CSWindowsGUI* g_router = nullptr;

constexpr UINT kLocateToolId = 43;

// Key-table entry of a mouse button (0 left, 1 right, 2 middle).
int ButtonKey(int button) { return button == 0 ? VK_LBUTTON : button == 1 ? VK_RBUTTON : button == 2 ? VK_MBUTTON : 0; }

bool IsArrowKey(UINT key) { return key >= VK_LEFT && key <= VK_DOWN; }
bool IsDigitKey(UINT key) { return key >= '0' && key <= '9'; }
// Ctrl+Y and Ctrl+Shift+Z.
bool IsRedoKey(UINT key, bool ctrl, bool shift) { return ctrl && (key == 'Y' || (key == 'Z' && shift)); }
constexpr const char* kNoRedoNote = "There is no redo: Ctrl+Z takes back the last change";
bool IsTargetFKey(UINT key) { return key >= VK_F1 && key <= VK_F1 + 10; }

void StartHostTimer(int kind) {
  if (CChildView* view = GetChildView()) view->StartTimer(kind);
}

void StopHostTimer(int kind) {
  if (CChildView* view = GetChildView()) view->StopTimer(kind);
}

void Execute(const std::string& line) {
  if (CSMessageRouter* router = GetMessageRouter()) router->Execute(line);
}

int CurrentToolId() { return GetToolManager() ? GetCurrentToolId() : -1; }

}  // namespace

CSWindowsGUI* GetWindowsGUI() { return g_router; }

bool FindGuiMouseTarget(POINT point, CSMessageGenerator*& receiver) {
  receiver = nullptr;
  CGUIRectManager* rects = GetGUIRectManager();
  return rects && rects->FindMouseTarget(point, receiver) && receiver;
}

float DigitBrushIntensity(UINT key) {
  static const float kPresets[10] = {1.0f, 0.025f, 0.05f, 0.1f, 0.15f, 0.2f, 0.25f, 0.35f, 0.5f, 0.75f};
  return IsDigitKey(key) ? kPresets[key - '0'] : 0.0f;
}

CSWindowsGUI::CSWindowsGUI() {
  if (!g_router) g_router = this;
}

CSWindowsGUI::~CSWindowsGUI() {
  if (g_router == this) g_router = nullptr;
}

void CSWindowsGUI::ForgetReceiver(CSMessageGenerator* receiver) {
  if (capture == receiver) capture = nullptr;
}

// ---- keys ----

void CSWindowsGUI::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (flags & KF_REPEAT) return;  // auto-repeat of a held key
  AppService::ClearStatusNote();
  if (HandleTargetKeys(key, false)) return;
  // Quick Hide Panels works while a field takes the typing: the typing ends
  // as a click elsewhere ends it, so the panels can always be brought back.
  if (key == VK_TAB)
    if (CModalMgr* modal = GetModalMgr(); modal && modal->GetOwner()) modal->ReleaseOwner(nullptr);
  if (CModalMgr* modal = GetModalMgr(); modal && modal->OnKeyDown(key)) return;
  // Escape closes an open list or menu before it means anything else.
  if (key == VK_ESCAPE)
    if (CGuiManager* manager = GetGuiManager(); manager && manager->CloseOpenList()) return;
  if (key == VK_ESCAPE)
    if (CPopupSet* popups = GetPopupSet(); popups && !popups->Empty()) {
      popups->CloseAll();
      RequestRedraw(kRedrawAll);
      AppService::RequestFrame("CloseMenu");
      return;
    }
  if (AppCommands* commands = GetAppCommands(); commands && commands->HandleKey(static_cast<int32_t>(key))) return;
  bool wasClear = false;
  if (key >= 1 && key <= 255) {
    wasClear = keys[key] == 0;
    keys[key] = 1;
  }
  HandleHotKey(key);
  if (wasClear) {
    UpdateGuiCursor(GuiMousePos);
    AppService::RequestFrame("KeyUp2");
  }
}

void CSWindowsGUI::OnKeyUp(UINT key, UINT repeat, UINT flags) {
  if (key == VK_F1 + 1) SetMainWindowFullscreen(!IsMainWindowFullscreen());
  CModalMgr* modal = GetModalMgr();
  AppCommands* commands = GetAppCommands();
  const bool taken = HandleTargetKeys(key, true) || (modal && modal->IsCapturingKey(key)) ||
                     (commands && commands->HasShortcut(static_cast<int32_t>(key)));
  if (!taken) {
    if (key >= 1 && key <= 255) keys[key] = 0;
    UpdateGuiCursor(GuiMousePos);
    AppService::RequestFrame("KeyUp");
    if (IsArrowKey(key) && capture) {
      capture->KeyUp(static_cast<int>(key), mousePos);
      // A drag begun while the key was held ends with its own button.
      if (m_captureButton < 0) capture = nullptr;
      m_heldByArrow = false;
    }
  }
  if (AppService::MiscOption(OPT_WINE_COMPATIBILITY_MODE)) {
    AppService::RequestIdleFrame();
    if (CViewLayout* layout = GetViewLayout()) layout->navigatingView = nullptr;
    RequestRedraw(kRedrawViews);
    GetViewRedrawMask().MarkAllViews();
    AppService::DrawFrame();
  }
}

void CSWindowsGUI::HandleHotKey(UINT key) {
  std::string brushPrefix;
  float intensity = 0, size = 0, shape = 0;
  if (CImagePaintBox* paint = GetPaintBox()) {
    const BrushRecord& brush = paint->CurrentBrush();
    intensity = brush.intensity, size = brush.size, shape = brush.shape;
    brushPrefix = std::string("!PaintBox:Set") + CImagePaintBox::GetBrushKindName(paint->GetBrushKind()) + "Brush:";
  }
  if (CTargetLock* lock = GetTargetLock()) {
    key = lock->FilterKey(key);
    if (key == 0) return;
  }
  if (IsRedoKey(key, IsKeyDown(VK_CONTROL), IsKeyDown(VK_SHIFT))) {
    // Changes are only ever taken back: the keys that redo elsewhere say
    // so, and neither undo a further change nor pick a tool.
    AppService::ShowStatusNote(kNoRedoNote);
    return;
  }
  std::string command;
  HandleToolKey(command, key);
  bool undoFirst = false;
  if (command.empty()) {
    CScene* scene = GetScene();
    CEditItem* selected = scene ? scene->GetSelectedItem() : nullptr;
    if (key == VK_TAB) {
      // Shows the panels whenever the menu strip cannot be seen, however it
      // went: without it nothing else brings the workspace back.
      CGuiManager* manager = GetGuiManager();
      const bool menuHidden =
          manager && (manager->hideAll || (manager->topMenuPanel && manager->topMenuPanel->IsHidden()));
      command = menuHidden ? "!GUIManager:HidePanels:0" : "!GUIManager:HidePanels:1";
    } else if (key == VK_DELETE) {
      command = "!Scene:Delete:Selected";
    } else if (IsDigitKey(key)) {
      if (!brushPrefix.empty())
        command = brushPrefix + FloatToString(DigitBrushIntensity(key), 3) + "," + FloatToString(size, 3) + "," +
                  FloatToString(shape, 3);
    } else if (key == 'M' && selected) {
      command = std::string("!?SelectedMulti:LocalMirror:") + (selected->TestFlag(2) ? "0" : "1");
      undoFirst = true;
    } else if (key == 'S' && selected) {
      command = "!?SelectedMulti:Smooth:Curve";
      undoFirst = true;
    } else if (key == 'Z' && IsKeyDown(VK_CONTROL)) {
      command = "!Misc:Edit:Undo";
    }
  }
  if (!command.empty()) {
    if (undoFirst) Execute("!UndoManager:SaveSelection:" + command);
    Execute(command);
    AppService::RequestFrame("KeyUp1");
  }
  if (IsArrowKey(key) && !capture) {
    CSMessageGenerator* receiver = nullptr;
    if (FindGuiMouseTarget(mousePos, receiver)) {
      capture = receiver;
      m_captureButton = -1;  // no button release ends it
      m_heldByArrow = true;
      receiver->KeyDown(static_cast<int>(key), mousePos);
    }
  }
}

void CSWindowsGUI::HandleToolKey(std::string& command, UINT key) {
  // One key steps through every tool that shares it.
  const std::string tool = NextToolForHotKey(static_cast<int>(key));
  if (!tool.empty()) command = "!ToolManager:SetTool:" + tool;
}

bool CSWindowsGUI::GetKeyCheckState(UINT key) {
  if (key == VK_TAB) {
    CGuiManager* manager = GetGuiManager();
    return manager && manager->hideAll;
  }
  if (key >= VK_F1 && key < VK_F1 + 8) {
    CPanelTable* table = GetPanelTable();
    const int index = static_cast<int>(key - VK_F1);
    return table && index < table->count && !table->IsPanelHidden(index);
  }
  return false;
}

bool CSWindowsGUI::HandleTargetKeys(UINT key, bool keyUp) {
  if (CurrentToolId() != static_cast<int>(kLocateToolId)) return false;
  const bool fKey = IsTargetFKey(key);
  if (!fKey && !IsDigitKey(key)) return false;
  if (!keyUp) return true;  // everything happens on the key up
  const int n = fKey ? (key - VK_F1 + 1 <= 9 ? static_cast<int>(key - VK_F1 + 1) : 0) : static_cast<int>(key - '0');
  const std::string number = std::to_string(n);
  const bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
  const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  if (fKey) {
    if (ctrl) {
      Execute("!Misc:RemoveTarget3D:" + number);
    } else if (shift) {
      Execute("!Misc:RefineTarget3D:" + number);
    } else {
      Execute("!Misc:LocateTarget3D:" + number);
      SendLocateAtMouse();
      Execute("!Misc:LocateTarget3D:-1");
    }
  } else if (ctrl) {
    Execute("!Misc:RemoveTargetBackdrop:" + number);
  } else {
    Execute("!Misc:LocateTargetBackdrop:" + number);
    SendLocateAtMouse();
    Execute("!Misc:LocateTargetBackdrop:-1");
  }
  return true;
}

void CSWindowsGUI::SendLocateAtMouse() {
  CSMessageGenerator* receiver = nullptr;
  if (!FindGuiMouseTarget(mousePos, receiver)) return;
  CS3DView* view = receiver->Get3DView();
  CSMessageRouter* router = GetMessageRouter();
  if (!view || !router) return;
  router->SetListener("Misc");
  const CVec3* plane = nullptr;
  CVec3 axis;
  if (AppService::MiscOption(OPT_GRID))
    axis = view->NearestAxisDirection(), plane = &axis;
  const SCamera& camera = view->camera;
  router->StartBlock("LocateSource");
  router->SendVector3(camera.eye.x, camera.eye.y, camera.eye.z);
  router->EndBlock();
  CVec3 p;
  if (camera.ScreenToWorld(p, mousePos, false, plane)) {
    router->StartBlock("LocatePos");
    router->SendVector3(p.x, p.y, p.z);
    router->EndBlock();
  }
}

// ---- mouse ----

bool CSWindowsGUI::OnMouseDown(int button, POINT point) {
  const int key = ButtonKey(button);
  if (!key) return true;
  AppService::ClearStatusNote();
  keys[key] = 1;
  UpdateGuiCursor(point);
  StopHostTimer(CChildView::kHoverTimer);
  StartHostTimer(CChildView::kRepeatTimer);
  pressPoint = point;
  // A list a click left open takes the next left press wherever it lands:
  // on an entry it picks, elsewhere it closes. Another button closes it.
  CGuiManager* manager = GetGuiManager();
  bool toList = false;
  if (!capture && manager && manager->openList) {
    CSMessageGenerator* list = nullptr;
    if (button == 0 && manager->openList->GetMouseHandler(list) && list) {
      capture = list;
      m_captureButton = button;
      m_heldByArrow = false;
      toList = true;
    } else {
      manager->CloseOpenList();
    }
  }
  CPopupSet* popups = toList ? nullptr : GetPopupSet();
  CSPanel* popup = popups ? popups->CheckPopups(point) : nullptr;
  if (!capture) {
    CSMessageGenerator* receiver = nullptr;
    if (popup ? popup->FindMouseHandlerAt(point, receiver) : FindGuiMouseTarget(point, receiver)) {
      capture = receiver;
      m_captureButton = button;
      m_heldByArrow = false;
    }
  }
  if (capture) {
    CSMessageGenerator* receiver = capture;
    if (CModalMgr* modal = GetModalMgr()) modal->ReleaseOwner(dynamic_cast<IModalTextOwner*>(receiver));
    // The field's commit may have asked something: the box took the mouse,
    // and the press ended as a release before it opened (or the receiver
    // went with a panel the commit rebuilt). The press is spent on that.
    if (capture != receiver || !keys[key]) {
      UpdateGuiCursor(point);
      AppService::RequestFrame("Mouse Down");
      return true;
    }
    // A second button while a drag runs goes to the capture, which refuses
    // it. A press while an arrow key holds the capture starts a drag there,
    // which this button's release ends.
    const bool started = capture->MouseDown(button, point);
    if (started && m_captureButton < 0) m_captureButton = button;
  }
  UpdateGuiCursor(point);
  AppService::RequestFrame("Mouse Down");
  return true;
}

bool CSWindowsGUI::OnMouseMove(DWORD flags, POINT point) {
  if (CTargetLock* lock = GetTargetLock(); lock && lock->lockedKey != -1) return false;
  mousePos = point;
  keys[VK_LBUTTON] = (flags & MK_LBUTTON) ? 1 : 0;
  keys[VK_RBUTTON] = (flags & MK_RBUTTON) ? 1 : 0;
  keys[VK_MBUTTON] = (flags & MK_MBUTTON) ? 1 : 0;
  keys[VK_SHIFT] = (flags & MK_SHIFT) ? 1 : 0;
  keys[VK_CONTROL] = (flags & MK_CONTROL) ? 1 : 0;
  ResetCursorVisibility();
  bool result = true;
  if (point.x != GuiMousePos.x || point.y != GuiMousePos.y) {
    GuiMousePos = point;
    UpdateGuiCursor(point);
    bool delivered = false;
    if (!capture) {
      CSMessageGenerator* receiver = nullptr;
      CGuiManager* manager = GetGuiManager();
      // An open list lights the entry under the pointer, whatever lies beneath.
      if (manager && manager->openList ? manager->openList->GetMouseHandler(receiver) && receiver
                                       : FindGuiMouseTarget(point, receiver))
        receiver->Hover(point);
      if (AppService::MiscOption(OPT_EXPERT_GUI)) {
        bool overView = false;
        CGuiManager* manager = GetGuiManager();
        const int kind = manager ? manager->GetCursorKindAt(mousePos, overView) : 0;
        const uint8_t shown = (kind == 1 && overView) ? 1 : 0;
        if (shown != ViewGuiShown) {
          ViewGuiShown = shown;
          RequestRedraw(kRedrawGui);
          AppService::RequestFrame(shown ? "request_gui" : "hide_gui");
        }
      } else {
        ViewGuiShown = 1;
      }
      if (!capture && flags == 0) StartHostTimer(CChildView::kHoverTimer);
    } else {
      StopHostTimer(CChildView::kHoverTimer);
      if (flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) {
        pressPoint = point;
        result = capture->MouseMove(point);
        delivered = true;
      } else if (!(keys[VK_LEFT] || keys[VK_UP] || keys[VK_RIGHT] || keys[VK_DOWN])) {
        // The button went up outside the window: end the drag here.
        pressPoint = point;
        if (!capture->MouseUp(point)) capture = nullptr;
        UpdateGuiCursor(point);
        result = false;
        delivered = true;
      }
    }
    if (delivered) AppService::RequestFrame("mouse_down");
  }
  ClearChangedCursors();
  return result;
}

bool CSWindowsGUI::OnMouseUp(int button, POINT point) {
  StopHostTimer(CChildView::kRepeatTimer);
  const int key = ButtonKey(button);
  const bool wasDown = key && keys[key];
  if (key) keys[key] = 0;
  pressPoint = point;
  // Only the release of the button that made the capture ends its drag; a
  // release never pressed reaches nobody.
  if (capture && wasDown && button == m_captureButton && !capture->MouseUp(point)) {
    // While the arrow key that made the capture is held it keeps it, for
    // the key's release to end.
    if (m_heldByArrow && (keys[VK_LEFT] || keys[VK_UP] || keys[VK_RIGHT] || keys[VK_DOWN])) m_captureButton = -1;
    else capture = nullptr;
  }
  UpdateGuiCursor(point);
  if (AppService::MiscOption(OPT_WINE_COMPATIBILITY_MODE)) {
    AppService::RequestIdleFrame();
    if (CViewLayout* layout = GetViewLayout()) layout->navigatingView = nullptr;
    RequestRedraw(kRedrawViews);
    GetViewRedrawMask().MarkAllViews();
  }
  AppService::DrawFrame();
  return false;
}

void CSWindowsGUI::OnMouseWheel(float notches, POINT) {
  if (capture) return;
  // An open menu takes the wheel over itself, as it takes a press there:
  // what lies beneath it (a view that would zoom) never sees it.
  CSPanel* popup = nullptr;
  if (CPopupSet* popups = GetPopupSet())
    for (CSPanel* p : popups->Panels())
      if (p->HitTestIfActive(mousePos)) popup = p;
  CSMessageGenerator* receiver = nullptr;
  if (popup ? popup->FindMouseHandlerAt(mousePos, receiver) : FindGuiMouseTarget(mousePos, receiver))
    receiver->Wheel(notches, mousePos);
  AppService::RequestFrame("mouse wheel");
}

void CSWindowsGUI::OnIdle() {
  if (capture) capture->Idle();
}
