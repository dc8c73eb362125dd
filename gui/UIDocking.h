// Docking: side bars hold tab docks, tab docks show dockable panels as tabs,
// tab buttons switch and drag tabs, and resize handles size side bars and
// docks.
#pragma once
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "gui/CSMouseMessageGenerator.h"
#include "panels/CSDockablePanel.h"

namespace UI {

class TabDock;
class Sidebar;

class FloatingPanel : public CSDockablePanel {};

class ResizeControl : public CSPanel, public CSMouseMessageGenerator {
 public:
  enum : int { kLeft = 1, kRight = 2, kTop = 4, kBottom = 8 };
  explicit ResizeControl(int k) : kind(k) {}
  bool IsDetached() override { return true; }
  // Places the handle on its edge of the parent; draws nothing.
  void Paint() override;
  bool GetMouseHandler(CSMessageGenerator*& receiver) override {
    receiver = this;
    return true;
  }
  int GetCursorKind() override;
  void OnLeftDragStart() override {}
  void OnLeftDrag() override;
  // Centres the handle on its edge (what Paint does).
  void PlaceOnParent();

  int32_t kind;
};

class TabBar : public CSPanel {
 public:
  // One button per tab of the parent dock, in one row or two.
  void RebuildButtons();
  TabDock* GetDock();
  // Two rows when a single row cannot show the first word of every tab.
  int RowsFor(int width);

  int rows_ = 1;       // rows of the last rebuild
  int builtWidth = -1;  // bar width of the last rebuild
};

// The longest start of a caption that fits a tab button's width: the whole
// caption, else its first word, else its first letters (at least one).
std::string FitTabLabel(const std::string& caption, int width);
// The longest start of a text that fits, letter by letter (at least one).
std::string FitTextLabel(const std::string& caption, int width);
// A widget's caption in the room it has: whole when it fits; else without
// a first word that only repeats the name of the panel it sits in ("Light
// Ambient Intensity" in the Light panel); else cut with "..." (empty when
// not even one letter and the dots fit).
std::string FitCaption(CSPanel* widget, const std::string& caption, int width);

class TabButton : public CSPanel, public CSMouseMessageGenerator {
 public:
  explicit TabButton(CSDockablePanel* p) : panel(p) {}
  void Paint() override;
  bool GetMouseHandler(CSMessageGenerator*& receiver) override {
    receiver = this;
    return true;
  }
  void OnLeftDragStart() override { inside = true; }
  void OnLeftDrag() override;
  void OnLeftDragEnd() override;
  // The panel becomes its dock's active tab.
  void Activate();
  TabDock* GetDock();

  CSDockablePanel* panel;  // not owned
  bool inside = false;
};

class TabDock : public CSDockablePanel {
 public:
  TabDock();
  // Clears the placement of each tab.
  ~TabDock() override;
  void Paint() override;
  void AppendActiveTabs(std::vector<CSPanel*>& list, int unused) override;

  // Index below 0 or beyond the count appends; the panel becomes active.
  void AddTab(CSDockablePanel* panel, int index);
  void RemoveTab(CSDockablePanel* panel);
  int GetMinHeight();
  void LayoutContents(int width, int height);

  std::vector<CSDockablePanel*> tabs;  // not owned
  CSDockablePanel* activeTab = nullptr;
  TabBar* tabBar;                      // child
  int32_t requestedHeight = 24;
  bool tabsChanged = true;
  ResizeControl* bottomHandle;         // child
};

class Sidebar : public FloatingPanel {
 public:
  Sidebar();
  ~Sidebar() override;
  void OnRectChanged() override {}
  void Paint() override;
  // The side bar's face where its docks leave it showing.
  void DrawBackground() override;
  bool HidesWithPanels() override { return true; }
  void AppendActiveTabs(std::vector<CSPanel*>& list, int unused) override;

  TabDock* InsertDock(int index);
  void LayoutDocks(int width, int height);
  // Deletes the docks without tabs.
  void PruneDocks();
  // The narrowest the side bar may be, and the widest: a docked one leaves
  // the views their minimum width, a floating one fits the window.
  int GetMinWidth();
  int GetMaxWidth();

  std::vector<TabDock*> docks;  // also child panels
  int32_t width;
  bool docked = true;
  ResizeControl* leftHandle;    // child
  ResizeControl* rightHandle;   // child
};

struct DropTarget {
  RECT rect{0, 0, 0, 0};
  int32_t kind = 0;  // 0 float, 1 new side bar, 2 new dock, 3 tab in a dock
  Sidebar* sidebar = nullptr;
  TabDock* dock = nullptr;
  int32_t side = 0;  // 0 left, 1 right
  int32_t index = -1;
};

// The GUI manager's side of docking: its two edge lists (from the screen edge
// inwards), the floating list (front first) and the view area.
class DockHost {
 public:
  virtual ~DockHost() = default;
  virtual std::vector<Sidebar*>& SidebarList(int side) = 0;
  virtual std::list<CSDockablePanel*>& FloatingList() = 0;
  virtual RECT GetViewArea() = 0;
  // Width of the window (the back buffer) the side bars live in.
  virtual int GetWindowWidth() { return GetViewArea().right; }
  virtual Sidebar* CreateSideBarAt(int side, int index) = 0;
  virtual void PruneEmptyDocks() = 0;
};

// The views keep at least this width beside the docked side bars.
int MinViewWidth();

// Every drop target, in the fixed order; callers keep the last that holds
// the point.
void EnumerateDropTargets(DockHost& host, const std::function<void(const DropTarget&)>& callback);
bool FindDropTarget(DockHost& host, POINT point, DropTarget& found);

// The list operations the GUI manager's own operations are made of.
Sidebar* InsertSidebar(std::vector<Sidebar*>& list, int index);
void PruneSidebarList(std::vector<Sidebar*>& list);
void PruneFloatingSidebars(std::list<CSDockablePanel*>& floating);
void PanelListPushFront(std::list<CSDockablePanel*>& list, CSDockablePanel* panel);
// Floats the panel: a new side bar at the front of the floating list whose
// one dock shows it, with its top-left corner at `corner` (moved in so that
// it stays inside the window, below `top`), `width` wide and `height` tall
// (when 0, what the panel needs; at most the room below `top`).
// Where a floating rectangle goes so that it lies inside the window, below
// `top`, with `grip` pixels beside its right edge where a side bar's grip
// stands; with `cut` one larger than the window is made to fit (a side
// bar's tabs scroll). Unchanged while there is no window.
RECT FitInWindow(RECT r, LONG top, LONG grip, bool cut);
Sidebar* FloatPanel(std::list<CSDockablePanel*>& floating, CSDockablePanel* panel, POINT corner, int width,
                    int height, LONG top = 0);
void PanelListDelete(std::list<CSDockablePanel*>& list, CSDockablePanel* panel);

}  // namespace UI
