#include "gui/CTabDragOverlay.h"

#include <algorithm>

#include "gui/GuiDraw.h"
#include "render/CD3DApplication.h"

namespace {
// There is one workspace, so one overlay lives at a time.
CTabDragOverlay* g_overlay = nullptr;
}  // namespace

CTabDragOverlay* GetTabDragOverlay() { return g_overlay; }

CTabDragOverlay::CTabDragOverlay(UI::DockHost& host) : m_host(host) { g_overlay = this; }

CTabDragOverlay::~CTabDragOverlay() {
  if (g_overlay == this) g_overlay = nullptr;
}

void CTabDragOverlay::Draw(POINT mouse) {
  if (!dragged) return;
  GuiDraw::Text(mouse.x + 16, mouse.y + 16, 0xFFFFFFFF, dragged->GetCaption());
  UI::DropTarget found;
  bool any = false;
  UI::EnumerateDropTargets(m_host, [&](const UI::DropTarget& target) {
    GuiDraw::FilledRect(target.rect, 0x44660000);
    if (RectContains(target.rect, mouse)) {
      found = target;
      any = true;
    }
  });
  if (any && found.rect.right - found.rect.left >= 1) GuiDraw::FilledRect(found.rect, 0x88FF8800);
}

void CTabDragOverlay::Drop(POINT mouse) {
  if (!dragged) return;
  CSDockablePanel* panel = dragged->AsDockablePanel();
  dragged = nullptr;
  if (!panel) return;
  UI::DropTarget target;
  UI::FindDropTarget(m_host, mouse, target);
  switch (target.kind) {
    case 0: {
      // Float: a new side bar at the mouse, as wide as the dock it leaves.
      const RECT from = panel->placement.currentDock ? panel->placement.currentDock->GetScreenRect()
                                                     : panel->GetScreenRect();
      const int width = from.right - from.left;
      // Dropped near the window's edge, it floats inside the window all the same,
      // below the menu strip, which would cover its top and its close button.
      UI::FloatPanel(m_host.FloatingList(), panel, mouse, width, 0, m_host.GetViewArea().top);
      break;
    }
    case 1:
      m_host.CreateSideBarAt(target.side, target.index)->InsertDock(0)->AddTab(panel, 0);
      break;
    case 2:
      target.sidebar->InsertDock(target.index)->AddTab(panel, 0);
      break;
    case 3:
      target.dock->AddTab(panel, target.index);
      break;
  }
  m_host.PruneEmptyDocks();
}
