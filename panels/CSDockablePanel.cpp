#include "panels/CSDockablePanel.h"

#include <algorithm>

#include "gui/CSContainer.h"

CSDockablePanel::CSDockablePanel() { SetHidden(true); }

CSDockablePanel::~CSDockablePanel() = default;

int CSDockablePanel::GetMinExtent(int axis) {
  return std::max(static_cast<int>(GetLargeButtonSize()), ContainerMinExtent(this, axis));
}

int CSDockablePanel::GetNaturalExtent(int axis) {
  int extent = static_cast<int>(GetLargeButtonSize());
  for (CSPanel* child : children)
    if (!child->IsDetached()) extent = std::max(extent, child->GetNaturalExtent(axis));
  return extent;
}

void CSDockablePanel::Layout(CSSize size) {
  StackChildrenAlongAxis(this, 0, std::max(size.w, ContainerMinExtent(this, 0)), 2);
  LayoutHeaderButtons();
}

void CSDockablePanel::Paint() {
  if (FrameRedrawsGui() || IsOpenPopup()) CSPanel::Paint();
}

RECT CSDockablePanel::GetScreenRect() { return parent ? CSPanel::GetScreenRect() : floatingRect; }

void CSDockablePanel::EnsureMinimumSize() {
  const int l = static_cast<int>(GetLargeButtonSize());
  rect.right = std::max(rect.right, rect.left + l);
  rect.bottom = std::max(rect.bottom, rect.top + l);
}

void CSDockablePanel::LayoutHeaderButtons() {
  const int w = rect.right - rect.left;
  const int a = static_cast<int>(GetButtonSize());
  if (dragControl) {
    dragControl->rect = {w - a, 0, w, a};
    dragControl->OnRectChanged();
  }
  if (hideControl) {
    hideControl->rect = {w - a, a, w, 2 * a};
    hideControl->OnRectChanged();
  }
}

void FitLastGreedyChild(CSPanel* panel, CSSize size) {
  if (panel->children.empty()) return;
  CSPanel* last = panel->children.back();
  if (!last->IsGreedy()) return;
  last->rect.bottom = size.h;
  last->OnRectChanged();
  last->Layout({last->rect.right - last->rect.left, size.h - last->rect.top});
}
