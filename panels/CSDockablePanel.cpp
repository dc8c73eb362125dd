#include "panels/CSDockablePanel.h"

#include <SDL.h>

#include <algorithm>

#include "app/CSMessageRouter.h"
#include "app/MessageArgs.h"
#include "gui/CGUIRectManager.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/CSContainer.h"
#include "gui/GuiDraw.h"
#include "gui/IconNames.h"
#include "gui/UIDocking.h"
#include "panels/AppControl.h"
#include "panels/ButtonWidgets.h"

CSDockablePanel::CSDockablePanel() { SetHidden(true); }

CSDockablePanel::~CSDockablePanel() {
  if (CPopupSet* popups = GetPopupSet()) popups->Forget(this);
  if (CSMessageRouter* router = GetMessageRouter()) router->RemoveListener(this);
}

std::string CSDockablePanel::GetName() { return "Panel:" + (control ? control->id : std::string("INVALID")); }

void CSDockablePanel::CreateHeaderButtons() {
  if (dragControl) return;
  dragControl = new CSPanelDragControl;
  dragControl->SetHidden(true);
  AddChild(dragControl);
  hideControl = new CSPanelHideControl;
  hideControl->SetHidden(true);
  AddChild(hideControl);
}

int CSDockablePanel::GetMinExtent(int axis) {
  int extent = std::max(static_cast<int>(GetLargeButtonSize()), ContainerMinExtent(this, axis));
  for (CSPanel* child : children)
    if (!child->IsDetached()) extent = std::max(extent, child->GetMinExtent(axis));
  return extent;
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

bool CSDockablePanel::IsOpenPopup() {
  CPopupSet* popups = GetPopupSet();
  return popups && popups->Contains(this);
}

void CSDockablePanel::MakeFloating() {
  placement.location = 0;
  // A docked tab has no parent but is just as much in place.
  if (!parent && !placement.currentDock) return;
  const RECT screen = GetScreenRect();
  if (parent) parent->RemoveChild(this);
  if (CPopupSet* popups = GetPopupSet()) popups->CloseAll();
  SetHidden(false);
  MoveTo(0, 0, 0);
  rect = screen;
  floatingRect = screen;
  if (CGuiManager* manager = GetGuiManager()) {
    UI::PanelListDelete(manager->floatingPanels, this);
    UI::PanelListPushFront(manager->floatingPanels, this);
  }
}

void CSDockablePanel::MoveTo(int32_t location, int32_t sideBar, int32_t dock) {
  placement.location = location;
  placement.sideBar = sideBar;
  placement.dock = dock;
  if (location != 0) {
    if (CGuiManager* manager = GetGuiManager()) manager->DockPanel(this, location, sideBar, dock);
    placement.location = location;
  } else if (placement.currentDock) {
    placement.currentDock->RemoveTab(this);
  }
}

int CSDockablePanel::OnMessage(const std::string& command, const std::string& argument) {
  int32_t a = 0, b = 0;
  // Dragged by its grip towards the window's edge, a floating panel stops
  // there, its grip in reach.
  if (command == "Move") {
    RequestRedraw(6);
    ParseIntPair(argument, a, b);
    rect = {rect.left + a, rect.top + b, rect.right + a, rect.bottom + b};
    if (!parent) floatingRect = rect;
    if (CGuiManager* manager = GetGuiManager()) manager->KeepInWindow(this);
  } else if (command == "SetPos") {
    RequestRedraw(kRedrawGui);
    ParseIntPair(argument, a, b);
    rect = {a, b, a + rect.right - rect.left, b + rect.bottom - rect.top};
    if (!parent) floatingRect = rect;
    if (CGuiManager* manager = GetGuiManager()) manager->KeepInWindow(this);
  } else if (command == "Pin") {
    RequestRedraw(kRedrawGui);
    RequestRedraw(6);
  } else if (command == "Hide") {
    SetHidden(ParseBool(argument));
    RequestRedraw(6);
  } else if (command == "END") {
    RequestRedraw(6);
  }
  return 0;
}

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

// ---- tab panels ----

UI::TabPanel::TabPanel() {
  placement.panel = this;
  CreateHeaderButtons();
}

void UI::TabPanel::DrawBackground() {
  if (!placement.currentDock) CSPanel::DrawBackground();
}

namespace {
// One of a tab's two scroll arrows: shown while there are rows that way.
class CSScrollArrow : public CSBaseButtonControl {
 public:
  explicit CSScrollArrow(int rows) : step(rows) {}
  bool IsDetached() override { return true; }
  void Paint() override {
    if (IsHidden()) return;
    const RECT r = GetScreenRect();
    GuiDraw::FilledRect(r, 0xE0303030);
    DrawPanelIcon(r, FindIconByName(step < 0 ? "ARROW_UP" : "ARROW_DOWN"), pressed);
  }
  bool GetToolTip(POINT point, std::string& text) override {
    return ToolTipOr(this, point, text, step < 0 ? "Shows the rows above" : "Shows the rows below");
  }
  void OnClick() override {
    if (auto* tab = dynamic_cast<UI::TabPanel*>(parent)) tab->ScrollRows(step);
  }
  int step;
};

// The panel whose children are the rows: a tab's one container, else the tab.
CSPanel* RowsOf(CSPanel* tab) {
  CSPanel* only = nullptr;
  int count = 0;
  for (CSPanel* child : tab->children)
    if (!child->IsDetached()) {
      only = child;
      ++count;
    }
  return count == 1 && only->AsContainer() && !only->IsGreedy() ? only : tab;
}
}  // namespace

void UI::TabPanel::Layout(CSSize size) {
  CSDockablePanel::Layout(size);
  ScrollToFit(size.h);
}

namespace {
bool IsBelow(CSPanel* root, const CSPanel* p) {
  for (CSPanel* child : root->children)
    if (child == p || IsBelow(child, p)) return true;
  return false;
}

// Where a shown child ends for scrolling.
int ScrollEnd(CSPanel* child, int top) { return top + static_cast<int>(child->rect.bottom - child->rect.top); }

bool IsRow(CSPanel* child) { return !child->IsDetached() && !child->HasHiddenStyle(); }

// Where the shown rows of `rows` end, and where the first begins.
int RowsBottom(CSPanel* rows) {
  int bottom = 0;
  for (CSPanel* child : rows->children)
    if (IsRow(child)) bottom = std::max(bottom, ScrollEnd(child, static_cast<int>(child->rect.top)));
  return bottom;
}

int RowsTop(CSPanel* rows) {
  int top = 0;
  bool any = false;
  for (CSPanel* child : rows->children)
    if (IsRow(child)) {
      top = any ? std::min(top, static_cast<int>(child->rect.top)) : static_cast<int>(child->rect.top);
      any = true;
    }
  return top;
}

// A greedy row (a list, the colour wheel) takes the room the other rows
// leave it in `height`, down to two rows; where even that is too much, the
// rows scroll and it keeps the height above the arrows, so that it shows
// whole once turned to. The rows below it move up with it. Answers whether
// one was made shorter.
bool FitGreedyRows(CSPanel* rows, int height, int arrow) {
  const int least = 2 * GetRowHeight();
  bool shortened = false;
  for (size_t i = 0; i < rows->children.size(); ++i) {
    CSPanel* greedy = rows->children[i];
    if (!IsRow(greedy) || !greedy->IsGreedy()) continue;
    const int excess = RowsBottom(rows) - height;
    if (excess <= 0) break;
    const int tall = static_cast<int>(greedy->rect.bottom - greedy->rect.top);
    int fit = tall - excess;
    if (fit < least) fit = std::max(least, height - arrow - RowsTop(rows));
    if (fit >= tall) continue;
    greedy->Layout({static_cast<int>(greedy->rect.right - greedy->rect.left), fit});
    const int shift = tall - static_cast<int>(greedy->rect.bottom - greedy->rect.top);
    for (size_t j = i + 1; j < rows->children.size(); ++j) {
      CSPanel* below = rows->children[j];
      if (!IsRow(below)) continue;
      below->rect.top -= shift;
      below->rect.bottom -= shift;
      below->OnRectChanged();
    }
    shortened = true;
  }
  return shortened;
}

struct SPiece {
  CSPanel* panel;
  int top, end;  // in the coordinates of the tab's rows
};

// What the tab scrolls through: its rows, and inside a row taller than the
// room, that row's own rows, so that the buttons of a tall grid come into
// sight line by line rather than never.
void CollectPieces(CSPanel* parent, int dy, int room, std::vector<SPiece>& out) {
  for (CSPanel* child : parent->children) {
    if (child->IsDetached() || child->HasHiddenStyle()) continue;
    const int top = static_cast<int>(child->rect.top) + dy;
    const int end = ScrollEnd(child, top);
    const bool split = child->AsContainer() && !child->IsGreedy() && end - top > room &&
                       std::any_of(child->children.begin(), child->children.end(),
                                   [](CSPanel* c) { return !c->IsDetached() && !c->HasHiddenStyle(); });
    if (split) CollectPieces(child, top, room, out);
    else out.push_back({child, top, end});
  }
}
}  // namespace

void UI::TabPanel::ShowScrolledRows() {
  CSPanel* rows = RowsOf(this);
  // Only what still stands in the rows: a rebuilt tab has deleted the rest.
  for (CSPanel* p : scrolledOut)
    if (IsBelow(rows, p)) p->SetHidden(false);
  scrolledOut.clear();
}

void UI::TabPanel::ScrollToFit(int height) {
  ShowScrolledRows();
  CSPanel* rows = RowsOf(this);
  const bool any = std::any_of(rows->children.begin(), rows->children.end(), IsRow);
  const int arrow = static_cast<int>(GetButtonSize());
  const int origin = rows == this ? 0 : static_cast<int>(rows->rect.top);
  // A layout without a height (a dock measuring its tab) shows everything.
  const bool shortened = height > 0 && FitGreedyRows(rows, height - origin, arrow);
  const int bottom = RowsBottom(rows);
  const bool fits = height <= 0 || !any || origin + bottom <= height;
  if (fits) {
    // A measuring layout keeps the place the person scrolled to.
    if (height > 0) firstRow = lastFirstRow = 0;
    if (shortened) {
      // The tab ends where its room does, the greedy row with it.
      if (rows != this) {
        rows->rect.bottom = rows->rect.top + bottom;
        rows->OnRectChanged();
      }
      rect.bottom = rect.top + height;
      OnRectChanged();
    }
    if (upArrow) upArrow->SetHidden(true);
    if (downArrow) downArrow->SetHidden(true);
    return;
  }
  if (!upArrow) {
    // First among the children: they stand over the rows.
    upArrow = new CSScrollArrow(-1);
    downArrow = new CSScrollArrow(1);
    AddChild(upArrow);
    AddChild(downArrow);
    std::stable_partition(children.begin(), children.end(),
                          [this](CSPanel* c) { return c == upArrow || c == downArrow; });
  }
  // The rows stand in the height less a strip for the arrows.
  const int room = height - origin - arrow;
  // A row is split when it is taller than the span from the first row's
  // place to the arrows.
  std::vector<SPiece> pieces;
  auto firstTop = [&pieces] {
    int top = pieces.empty() ? 0 : pieces.front().top;
    for (const SPiece& piece : pieces) top = std::min(top, piece.top);
    return top;
  };
  for (int span = room, pass = 0; pass < 2; ++pass) {
    pieces.clear();
    CollectPieces(rows, 0, span, pieces);
    if (room - firstTop() >= span) break;
    span = room - firstTop();
  }
  // The rows: the distinct tops of the pieces, top to bottom.
  std::vector<int> tops;
  for (const SPiece& piece : pieces) tops.push_back(piece.top);
  std::sort(tops.begin(), tops.end());
  tops.erase(std::unique(tops.begin(), tops.end()), tops.end());
  lastFirstRow = 0;
  // Turned to its last row, the rows below it fit between the first row's
  // place and the arrows.
  while (lastFirstRow + 1 < static_cast<int>(tops.size()) && bottom - tops[lastFirstRow] > room - tops[0])
    ++lastFirstRow;
  firstRow = std::clamp(firstRow, 0, lastFirstRow);
  const int offset = tops[firstRow] - tops[0];
  for (CSPanel* child : rows->children) {
    if (child->IsDetached() || child->HasHiddenStyle()) continue;
    const RECT r = child->rect;
    child->rect = {r.left, r.top - offset, r.right, r.bottom - offset};
    child->OnRectChanged();
  }
  for (const SPiece& piece : pieces)
    if (piece.top - offset < tops[0] || piece.end - offset > room) {
      piece.panel->SetHidden(true);
      scrolledOut.push_back(piece.panel);
    }
  // The rows' container and the tab end where the room does: nothing of
  // the dock below is covered.
  if (rows != this) {
    rows->rect.bottom = rows->rect.top + room;
    rows->OnRectChanged();
  }
  rect.bottom = rect.top + height;
  const int w = rect.right - rect.left;
  upArrow->rect = {w - 2 * arrow - 2, height - arrow, w - arrow - 2, height};
  downArrow->rect = {w - arrow - 2, height - arrow, w - 2, height};
  upArrow->OnRectChanged();
  downArrow->OnRectChanged();
  upArrow->SetHidden(firstRow == 0);
  downArrow->SetHidden(firstRow >= lastFirstRow);
  OnRectChanged();
}

void UI::TabPanel::ScrollRows(int rows) {
  firstRow = std::clamp(firstRow + rows, 0, lastFirstRow);
  RedrawAllAndWake();
}

void UI::TabPanel::WheelScroll(float notches) {
  // A notch away from the person shows the rows above.
  ScrollRows(notches > 0 ? -1 : notches < 0 ? 1 : 0);
}

// ---- the grip ----

void CSPanelDragControl::Paint() { DrawPanelIcon(GetScreenRect(), 1, false); }

bool CSPanelDragControl::GetToolTip(POINT point, std::string& text) {
  return ToolTipOr(this, point, text, "Drag to move the panel");
}

void CSPanelDragControl::OnLeftDragStart() {
  CSDockablePanel* panel = parent ? parent->AsDockablePanel() : nullptr;
  if (!panel) return;
  const RECT screen = panel->GetScreenRect();
  panel->MakeFloating();
  if (CSMessageRouter* router = GetMessageRouter()) {
    // Under its own name, so that the recording names the panel.
    const std::string name = panel->GetName();
    router->RemoveListener(panel);
    if (!router->FindListener(name)) router->AddListener(name, panel);
    if (router->FindListener(name) == panel) router->SetListener(name);
    else router->SetCurrentListener(panel);
    router->StartBlock("SetPos");
    router->SendIntPair(screen.left, screen.top);
    router->EndBlock();
    router->StartBlock("Move");
  }
  RedrawAllAndWake();
}

void CSPanelDragControl::OnLeftDrag() {
  if (CSMessageRouter* router = GetMessageRouter()) router->SendIntPair(dragStep.x, dragStep.y);
  RedrawAllAndWake();
}

void CSPanelDragControl::OnLeftDragEnd() {
  if (CSMessageRouter* router = GetMessageRouter()) router->EndBlock();
  RedrawAllAndWake();
}

// ---- screen scaling ----

void ScaleGuiSizesForHeight(int screenHeight) {
  const float r = screenHeight / 1080.0f;
  if (r <= 1.0f) return;
  // 12 per 1080 lines grows past the default 14 only from 1260 lines on.
  GuiDraw::FontSize() = std::max(14.0f, static_cast<float>(static_cast<int>(r * 12.0f)));
  GuiDraw::IconSize() = static_cast<float>(static_cast<int>(r * 16.0f));
}

void ScaleGuiSizesToScreen() {
  SDL_DisplayMode mode;
  if (SDL_WasInit(SDL_INIT_VIDEO) && SDL_GetDesktopDisplayMode(0, &mode) == 0) ScaleGuiSizesForHeight(mode.h);
}
