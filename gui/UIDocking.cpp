#include "gui/UIDocking.h"

#include <algorithm>

#include "app/AppServices.h"
#include "gui/CGUIRectManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CTabDragOverlay.h"
#include "gui/GuiDraw.h"
#include "render/CD3DApplication.h"

namespace UI {

namespace {

DockHost* CurrentDockHost() {
  CTabDragOverlay* overlay = GetTabDragOverlay();
  return overlay ? &overlay->GetHost() : nullptr;
}

template <typename T>
void InsertAt(std::vector<T*>& list, int index, T* item) {
  if (index < 0 || index >= static_cast<int>(list.size())) list.push_back(item);
  else list.insert(list.begin() + index, item);
}

}  // namespace

// ---- resize handles ----

void ResizeControl::PlaceOnParent() {
  if (!parent) return;
  const float s = GetButtonSize() * 0.5f;
  const CSSize size = RectSize(parent->rect);
  const float W = static_cast<float>(size.w), H = static_cast<float>(size.h);
  const bool horizontal = (kind & (kLeft | kRight)) != 0;
  const bool vertical = (kind & (kTop | kBottom)) != 0;
  const float ax = ((kind & kRight) ? W : 0.0f) + (horizontal ? 0.0f : W / 2);
  const float ay = ((kind & kBottom) ? H : 0.0f) + (vertical ? 0.0f : H / 2);
  const float ex = horizontal ? s : 0.8f * W;
  const float ey = vertical ? s : 0.8f * H;
  rect = {static_cast<LONG>(ax - ex / 2), static_cast<LONG>(ay - ey / 2), static_cast<LONG>(ax + ex / 2),
          static_cast<LONG>(ay + ey / 2)};
  OnRectChanged();
}

void ResizeControl::Paint() { PlaceOnParent(); }

int ResizeControl::GetCursorKind() {
  const bool horizontal = (kind & (kLeft | kRight)) != 0;
  const bool vertical = (kind & (kTop | kBottom)) != 0;
  if (!vertical) return 2;
  return horizontal ? 4 : 3;
}

void ResizeControl::OnLeftDrag() {
  const int dx = dragStep.x, dy = dragStep.y;
  if (auto* bar = dynamic_cast<Sidebar*>(parent)) {
    if (kind & (kLeft | kRight)) {
      // A side bar dragged past its other edge, or wider than the window,
      // would be lost for the session: its width stays in bounds.
      const int wanted = bar->width + ((kind & kLeft) ? -dx : dx);
      const int width = std::clamp(wanted, bar->GetMinWidth(), std::max(bar->GetMinWidth(), bar->GetMaxWidth()));
      const int grow = width - bar->width;
      bar->width = width;
      // A floating side bar is drawn where its screen rectangle says.
      RECT* edges[2] = {&bar->rect, bar->docked ? nullptr : &bar->floatingRect};
      for (RECT* r : edges) {
        if (!r) continue;
        if (kind & kLeft) r->left -= grow;
        else r->right += grow;
      }
    }
    bar->OnRectChanged();
  } else if (auto* dock = dynamic_cast<TabDock*>(parent)) {
    // From the height the dock shows, which a small window may have cut.
    const int shown = static_cast<int>(dock->rect.bottom - dock->rect.top) + 4;
    dock->requestedHeight = std::min(dock->requestedHeight, shown) + dy;
  }
  RequestRedraw(kRedrawAll);
  AppService::RequestFrame("ResizeControl");
}

// ---- tab bar and buttons ----

TabDock* TabBar::GetDock() { return dynamic_cast<TabDock*>(parent); }

namespace {
// How many buttons the first of two rows holds: it keeps room for the header
// corner, so it takes the smaller half.
int FirstRowCount(int count, int rows) { return rows > 1 ? count / 2 : count; }

// The width a tab asks for: its name's first word and the label's margins.
int TabWant(CSDockablePanel* tab) {
  const std::string caption = tab ? tab->GetCaption() : std::string();
  return GuiDraw::MeasureText(caption.substr(0, caption.find(' '))) + 8;
}
}  // namespace

int TabBar::RowsFor(int width) {
  TabDock* dock = GetDock();
  const int count = dock ? static_cast<int>(dock->tabs.size()) : 0;
  if (count < 2) return 1;
  // One row while it holds the first word of every tab.
  int wanted = 0;
  for (CSDockablePanel* tab : dock->tabs) wanted += TabWant(tab);
  return wanted <= width - GetRowHeight() ? 1 : 2;
}

void TabBar::RebuildButtons() {
  DeleteChildren();
  TabDock* dock = GetDock();
  if (!dock) return;
  const int barWidth = rect.right - rect.left, barHeight = rect.bottom - rect.top;
  const int count = static_cast<int>(dock->tabs.size());
  const int rows = std::max(1, rows_);
  const int rowHeight = barHeight / rows;
  const int narrow = static_cast<int>(1.25f * std::max(GetRowHeight(), rowHeight));
  // The tabs share their row by the length of their names, so that each can
  // show its name; a crowded row falls back to narrow buttons.
  const int first = FirstRowCount(count, rows);
  for (int row = 0; row < rows; ++row) {
    const int begin = row == 0 ? 0 : first, end = row == 0 ? first : count;
    const int room = row == 0 ? barWidth - GetRowHeight() : barWidth;
    int wanted = 0;
    for (int i = begin; i < end; ++i) wanted += TabWant(dock->tabs[i]);
    int x = 0;
    for (int i = begin; i < end; ++i) {
      const int width = std::max(narrow, wanted > 0 ? room * TabWant(dock->tabs[i]) / wanted : 0);
      auto* button = new TabButton(dock->tabs[i]);
      AddChild(button);
      button->rect = {x, row * rowHeight, x + width, (row + 1) * rowHeight};
      button->OnRectChanged();
      x += width;
    }
  }
  builtWidth = barWidth;
}

TabDock* TabButton::GetDock() {
  auto* bar = dynamic_cast<TabBar*>(parent);
  return bar ? bar->GetDock() : nullptr;
}

std::string FitTextLabel(const std::string& caption, int width) {
  if (caption.empty() || GuiDraw::MeasureText(caption) <= width) return caption;
  size_t n = 1;
  while (n < caption.size() && GuiDraw::MeasureText(caption.substr(0, n + 1)) <= width) ++n;
  return caption.substr(0, caption.find_last_not_of(' ', n - 1) + 1);
}

std::string FitCaption(CSPanel* widget, const std::string& caption, int width) {
  if (caption.empty() || GuiDraw::MeasureText(caption) <= width) return caption;
  std::string text = caption;
  CSDockablePanel* panel = nullptr;
  for (CSPanel* p = widget ? widget->GetParent() : nullptr; p && !panel; p = p->GetParent())
    if (p->GetControl()) panel = p->AsDockablePanel();
  if (panel) {
    const std::string name = panel->GetCaption();
    const std::string first = name.substr(0, name.find(' '));
    const size_t space = text.find(' ');
    if (!first.empty() && space != std::string::npos && text.compare(0, space, first) == 0)
      text = text.substr(space + 1);
  }
  if (GuiDraw::MeasureText(text) <= width) return text;
  static const std::string kDots = "...";
  for (size_t n = text.size() - 1; n > 0; --n) {
    const size_t end = text.find_last_not_of(' ', n - 1);
    if (end == std::string::npos) break;
    const std::string cut = text.substr(0, end + 1) + kDots;
    if (GuiDraw::MeasureText(cut) <= width) return cut;
  }
  return std::string();
}

std::string FitTabLabel(const std::string& caption, int width) {
  if (caption.empty() || GuiDraw::MeasureText(caption) <= width) return caption;
  // Cut at its end, where "..." says that more follows; a tab too narrow
  // even for one letter and the dots keeps its first letter.
  const std::string cut = FitCaption(nullptr, caption, width);
  return cut.empty() ? FitTextLabel(caption, width) : cut;
}

void TabButton::Paint() {
  TabDock* dock = GetDock();
  if (!dock) return;
  const bool active = dock->activeTab == panel;
  const RECT r = GetScreenRect();
  GuiDraw::FilledRect({r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, active ? 0xFF444444 : 0xFF666666);
  std::string label;
  if (dock->tabs.size() == 1) {
    label = panel->GetCaption();
    rect.right = (dock->rect.right - dock->rect.left) - GetRowHeight();
    OnRectChanged();
  } else {
    label = FitTabLabel(panel->GetCaption(), r.right - r.left - 6);
  }
  if (!label.empty())
    GuiDraw::Text(r.left + 4, r.top + GetRowHeight() / 2, active ? 0xFFAAAAAA : 0xFF222222, label);
}

void TabButton::OnLeftDrag() {
  inside = HitTestIfActive(dragCurrent);
  if (!inside)
    if (CTabDragOverlay* overlay = GetTabDragOverlay()) overlay->SetDraggedPanel(panel);
}

void TabButton::OnLeftDragEnd() {
  inside = false;
  CTabDragOverlay* overlay = GetTabDragOverlay();
  if (!HitTestIfActive(dragCurrent)) {
    if (overlay) overlay->Drop(dragCurrent);
    return;
  }
  Activate();
  if (overlay) overlay->SetDraggedPanel(nullptr);
}

void TabButton::Activate() {
  if (TabDock* dock = GetDock()) dock->activeTab = panel;
}

// ---- tab docks ----

TabDock::TabDock() {
  SetHidden(false);
  tabBar = new TabBar;
  AddChild(tabBar);
  bottomHandle = new ResizeControl(ResizeControl::kBottom);
  AddChild(bottomHandle);
}

TabDock::~TabDock() {
  DockHost* host = CurrentDockHost();
  for (CSDockablePanel* tab : tabs) {
    if (!tab) continue;
    tab->placement.location = 0;
    tab->placement.currentDock = nullptr;
    if (host) PanelListDelete(host->FloatingList(), tab);
  }
}

void TabDock::Paint() { CSDockablePanel::Paint(); }

void TabDock::AppendActiveTabs(std::vector<CSPanel*>& list, int) {
  if (activeTab) list.push_back(activeTab);
}

void TabDock::AddTab(CSDockablePanel* panel, int index) {
  tabsChanged = true;
  // Empty entries keep the others in place while the panel moves inside this dock.
  std::replace(tabs.begin(), tabs.end(), panel, static_cast<CSDockablePanel*>(nullptr));
  if (TabDock* previous = panel->placement.currentDock) previous->RemoveTab(panel);
  panel->placement.currentDock = this;
  InsertAt(tabs, index, panel);
  activeTab = panel;
  tabs.erase(std::remove(tabs.begin(), tabs.end(), nullptr), tabs.end());
}

void TabDock::RemoveTab(CSDockablePanel* panel) {
  tabsChanged = true;
  panel->placement.currentDock = nullptr;
  tabs.erase(std::remove(tabs.begin(), tabs.end(), panel), tabs.end());
  if (activeTab == panel) {
    activeTab = nullptr;
    for (CSDockablePanel* tab : tabs)
      if (tab) {
        activeTab = tab;
        break;
      }
  }
}

namespace {
// What one tab of a dock needs: its rows and the tab bar above them; and
// whether it ends in a list that fills the rest (which gets by with a few
// rows).
struct STabNeed {
  int height;
  bool fills;
};

std::vector<STabNeed> MeasureTabs(TabDock* dock) {
  // A second row of tab buttons adds its height.
  const int bar = dock->tabBar->RowsFor(dock->rect.right - dock->rect.left) * GetRowHeight();
  // The tabs in the back are measured at the width the one in front has.
  const LONG shown = dock->activeTab ? dock->activeTab->rect.right - dock->activeTab->rect.left : 0;
  std::vector<STabNeed> needs;
  for (CSDockablePanel* tab : dock->tabs) {
    if (!tab || tab->GetChildCount() == 0) continue;
    tab->Layout({static_cast<int>(shown > 0 ? shown : tab->rect.right - tab->rect.left), 0});
    needs.push_back({static_cast<int>(tab->children.back()->rect.bottom) + bar, tab->children.back()->IsGreedy()});
  }
  if (needs.empty()) needs.push_back({bar + static_cast<int>(GetLargeButtonSize()), false});
  return needs;
}
}  // namespace

int TabDock::GetMinHeight() {
  // The tallest of its tabs, whichever is in front: turning to another tab
  // moves no dock below this one.
  int need = 0;
  for (const STabNeed& tab : MeasureTabs(this)) need = std::max(need, tab.height);
  return need;
}

void TabDock::LayoutContents(int w, int h) {
  const int rows = tabBar->RowsFor(w);
  const int r = GetRowHeight() * rows;
  tabBar->rect = {0, 0, w, r};
  tabBar->OnRectChanged();
  if (tabsChanged || rows != tabBar->rows_ || w != tabBar->builtWidth) {
    tabBar->rows_ = rows;
    tabBar->RebuildButtons();
    tabsChanged = false;
  }
  for (CSDockablePanel* tab : tabs)
    if (tab != activeTab) tab->SetHidden(true);
  if (!activeTab) return;
  activeTab->SetHidden(false);
  const RECT dock = GetScreenRect();
  activeTab->floatingRect = {dock.left + 2, dock.top + r + 2, dock.left + w - 2, dock.top + h - 2};
  activeTab->Layout({w - 4, h - r - 4});
  const CSSize settled = RectSize(activeTab->rect);
  activeTab->rect = {rect.left, rect.top, rect.left + settled.w, rect.top + settled.h};
  activeTab->OnRectChanged();
  FitLastGreedyChild(activeTab, settled);
}

// ---- side bars ----

Sidebar::Sidebar() {
  SetHidden(false);
  width = static_cast<int32_t>(10.5f * GetButtonSize());
  leftHandle = new ResizeControl(ResizeControl::kLeft);
  AddChild(leftHandle);
  rightHandle = new ResizeControl(ResizeControl::kRight);
  AddChild(rightHandle);
  // The grip and the close button, shown while it floats; first among the
  // children, so that they are found before the docks they stand over.
  CreateHeaderButtons();
  std::stable_partition(children.begin(), children.end(),
                        [this](CSPanel* child) { return child == dragControl || child == hideControl; });
}

Sidebar::~Sidebar() = default;

void Sidebar::Paint() {
  bool showHeader = false;
  if (!docked) {
    const RECT r = GetScreenRect();
    POINT mouse{0, 0};
    if (const CSWindowsGUI* gui = GetWindowsGUI()) mouse = gui->mousePos;
    const int a = static_cast<int>(GetButtonSize());
    const RECT corner = {r.right, r.top, r.right + a, r.top + 2 * a};
    showHeader = RectContains(r, mouse) || RectContains(corner, mouse);
  }
  if (dragControl) dragControl->SetHidden(!showHeader);
  if (hideControl) hideControl->SetHidden(!showHeader);
  CSDockablePanel::Paint();
  for (TabDock* dock : docks) dock->Paint();
}

void Sidebar::DrawBackground() {
  if (IsHidden()) return;
  const RECT r = GetScreenRect();
  if (docks.empty() || r.right - r.left < 8 || r.bottom - r.top < 8) {
    CSDockablePanel::DrawBackground();
    return;
  }
  // The docks cover the face but for a seam around and between them: only
  // the seam is filled, then the frame and the top line as the plain face
  // has them. Filling under the docks would paint pixels they paint again.
  const DWORD fill = GuiDraw::GetSkinColour(30), line = GuiDraw::GetSkinColour(31), top = GuiDraw::GetSkinColour(32);
  std::vector<RECT> covered;
  for (TabDock* dock : docks)
    if (!dock->IsHidden()) covered.push_back(dock->GetScreenRect());
  std::sort(covered.begin(), covered.end(), [](const RECT& a, const RECT& b) { return a.top < b.top; });
  LONG y = r.top, inner = r.left, innerRight = r.right;
  for (const RECT& c : covered) {
    inner = std::max(inner, c.left);
    innerRight = std::min(innerRight, c.right);
  }
  if (covered.empty()) inner = innerRight = r.left;
  GuiDraw::FilledRect({r.left, r.top, inner, r.bottom}, fill);
  GuiDraw::FilledRect({innerRight, r.top, r.right, r.bottom}, fill);
  for (const RECT& c : covered) {
    if (c.top > y) GuiDraw::FilledRect({inner, y, innerRight, c.top}, fill);
    y = std::max(y, c.bottom);
  }
  if (y < r.bottom) GuiDraw::FilledRect({inner, y, innerRight, r.bottom}, fill);
  GuiDraw::FilledRect({r.left, r.top, r.left + 1, r.bottom}, line);
  GuiDraw::FilledRect({r.left + 1, r.bottom - 1, r.right, r.bottom}, line);
  GuiDraw::FilledRect({r.right - 1, r.top, r.right, r.bottom - 1}, line);
  GuiDraw::FilledRect({r.left + 1, r.top, r.right - 1, r.top + 1}, line);
  GuiDraw::FilledRect({r.left, r.top, r.right, r.top + 1}, top);
}

int Sidebar::GetMinWidth() {
  // Room for the tab bar and the narrowest layout of its panels, each row
  // whole.
  int w = 4 * static_cast<int>(GetButtonSize());
  // A menu fits the side bar, shortening its captions: picking a tool that
  // shows another menu does not widen the side bar and move its icons.
  // Every tab counts, not only those in front: turning to another tab
  // does not widen the side bar.
  for (TabDock* dock : docks)
    for (CSDockablePanel* tab : dock->tabs)
      if (tab && !tab->AsMenuPanel()) w = std::max(w, tab->GetMinExtent(0) + 8);
  return w;
}

int Sidebar::GetMaxWidth() {
  DockHost* host = CurrentDockHost();
  if (!host) return width;
  if (!docked) return host->GetWindowWidth();
  // What the views have beyond their minimum.
  const RECT area = host->GetViewArea();
  return width + (area.right - area.left) - MinViewWidth();
}

int MinViewWidth() { return static_cast<int>(4 * GetLargeButtonSize()); }

void Sidebar::AppendActiveTabs(std::vector<CSPanel*>& list, int unused) {
  for (TabDock* dock : docks) dock->AppendActiveTabs(list, unused);
}

TabDock* Sidebar::InsertDock(int index) {
  auto* dock = new TabDock;
  AddChild(dock);
  InsertAt(docks, index, dock);
  return dock;
}

void Sidebar::LayoutDocks(int, int) {
  const RECT s = GetScreenRect();
  int y = s.top;
  // What each dock needs and the least it keeps (its tab bar and a few
  // rows; a tab taller than its dock scrolls), both for the tallest of its
  // tabs, so that no dock moves when another tab comes to the front: a
  // dock's handle cannot push the docks below it out of the side bar, nor
  // can a small window.
  const size_t count = docks.size();
  std::vector<int> need(count, 0), least(count + 1, 0);
  const int share = count == 0 ? 0 : static_cast<int>(s.bottom - s.top) / static_cast<int>(count);
  for (size_t i = count; i-- > 0;) {
    int keep = 0;
    for (const STabNeed& tab : MeasureTabs(docks[i])) {
      need[i] = std::max(need[i], tab.height);
      // A tab that ends in a list filling the rest needs only a few rows.
      const int few = tab.fills ? 5 * GetRowHeight() : std::max(share, 6 * GetRowHeight());
      keep = std::max(keep, std::min(tab.height + 8, few));
    }
    least[i] = least[i + 1] + keep;
  }
  for (size_t i = 0; i < count; ++i) {
    TabDock* dock = docks[i];
    dock->requestedHeight = std::max(dock->requestedHeight, need[i] + 8);
    // A small window lends the room for this frame only: the dock is as
    // tall as it was asked to be once the window grows again.
    int h = dock->requestedHeight;
    if (docked && i + 1 < count)
      h = std::max(2 * GetRowHeight(), std::min(h, static_cast<int>(s.bottom - y) - least[i + 1]));
    if (i + 1 == count) h = s.bottom - y;
    // The local rectangle first: the dock's screen rectangle follows from it.
    dock->rect = {2, y - s.top + 2, s.right - s.left - 2, y - s.top + h - 2};
    dock->LayoutContents(s.right - s.left - 4, h - 4);
    dock->OnRectChanged();
    y += h;
  }
  // A floating side bar's grip and close button stand just right of its
  // top-right corner, beside its tabs rather than over them.
  const int w = s.right - s.left, a = static_cast<int>(GetButtonSize());
  if (dragControl) {
    dragControl->rect = {w, 0, w + a, a};
    dragControl->OnRectChanged();
  }
  if (hideControl) {
    hideControl->rect = {w, a, w + a, 2 * a};
    hideControl->OnRectChanged();
  }
}

void Sidebar::PruneDocks() {
  // Only docks without tabs go: a side bar that is merely hidden (all panels
  // hidden with Tab) keeps its docks and their panels.
  std::vector<TabDock*> kept;
  for (TabDock* dock : docks) {
    if (dock->tabs.empty()) {
      RemoveChild(dock);
      delete dock;
    } else {
      kept.push_back(dock);
    }
  }
  docks.swap(kept);
}

// ---- drop targets ----

namespace {

void SidebarTargets(Sidebar* bar, int side, int position, const std::function<void(const DropTarget&)>& callback) {
  const RECT r = bar->GetScreenRect();
  if (bar->docked) {
    DropTarget outer;
    outer.kind = 1;
    outer.side = side;
    outer.rect = {r.left, r.top, r.left + 6, r.bottom};
    outer.index = side == 0 ? position : position + 1;
    callback(outer);
    DropTarget inner = outer;
    inner.rect = {r.right - 6, r.top, r.right, r.bottom};
    inner.index = side == 0 ? position + 1 : position;
    callback(inner);
  }
  DropTarget top;
  top.kind = 2;
  top.sidebar = bar;
  top.rect = {r.left, r.top, r.right, r.top + 6};
  top.index = 0;
  callback(top);
  for (size_t k = 0; k < bar->docks.size(); ++k) {
    TabDock* dock = bar->docks[k];
    const RECT d = dock->GetScreenRect();
    DropTarget seam;
    seam.kind = 2;
    seam.sidebar = bar;
    seam.rect = {d.left, d.bottom - 3, d.right, d.bottom + 3};
    seam.index = static_cast<int32_t>(k + 1);
    callback(seam);
    DropTarget tabBar;
    tabBar.kind = 3;
    tabBar.dock = dock;
    tabBar.rect = dock->tabBar->GetScreenRect();
    tabBar.index = -1;
    callback(tabBar);
    for (int i = 0; i < dock->tabBar->GetChildCount(); ++i) {
      DropTarget tab = tabBar;
      tab.rect = dock->tabBar->GetChild(i)->GetScreenRect();
      tab.index = i;
      callback(tab);
    }
  }
}

}  // namespace

void EnumerateDropTargets(DockHost& host, const std::function<void(const DropTarget&)>& callback) {
  const RECT area = host.GetViewArea();
  for (int side = 0; side < 2; ++side) {
    const std::vector<Sidebar*>& list = host.SidebarList(side);
    if (list.empty()) {
      DropTarget edge;
      edge.kind = 1;
      edge.side = side;
      edge.index = 0;
      edge.rect = side == 0 ? RECT{area.left, area.top, area.left + 6, area.bottom}
                            : RECT{area.right - 6, area.top, area.right, area.bottom};
      callback(edge);
      continue;
    }
    for (size_t j = 0; j < list.size(); ++j) SidebarTargets(list[j], side, static_cast<int>(j), callback);
  }
  for (CSDockablePanel* panel : host.FloatingList())
    if (auto* bar = dynamic_cast<Sidebar*>(panel)) SidebarTargets(bar, 0, 0, callback);
}

bool FindDropTarget(DockHost& host, POINT point, DropTarget& found) {
  bool any = false;
  EnumerateDropTargets(host, [&](const DropTarget& target) {
    if (RectContains(target.rect, point)) {
      found = target;
      any = true;
    }
  });
  return any;
}

// ---- the manager's lists ----

Sidebar* InsertSidebar(std::vector<Sidebar*>& list, int index) {
  auto* bar = new Sidebar;
  InsertAt(list, index, bar);
  return bar;
}

void PruneSidebarList(std::vector<Sidebar*>& list) {
  std::vector<Sidebar*> kept;
  for (Sidebar* bar : list) {
    bar->PruneDocks();
    if (bar->docks.empty()) delete bar;
    else kept.push_back(bar);
  }
  list.swap(kept);
}

void PruneFloatingSidebars(std::list<CSDockablePanel*>& floating) {
  for (auto it = floating.begin(); it != floating.end();) {
    auto* bar = dynamic_cast<Sidebar*>(*it);
    if (bar) bar->PruneDocks();
    if (bar && bar->docks.empty()) {
      it = floating.erase(it);
      delete bar;
    } else {
      ++it;
    }
  }
}

void PanelListPushFront(std::list<CSDockablePanel*>& list, CSDockablePanel* panel) { list.push_front(panel); }

RECT FitInWindow(RECT r, LONG top, LONG grip, bool cut) {
  UINT windowW = 0, windowH = 0;
  GetBackBufferSize(windowW, windowH);
  if (windowW == 0 || windowH == 0) return r;
  const LONG W = static_cast<LONG>(windowW), H = static_cast<LONG>(windowH);
  top = std::clamp<LONG>(top, 0, H);
  LONG w = r.right - r.left, h = r.bottom - r.top;
  if (cut) {
    // Taller than the room below the top, it shows what fits and scrolls.
    h = std::max<LONG>(std::min<LONG>(h, H - top), 32);
    w = std::max<LONG>(std::min<LONG>(w, W - grip), 32);
  }
  // Room for the grip beside its right edge too; the top left stays in
  // sight when even that does not fit.
  const LONG x = std::max<LONG>(0, std::min<LONG>(r.left, W - w - grip));
  const LONG y = std::max<LONG>(top, std::min<LONG>(r.top, H - h));
  return {x, y, x + w, y + h};
}

Sidebar* FloatPanel(std::list<CSDockablePanel*>& floating, CSDockablePanel* panel, POINT corner, int width,
                    int height, LONG top) {
  panel->SetHidden(false);
  auto* bar = new Sidebar;
  bar->docked = false;
  TabDock* dock = bar->InsertDock(0);
  dock->AddTab(panel, 0);
  PanelListPushFront(floating, bar);
  const int wanted = height > 0 ? height : dock->GetMinHeight() + 8;
  // Its grip and close button stand beside its right edge.
  const RECT at = FitInWindow({corner.x, corner.y, corner.x + width, corner.y + wanted}, top,
                              static_cast<LONG>(GetButtonSize()), true);
  width = at.right - at.left;
  const int h = at.bottom - at.top;
  bar->width = width;
  dock->requestedHeight = h;
  bar->floatingRect = at;
  dock->rect = {2, 2, width - 2, h - 2};
  dock->LayoutContents(width - 4, h - 4);
  bar->LayoutDocks(width, h);
  bar->rect = {0, 0, width, h};
  bar->OnRectChanged();
  return bar;
}

void PanelListDelete(std::list<CSDockablePanel*>& list, CSDockablePanel* panel) {
  if (std::find(list.begin(), list.end(), panel) == list.end()) return;
  list.remove(panel);
  delete panel;
}

}  // namespace UI
