/*
 * Turns the entries of an AppMenu into rows of widgets inside a panel, sizes and places that
 * panel, and runs the buttons that open one. A menu goes either into a lasting panel looked up by
 * its kind, or, when its kind is empty, into a popup that becomes a child of the pressed button.
 * Either way the control is set first, then the rows are built from it, then the layout measures
 * those rows, so the order cannot be changed. Lasting panels are found again through the gui
 * manager's floating list, popups through the popup set.
 */
#include "panels/MenuPanels.h"

#include <algorithm>

#include "gui/CGuiManager.h"
#include "gui/CSContainer.h"
#include "gui/CSGridContainer.h"
#include "gui/CViewLayout.h"
#include "gui/CSWindowsGUI.h"
#include "gui/GuiDraw.h"
#include "panels/AppCommands.h"
#include "panels/ButtonWidgets.h"
#include "panels/MenuButtons.h"
#include "panels/PanelNeighbours.h"
#include "render/CD3DApplication.h"
#include "tools/CSView.h"
#include "tools/CToolManager.h"

// ---- menu panel ----

CSMenuPanel::CSMenuPanel(bool main) : isFree(main ? 0 : 1) {
  if (main)
    if (AppCommands* commands = GetAppCommands()) SetControl(commands->Find("MENU_MAIN"));
  // Hidden until asked for: the functions below that create a panel show it themselves.
  SetHidden(true);
  contentContainer = new CSContainer;
  AddChild(contentContainer);
  style |= main ? 0x0C : 0x03;
  if (dragControl) dragControl->SetHidden(main);
}

// The kind a panel was created for wins over the kind its menu names, so a panel made as "dialog"
// is still found as one when its menu names another kind or its control is null.
std::string CSMenuPanel::GetPanelKind() {
  if (!placedKind.empty()) return placedKind;
  AppMenu* menu = control ? control->AsMenu() : nullptr;
  return menu ? menu->GetPanelKind() : std::string();
}

void CSMenuPanel::EnsureMinimumSize() {
  if (isFree) {
    CSDockablePanel::EnsureMinimumSize();
    return;
  }
  // The main strip is at least 256 wide but exactly one row high; a strip that needs a second row
  // gets its height from Layout.
  rect.right = std::max(rect.right, rect.left + 256);
  rect.bottom = rect.top + GetRowHeight();
}

// Makes the widgets without sizing them, so a Layout has to follow. With no control, or one that
// is not a menu, the panel ends up empty.
void CSMenuPanel::Rebuild() {
  ForgetScrolledRows();
  contentContainer->DeleteChildren();
  if (AppMenu* menu = control ? control->AsMenu() : nullptr) LayoutMenuRows(menu, contentContainer);
}

namespace {
// The first dockable ancestor accepts only the strips, or the panel lies in a view.
bool InHorizontalStrip(CSPanel* panel) {
  if (FindParentView(panel)) return true;
  for (CSPanel* p = panel; p; p = p->GetParent())
    if (CSDockablePanel* d = p->AsDockablePanel()) return d->GetAcceptedLocations() == 12;
  return false;
}
}  // namespace

// Breaks a single line of children into several, each lineExtent apart. With limit 100, line
// extent 20 and three children 40 wide, the first two fill 80, the third would reach 120 and
// starts again at (0, 20), and the container becomes 80 x 40. A container that already fits is
// left as it was stacked.
void WrapIntoLines(CSPanel* container, int along, int lineExtent, int limit) {
  if (RectSize(container->rect)[along] <= limit) return;
  const int across = OtherAxis(along);
  CSSize at, used;
  for (CSPanel* child : container->children) {
    if (child->IsDetached() || child->HasHiddenStyle()) continue;
    const CSSize size = RectSize(child->rect);
    // A child longer than the limit stays on the line it starts; without the first test it would
    // leave an empty line before it.
    if (at[along] > 0 && at[along] + size[along] > limit) {
      at[across] += lineExtent;
      at[along] = 0;
    }
    child->rect = {at.w, at.h, at.w + size.w, at.h + size.h};
    child->OnRectChanged();
    at[along] += size[along];
    used[along] = std::max(used[along], at[along]);
  }
  used[across] = at[across] + lineExtent;
  container->rect.right = container->rect.left + used.w;
  container->rect.bottom = container->rect.top + used.h;
  container->OnRectChanged();
}

void KeepInsideWindow(CSPanel* panel) {
  UINT width = 0, height = 0;
  GetBackBufferSize(width, height);
  if (width == 0 || height == 0) return;
  // A menu of a view's header stays inside its view: the panels around the
  // views are drawn over it and take the clicks there.
  RECT bounds{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
  if (CSView* view = FindParentView(panel)) bounds = view->GetRect();
  const RECT r = panel->GetScreenRect();
  int dx = 0, dy = 0;
  // The left and top edges are tested last so that they win when the panel is larger than the
  // bounds. In bounds 0 to 800, a panel from 100 to 1000 first gets dx -200, which would put its
  // left at -100, so dx becomes -100 and it ends at 0 to 900.
  if (r.right > bounds.right) dx = bounds.right - r.right;
  if (r.left + dx < bounds.left) dx = bounds.left - r.left;
  if (r.bottom > bounds.bottom) dy = bounds.bottom - r.bottom;
  if (r.top + dy < bounds.top) dy = bounds.top - r.top;
  if (dx == 0 && dy == 0) return;
  // The shift is measured on the screen but added to the rectangle relative to the parent; a pure
  // offset is the same in both.
  panel->rect = {panel->rect.left + dx, panel->rect.top + dy, panel->rect.right + dx, panel->rect.bottom + dy};
  panel->OnRectChanged();
}

void CSMenuPanel::Layout(CSSize available) {
  ShowScrolledRows();
  contentContainer->orientation = isFree;
  // The axis across the stacking: the rows of a list share one width, the titles of the main strip
  // one height.
  const int a = isFree ? 0 : 1;
  const bool docked = placement.currentDock != nullptr;
  const bool header = isFree && !docked;
  // The grip and the close button stand in a column of their own right of
  // the entries, so that they cover none.
  const int gutter = header ? static_cast<int>(GetButtonSize()) : 0;
  int extent = contentContainer->GetNaturalExtent(a);
  if (isFree && docked && available.w > 0) {
    // Docked, it fits its dock, shortening its captions: a side bar at its
    // narrowest shows nothing of it over the views.
    extent = available.w;
  } else if (isFree && !parent) {
    // A floating panel keeps its present width unless its rows need more. The gutter comes off
    // here because it is added again below; otherwise the panel would grow by a gutter at each
    // layout.
    const int width = rect.right - rect.left - gutter;
    const int minimum = contentContainer->GetMinExtent(a);
    extent = minimum < width ? width : minimum;
  }
  StackChildren(contentContainer, a, extent);
  const int top = isFree && !docked ? GetRowHeight() / 3 : 0;
  if (isFree && parent) {
    // A popup taller than the room below its button opens in columns.
    UINT screenWidth = 0, screenHeight = 0;
    GetBackBufferSize(screenWidth, screenHeight);
    const RECT pr = parent->GetScreenRect();
    const int screenTop = InHorizontalStrip(parent) ? pr.bottom : pr.top;
    // The popup starts at the button's bottom edge in a strip and at its top edge elsewhere. On a
    // screen 600 high, a button ending at 560 with a header of 8 leaves 32. Room for at least one
    // row is granted even when less is left, and KeepInsideWindow then moves the popup up.
    const int room = static_cast<int>(screenHeight) - screenTop - top;
    if (screenHeight > 0) WrapIntoLines(contentContainer, 1, extent, std::max(room, GetRowHeight()));
  }
  // The main strip narrower than its titles goes on in a second row, so
  // that every menu stays in reach.
  if (!isFree && available.w > 0) WrapIntoLines(contentContainer, 0, extent, available.w);
  const CSSize size = RectSize(contentContainer->rect);
  contentContainer->rect = {0, top, size.w, top + size.h};
  contentContainer->OnRectChanged();
  const int w = size.w + gutter, h = size.h + top;
  if (parent) {
    // A popup's rectangle is relative to its button, so the button's size alone places it:
    // directly below in a strip, directly to the right elsewhere.
    const RECT pr = parent->rect;
    if (InHorizontalStrip(parent)) rect = {0, pr.bottom - pr.top, w, pr.bottom - pr.top + h};
    else rect = {pr.right - pr.left, 0, pr.right - pr.left + w, h};
  } else {
    rect = {rect.left, rect.top, rect.left + w, rect.top + h};
  }
  OnRectChanged();
  if (isFree && parent) KeepInsideWindow(this);
  // Docked in a side bar, a long menu scrolls like the other tabs.
  if (docked && available.h > 0) ScrollToFit(available.h);
  if (dragControl) dragControl->SetHidden(!header);
  if (hideControl) {
    bool showClose = false;
    // Tested after the rectangle is final, so the close button follows the panel's new place. A
    // popup or a docked panel gets none.
    if (header && !parent) showClose = RectContains(GetScreenRect(), GuiMousePos);
    hideControl->SetHidden(!showClose);
  }
  LayoutHeaderButtons();
}

// ---- laying out menus ----

void LayoutMenuRows(AppMenu* menu, CSPanel* panel) {
  if (!menu || !panel) return;
  // The container that receives the next widgets. For the entries A, label "grid", B, C, "_", D,
  // the panel gets A, the grid gets B and C, and "_" and D go to the panel again. A new grid is
  // added to the panel itself, so grids do not nest.
  CSPanel* current = panel;
  for (const AppMenu::Entry& e : menu->entries) {
    if (e.control) {
      if (e.control->id == "_") current = panel;
      CSPanel* widget = current->AddControlWidget(e.control);
      if (widget && e.control->id == "-") widget->SetHidden(true);
    }
    if (e.label == "grid" || e.label == "grid-centred") {
      auto* grid = new CSGridContainer;
      grid->centred = e.label == "grid-centred";
      panel->AddChild(grid);
      current = grid;
    }
  }
}

// Refills a panel from its own control, emptying just the part that holds the rows: the first
// child that is a container, else a menu panel's content container, else the panel itself. It does
// no layout.
void RebuildPanelFromSource(CSPanel* panel) {
  if (!panel) return;
  CSPanel* content = panel;
  if (CSDockablePanel* d = panel->AsDockablePanel())
    if (CSMenuPanel* m = d->AsMenuPanel()) content = m->contentContainer;
  for (CSPanel* child : panel->children)
    if (child->AsContainer()) {
      content = child;
      break;
    }
  content->DeleteChildren();
  if (AppMenu* menu = panel->GetControl() ? panel->GetControl()->AsMenu() : nullptr) LayoutMenuRows(menu, content);
}

// Hidden panels are found too, which lets FindOrCreateMenuPanel show one again instead of making a
// second.
CSMenuPanel* FindMenuPanel(const std::string& kind) {
  CGuiManager* manager = GetGuiManager();
  if (!manager) return nullptr;
  for (CSDockablePanel* p : manager->floatingPanels)
    if (CSMenuPanel* m = p->AsMenuPanel())
      if (m->GetPanelKind() == kind) return m;
  return nullptr;
}

CSMenuPanel* FindOrCreateMenuPanel(const std::string& kind) {
  CGuiManager* manager = GetGuiManager();
  if (!manager) return nullptr;
  if (CSMenuPanel* found = FindMenuPanel(kind)) {
    found->SetHidden(false);
    return found;
  }
  auto* panel = new CSMenuPanel(false);
  panel->placedKind = kind;
  panel->SetHidden(false);
  panel->placement = CDockPlacement(0, 0, 0);
  panel->placement.panel = panel;
  // A kind not named below is not moved to a dock and keeps this rectangle.
  const RECT start{0, 0, static_cast<int>(5 * GetLargeButtonSize()), 32};
  panel->rect = start;
  panel->OnRectChanged();
  // A docked menu panel is reached through its dock; it is listed among the
  // floating panels too, so that the next menu of its kind finds it.
  if (kind == "top") {
    panel->MoveTo(1, 0, 0);
    panel->rect = start;
  } else if (kind == "activity") {
    panel->MoveTo(1, 0, 1);
  } else if (kind == "action") {
    panel->MoveTo(1, 0, 2);
  } else if (kind == "dialog") {
    panel->rect = {200, 200, 300, 300};
    panel->floatingRect = panel->rect;
  }
  UI::PanelListPushFront(manager->floatingPanels, panel);
  return panel;
}

namespace {

// The natural width can be measured only once Rebuild has made the rows. The height of 0 means no
// limit, so this layout skips the scrolling of a docked panel. A null menu leaves the panel empty.
void FillMenuPanel(CSMenuPanel* panel, AppMenu* menu) {
  panel->SetControl(nullptr);
  panel->SetControl(menu);
  panel->Rebuild();
  panel->Layout({panel->GetNaturalExtent(0), 0});
}

}  // namespace

// Unlike ShowMenuPanel this selects no tool. The lookup has already unhidden the panel, so the
// early return for an unchanged menu still brings a hidden one back.
void ShowMenuInPanel(AppMenu* menu, const std::string& kind) {
  CSMenuPanel* panel = FindOrCreateMenuPanel(kind);
  if (!panel) return;
  // A dialog panel is always filled afresh; any other keeps what it shows.
  if (kind != "dialog" && panel->GetControl() == menu) return;
  FillMenuPanel(panel, menu);
}

void ShowMenuPanel(AppMenu* menu, const std::string& kind) {
  CSMenuPanel* panel = FindOrCreateMenuPanel(kind);
  if (!panel) return;
  FillMenuPanel(panel, menu);
  if (kind != "activity" || !menu) return;
  // The tool last used in that activity, else its first tool.
  CToolManager* tools = GetToolManager();
  if (!tools) return;
  // Both lookups use -1 for none; when neither finds a tool, the current one stays selected.
  int tool = tools->LastToolOfActivity(menu->id);
  if (tool == -1) tool = FirstToolOfMenu(menu);
  if (tool != -1) tools->SelectTool(tool);
}

// A menu that names a panel kind replaces the content of that panel; one without a kind pops up at
// the button.
void OpenSubmenu(CSPanel* button, AppMenu* menu) {
  if (!menu) return;
  const std::string kind = menu->GetPanelKind();
  if (!kind.empty()) ShowMenuPanel(menu, kind);
  else OpenPopupMenu(button, menu);
}

void OpenPopupMenu(CSPanel* button, AppMenu* menu) {
  CPopupSet* popups = GetPopupSet();
  if (!button || !popups) return;
  popups->CloseAll();
  // A closed popup stays a child of its button until the next opening. The popup set has to forget
  // it before it is deleted, or it could keep a pointer to a dead panel. Every child goes, so a
  // button opened this way cannot keep children of its own.
  for (CSPanel* child : button->children) popups->Forget(child);
  button->DeleteChildren();
  auto* panel = new CSMenuPanel(false);
  // Attached before Layout, which treats a panel as a popup, placed against its button, only when
  // it has a parent.
  button->AddChild(panel);
  panel->SetHidden(false);
  panel->placement = CDockPlacement(0, 0, 0);
  panel->placement.panel = panel;
  panel->SetControl(menu);
  panel->Rebuild();
  panel->rect = {0, 0, 200, 200};
  panel->OnRectChanged();
  panel->Layout({panel->GetNaturalExtent(0), 0});
  popups->Open(panel);
}

// The panel itself counts, not just its ancestors.
bool IsInOpenPopup(CSPanel* panel) {
  for (CSPanel* p = panel; p; p = p->GetParent())
    if (p->IsOpenPopup()) return true;
  return false;
}

void ShowTopMenuPanel() {
  AppCommands* commands = GetAppCommands();
  AppControl* top = commands ? commands->Find("PANEL_TOP") : nullptr;
  AppMenu* menu = top ? top->AsMenu() : nullptr;
  if (!menu) return;
  // The panel already in front of the first left dock (the toolbox) stays
  // there; the top panel is one tab beside it.
  CGuiManager* manager = GetGuiManager();
  UI::TabDock* dock = nullptr;
  if (manager && !manager->sidebars[0].empty() && !manager->sidebars[0][0]->docks.empty())
    dock = manager->sidebars[0][0]->docks[0];
  // Read before ShowMenuPanel, because docking a newly made top panel can change the active tab.
  // It is put back only if the top panel really ended up in this same dock.
  CSDockablePanel* front = dock ? dock->activeTab : nullptr;
  ShowMenuPanel(menu, "top");
  CSMenuPanel* panel = FindMenuPanel("top");
  if (front && panel && panel->placement.currentDock == dock) dock->activeTab = front;
}

void ShowActionPanel() {
  // Compared as an identity and never dereferenced, so it may outlive the action it points to.
  static const void* remembered = nullptr;
  const void* action = PanelNeighbours::SelectedAction();
  if (action) {
    CSMenuPanel* open = FindMenuPanel("dialog");
    // Repeated calls with the same action leave a visible dialog alone, whatever menu it shows; it
    // is filled again when it is absent, hidden, or the action has changed.
    if (!open || open->IsHidden() || action != remembered) {
      AppCommands* commands = GetAppCommands();
      AppControl* c = commands ? commands->Find("ACTION_PANEL") : nullptr;
      if (AppMenu* menu = c ? c->AsMenu() : nullptr) ShowMenuPanel(menu, "dialog");
    }
    remembered = action;
    return;
  }
  // Forgotten, so that selecting the same action again fills the panel afresh.
  remembered = nullptr;
  // Only the action's own panel goes with the action: the other dialogs (the
  // screenshot choices, a tool's panel) stay while they are wanted.
  CSMenuPanel* open = FindMenuPanel("dialog");
  if (!open || !open->GetControl() || open->GetControl()->id != "ACTION_PANEL") return;
  if (CGuiManager* manager = GetGuiManager()) manager->CloseMenuPanel("dialog");
}

// ---- menu buttons ----

int CSMenuButtonControl::Orientation() {
  // 0 is a horizontal strip, 1 a vertical list; a button outside a container counts as standing in
  // a list.
  CSContainer* c = parent ? parent->AsContainer() : nullptr;
  return c ? c->orientation : 1;
}

int CSMenuButtonControl::GetIconIndex() {
  if (Orientation() == 0) return -1;
  return control ? control->iconIndex : 15;
}

// With a large button size of 32, a caption needing 200 may shrink to 96, while one needing 60
// keeps its 60. In a strip nothing is shortened.
int CSMenuButtonControl::GetMinExtent(int axis) {
  // In a list the caption may be shortened: the icon and a few letters.
  if (axis == 0 && Orientation() == 1)
    return std::min(CSBaseButtonControl::GetNaturalExtent(0), 3 * static_cast<int>(GetLargeButtonSize()));
  return GetNaturalExtent(axis);
}

int CSMenuButtonControl::GetNaturalExtent(int axis) {
  return axis == 1 ? GetRowHeight() : CSBaseButtonControl::GetNaturalExtent(0);
}

void CSMenuButtonControl::Layout(CSSize available) {
  // A hidden entry ("-") takes no room in its menu.
  if (HasHiddenStyle()) {
    rect = {0, 0, 0, 0};
    OnRectChanged();
    return;
  }
  // In a strip each title is as wide as its own caption; in a list the entry fills the width it is
  // given.
  const int w = Orientation() == 0 ? GetNaturalExtent(0) : available.w;
  rect = {0, 0, w, GetRowHeight()};
  OnRectChanged();
}

// A submenu opens on the press already, not on the click that follows.
void CSMenuButtonControl::OnLeftDragStart() {
  CSBaseButtonControl::OnLeftDragStart();
  if (AppMenu* menu = control ? control->AsMenu() : nullptr) OpenSubmenu(this, menu);
}

void CSMenuButtonControl::OnClick() {
  if (!control) return;
  // Both answers are taken before Execute, and nothing after it touches a member, since a command
  // may rebuild the menu holding this button. A click on a submenu entry leaves the popups open,
  // as closing them would take away the one its press just opened.
  const bool menu = control->AsMenu() != nullptr;
  const bool inPopup = IsInOpenPopup(this);
  control->Execute();
  if (!menu && inPopup)
    if (CPopupSet* popups = GetPopupSet()) popups->CloseAll();
}

CSPanelSettingsControl::CSPanelSettingsControl() {
  if (AppCommands* commands = GetAppCommands()) SetControl(commands->Find("A_OBJECT"));
}

void CSPanelSettingsControl::Paint() { DrawPanelIcon(GetScreenRect(), kSettingsIcon, false); }

void CSViewPicker::OnClick() {
  CSView* view = FindOwningView(this);
  CViewLayout* layout = GetViewLayout();
  if (!view || !layout) return;
  // Asked before the switch, which can move this button's own view off the screen. The line
  // carries the holding view's index and then the picked one, such as "0,2".
  const bool inPopup = IsInOpenPopup(this);
  RunBusLine("!GUIManager:SwitchViews:" + std::to_string(layout->IndexOfView(view)) + "," +
             std::to_string(control ? control->GetIndex() : -1));
  // The view that held the menu may have left the screen with it.
  if (inPopup)
    if (CPopupSet* popups = GetPopupSet()) popups->CloseAll();
}

std::string CSViewMenuButton::GetCaption() {
  if (CSView* view = FindOwningView(this)) return view->GetTitle();
  return CSMenuButtonControl::GetCaption();
}

namespace {
// Skips entries that carry only a label, such as the start of a grid.
AppControl* FirstEntry(AppControl* control) {
  AppMenu* menu = control ? control->AsMenu() : nullptr;
  if (!menu) return nullptr;
  for (const AppMenu::Entry& e : menu->entries)
    if (e.control) return e.control;
  return nullptr;
}
}  // namespace

// A negative icon index is raised to 0; a menu without any control shows icon 15.
int MultiTool::GetIconIndex() {
  AppControl* first = FirstEntry(control);
  return first ? std::max(0, static_cast<int>(first->iconIndex)) : 15;
}

void MultiTool::DrawBackground() {
  CSBaseButtonControl::DrawBackground();
  const RECT r = GetScreenRect();
  // The mark stays square and inside the button: with a large button size of 32, a button of 100 x
  // 24 gets a side of 24.
  const float side = std::min({GetLargeButtonSize(), static_cast<float>(r.right - r.left), static_cast<float>(r.bottom - r.top)});
  GuiDraw::SetSkinColour(25);
  GuiDraw::Icon(6, static_cast<float>(r.left), static_cast<float>(r.top), side, side);
}

// Runs the same entry whose icon the face shows, so the menu's order decides both. An empty menu
// does nothing.
void MultiTool::OnClick() {
  if (AppControl* first = FirstEntry(control)) first->Execute();
}
