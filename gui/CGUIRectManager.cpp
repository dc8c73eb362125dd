/*
 * Filters "GUIManager" lines by range and passes the accepted ones to the installed front end,
 * along with mouse searches and end-of-frame drawing. Redraw requests from anywhere gather as bits
 * in the first manager made. Without a front end, lines are dropped and nothing is drawn.
 */
#include "gui/CGUIRectManager.h"

#include "app/MessageArgs.h"

namespace {
CGUIRectManager* g_rectManager = nullptr;

bool IsViewKind(int32_t kind) { return kind >= 0 && kind < kViewKindCount; }
}  // namespace

CGUIRectManager* GetGUIRectManager() { return g_rectManager; }

void RequestRedraw(DWORD mask) {
  if (g_rectManager) g_rectManager->pendingRedraw |= mask;
}

CGUIRectManager::CGUIRectManager() {
  if (!g_rectManager) g_rectManager = this;
}

CGUIRectManager::~CGUIRectManager() {
  // A later manager was never published, so its end must leave the pointer alone.
  if (g_rectManager == this) g_rectManager = nullptr;
}

bool IsGuiManagerLineInRange(const std::string& command, const std::string& argument, int panelCount) {
  int32_t a = 0, b = 0;
  if (command == "HidePanels" || command == "SetWorkspace") return true;
  if (command == "HidePanel") {
    ParseIntPair(argument, a, b);
    // With 5 panels, 4 passes and 5 fails; a count of 0 rejects every index.
    return a >= 0 && a < panelCount;
  }
  if (command == "SetViewLayout") {
    // Any layout number is an arrangement (unknown ones give the single
    // view); the view kind names a slot of the view table.
    ParseIntPair(argument, a, b);
    return IsViewKind(b);
  }
  if (command == "SwitchViews") {
    ParseIntPair(argument, a, b);
    return IsViewKind(a) && IsViewKind(b);
  }
  if (command == "Reset") return argument == "AllViews";
  return false;
}

int CGUIRectManager::OnMessage(const std::string& command, const std::string& argument) {
  if (!m_frontEnd) return 0;
  // Without a workspace the front end reports 0 panels, so "HidePanel" lines stop here.
  if (!IsGuiManagerLineInRange(command, argument, m_frontEnd->GetPanelCount())) return 0;
  m_frontEnd->OnMessage(command, argument);
  return 1;
}

bool CGUIRectManager::FindMouseTarget(POINT point, CSMessageGenerator*& receiver) {
  receiver = nullptr;
  return m_frontEnd && m_frontEnd->FindMouseTarget(point, receiver);
}

void CGUIRectManager::EndFrame() {
  strokeStarted = false;
  if (m_frontEnd) m_frontEnd->DrawOverlay();
}

void CGUIRectManager::ClearRedraw() {
  // RequestRedraw only adds bits; this drops them all together.
  pendingRedraw = 0;
  if (m_frontEnd && m_frontEnd->HasWorkspace()) m_frontEnd->ClearNavigatingView();
}
