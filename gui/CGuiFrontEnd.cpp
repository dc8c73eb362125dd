#include "gui/CGuiFrontEnd.h"

#include <algorithm>

#include "gui/GuiSkin.h"
#include "panels/CSDockablePanel.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"

#include "app/AppServices.h"
#include "app/CScene.h"
#include "app/MessageArgs.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CTabDragOverlay.h"
#include "platform/win32/Cursor.h"
#include "render/CD3DApplication.h"
#include "render/CShadowMap.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"
#include "tools/Manipulator.h"

namespace {
CGuiFrontEnd* g_frontEnd = nullptr;

void RedrawGui(const char* reason) {
  RequestRedraw(kRedrawGui);
  AppService::RequestFrame(reason);
}
}  // namespace

CGuiFrontEnd* GetGuiFrontEnd() { return g_frontEnd; }

CGuiWorkspace* GetGuiWorkspace() { return g_frontEnd ? g_frontEnd->GetCurrentWorkspace() : nullptr; }

CGuiManager* GetGuiManager() {
  CGuiWorkspace* w = GetGuiWorkspace();
  return w ? w->manager.get() : nullptr;
}

CPanelTable* GetPanelTable() {
  CGuiManager* m = GetGuiManager();
  return m ? &m->panelTable : nullptr;
}

std::list<CSDockablePanel*>* GetFloatingPanels() {
  CGuiManager* m = GetGuiManager();
  return m ? &m->floatingPanels : nullptr;
}

CPopupSet* GetPopupSet() {
  CGuiManager* m = GetGuiManager();
  return m ? &m->popupSet : nullptr;
}

CViewLayout* GetViewLayout() {
  CGuiManager* m = GetGuiManager();
  return m ? &m->viewLayout : nullptr;
}

void RedrawAllAndWake() {
  RequestRedraw(kRedrawAll);
  AppService::RequestFrame("RRA");
}

// ---- workspace ----

CGuiWorkspace::CGuiWorkspace()
    : manager(std::make_unique<CGuiManager>()), overlay(std::make_unique<CTabDragOverlay>(*manager)) {}

CGuiWorkspace::~CGuiWorkspace() {
  manager.reset();
  overlay.reset();
}

namespace {
// A shown panel hides what lies behind it over its whole rectangle.
bool Covers(CSPanel* panel, POINT point) { return !panel->IsHidden() && RectContains(panel->GetScreenRect(), point); }

// The grid or list of choices drawn over everything, when one is open.
CSMultiButtonControl* OpenList(const CGuiManager& manager) {
  for (CSPanel* p : {manager.openList, manager.dragControl})
    if (auto* list = dynamic_cast<CSMultiButtonControl*>(p); list && list->isOpen) return list;
  return nullptr;
}
}  // namespace

bool CGuiWorkspace::FindMouseTarget(POINT point, CSMessageGenerator*& receiver) {
  receiver = nullptr;
  std::vector<CSPanel*> list;
  manager->CollectPanels(list, kCollectVisible);
  // The search ends at the first panel shown under the point: a press on a
  // part of it that no control takes does nothing, and never reaches the
  // panels or the views behind it.
  for (CSPanel* p : list) {
    if (p->FindMouseHandlerAt(point, receiver)) return true;
    if (Covers(p, point)) break;
  }
  receiver = nullptr;
  return false;
}

bool CGuiWorkspace::GetToolTipAt(POINT point, std::string& text) {
  // An open list of choices is drawn over everything: over it the tip is
  // its own (none), never that of a control it hides.
  if (CSMultiButtonControl* open = OpenList(*manager); open && open->ListCovers(point))
    return open->GetToolTip(point, text);
  // An open popup lies over the panels and takes the mouse before them:
  // under it, the tip is its entry's, not that of a panel behind it.
  for (CSPanel* popup : manager->popupSet.Panels())
    if (popup->HitTestIfActive(point)) return popup->GetToolTip(point, text);
  std::vector<CSPanel*> list;
  manager->CollectPanels(list, kCollectVisible);
  for (CSPanel* p : list) {
    if (p->GetToolTip(point, text)) return true;
    if (Covers(p, point)) break;
  }
  return false;
}

void CGuiWorkspace::UpdateHoverControl(POINT point) {
  std::vector<CSPanel*> list;
  manager->CollectPanels(list, kCollectVisible);
  CSPanel* found = nullptr;
  for (CSPanel* p : list)
    if ((found = p->FindPanelAt(point))) break;
  if (found == hoverControl) return;
  hoverControl = found;
  RedrawGui("Mouseover");
}

void CGuiWorkspace::Draw() {
  if (CScene* scene = GetScene()) scene->UpdateHierarchyTransforms();
  if (CShadowMap* shadow = GetShadowMap()) shadow->RenderDepth();
  manager->DrawPanels();
  const CSWindowsGUI* router = GetWindowsGUI();
  overlay->Draw(router ? router->mousePos : POINT{0, 0});
}

void CGuiWorkspace::OnCommand(const std::string& command, const std::string& argument) {
  int32_t a = 0, b = 0;
  if (command == "HidePanels") {
    manager->hideAll = ParseBool(argument) ? 1 : 0;
    // Showing the panels shows the menu strip too: it has no entry of its own.
    if (!manager->hideAll && manager->topMenuPanel) manager->topMenuPanel->SetHidden(false);
    RedrawGui("HideGUI");
  } else if (command == "HidePanel") {
    ParseIntPair(argument, a, b);
    if (CSPanel* panel = manager->panelTable.Get(a)) manager->ShowTablePanel(panel, b != 1);
    RedrawGui("HideGUI");
  } else if (command == "SetViewLayout") {
    ParseIntPair(argument, a, b);
    // The view kind must name a slot before anything changes.
    if (!IsViewKind(b)) return;
    manager->viewLayout.SetLayout(a);
    if (a == 0 && b != 0) manager->viewLayout.SwitchViews(0, b);
  } else if (command == "SwitchViews") {
    ParseIntPair(argument, a, b);
    manager->viewLayout.SwitchViews(a, b);
  } else if (command == "Reset" && argument == "AllViews") {
    manager->viewLayout.ResetViews();
  }
}

// ---- front end ----

CGuiFrontEnd::CGuiFrontEnd() {
  g_frontEnd = this;
  if (CGUIRectManager* rects = GetGUIRectManager()) rects->SetFrontEnd(this);
}

CGuiFrontEnd::~CGuiFrontEnd() {
  ReleaseWorkspacePanels();
  if (CGUIRectManager* rects = GetGUIRectManager(); rects && rects->GetFrontEnd() == this) rects->SetFrontEnd(nullptr);
  g_frontEnd = nullptr;
  m_workspaces.clear();
  m_toolTipText.clear();
}

void CGuiFrontEnd::ReleaseWorkspacePanels() {
  for (auto& w : m_workspaces) {
    m_current = w.get();
    w->ReleasePanels();
  }
  m_current = nullptr;
}

CGuiWorkspace* CGuiFrontEnd::NewWorkspace() {
  auto workspace = std::make_unique<CGuiWorkspace>();
  CGuiWorkspace* previous = m_current;
  m_current = workspace.get();
  workspace->Init();
  m_current = previous;
  m_workspaces.push_back(std::move(workspace));
  return m_workspaces.back().get();
}

void CGuiFrontEnd::CreateWorkspace() {
  if (!m_workspaces.empty()) return;
  ScaleGuiSizesToScreen();
  NewWorkspace();
  m_current = m_workspaces.front().get();
  ShowTopMenuPanel();
}

void CGuiFrontEnd::OnMessage(const std::string& command, const std::string& argument) {
  if (command == "SetWorkspace") RedrawGui("HideGUI");
  if (m_current) m_current->OnCommand(command, argument);
}

bool CGuiFrontEnd::FindMouseTarget(POINT point, CSMessageGenerator*& receiver) {
  receiver = nullptr;
  return m_current && m_current->FindMouseTarget(point, receiver);
}

void CGuiFrontEnd::ClearNavigatingView() {
  if (CViewLayout* layout = GetViewLayout()) layout->navigatingView = nullptr;
}

int CGuiFrontEnd::GetPanelCount() { return m_current ? m_current->manager->panelTable.count : 0; }

POINT ToolTipBoxPosition(POINT point, int boxWidth, UINT backBufferWidth) {
  POINT at{point.x, point.y - 18};
  if (at.y < 18) at.y += 36;
  // Near the right edge the box goes to the left of the point, and never
  // past either edge of the window.
  const LONG width = boxWidth;
  if (width + at.x + 32 > static_cast<LONG>(backBufferWidth)) at.x -= width;
  at.x = std::max<LONG>(0, std::min<LONG>(at.x, static_cast<LONG>(backBufferWidth) - width));
  return at;
}

void CGuiFrontEnd::DrawOverlay() {
  if (!m_current) return;
  m_current->manager->UpdateLayout();
  m_current->Draw();
  if (g_pDevice) g_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  if (m_toolTipText.empty()) return;
  UINT width = 0, height = 0;
  GetBackBufferSize(width, height);
  const POINT at = ToolTipBoxPosition(m_toolTipPoint, GuiToolTipBoxWidth(m_toolTipText.c_str()), width);
  DrawGuiToolTipBox(m_toolTipText.c_str(), static_cast<float>(at.x), static_cast<float>(at.y), 400, 400);
}

void CGuiFrontEnd::UpdateToolTip(POINT point) {
  const std::string previous = m_toolTipText;
  m_toolTipText.clear();
  if (m_current && m_current->GetToolTipAt(point, m_toolTipText)) m_toolTipPoint = point;
  if (!m_toolTipText.empty() && m_toolTipText != previous) RedrawGui("s_tool_tip");
}

bool UpdateGuiCursor(POINT point) {
  CSWindowsGUI* router = GetWindowsGUI();
  if (router && router->capture) return false;
  CGuiWorkspace* workspace = GetGuiWorkspace();
  if (!workspace) return true;
  workspace->manager->popupSet.CloseIfFar(point);
  workspace->UpdateHoverControl(point);
  int kind = 0;
  if (workspace->hoverControl) kind = workspace->hoverControl->GetCursorKind();
  if (kind == 0) {
    bool overView = false;
    kind = workspace->manager->GetCursorKindAt(point, overView);
  }
  CToolManager* tools = GetToolManager();
  switch (kind) {
    case 0: break;
    case 1:
      if (tools) tools->ApplyToolCursor();
      else SetCursor(LoadCursor(nullptr, IDC_ARROW));
      break;
    case 2: SetCursor(GetResizeCursorWE()); break;
    case 3: SetCursor(GetResizeCursorNS()); break;
    case 4: SetCursor(GetResizeCursorNWSE()); break;
    default:
      // Over a manipulator handle the plain arrow shows.
      if (!tools) SetCursor(LoadCursor(nullptr, IDC_ARROW));
      else if (GetManipulatorHandle() >= 0) tools->ApplyToolCursor();
      else tools->UpdateToolCursor();
      break;
  }
  return kind == 0;
}
