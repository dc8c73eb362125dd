// Every top-level piece of one workspace's drawn interface: the side bars on
// the screen edges with their tab docks, the floating panels, the top menu
// strip, the toolbar and the status strip, the open popups, the table of
// named panels that commands show and hide, and the view layout. Each frame
// it cuts the back buffer into strips and leaves the rest to the views; it
// answers hit tests in one fixed order and runs the "GUIManager" commands.
#pragma once
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "gui/CViewLayout.h"
#include "gui/UIDocking.h"

class CSPanel;
class CSDockablePanel;
class CGuiManager;

// Named panels by index ("HidePanel" indices). It owns its panels.
class CPanelTable {
 public:
  static constexpr int kCapacity = 32;

  CPanelTable() = default;
  ~CPanelTable();
  CPanelTable(const CPanelTable&) = delete;
  CPanelTable& operator=(const CPanelTable&) = delete;

  // Docks (left or right) or places (top, bottom) the panel, sets its hidden
  // flag, appends it and lays it out. A full table refuses the panel: false,
  // and the caller keeps it.
  bool AddPanel(CSPanel* panel, int location, bool hidden);
  // False for an index outside the table.
  bool IsPanelHidden(int index) const;
  CSPanel* Get(int index) const { return index >= 0 && index < count ? panels[index] : nullptr; }
  bool Contains(const CSPanel* panel) const;

  CSPanel* panels[kCapacity] = {};
  int32_t count = 0;
  CGuiManager* manager = nullptr;  // docks the panels it takes
};

// The open popups, ordered by pointer value; not owned.
class CPopupSet {
 public:
  static constexpr float kCloseDistance = 64.0f;

  void Open(CSPanel* panel);
  // The popup holding the point (the last in set order), or null after
  // closing them all.
  CSPanel* CheckPopups(POINT point);
  void CloseAll();
  bool Contains(CSPanel* panel) const { return m_open.count(panel) != 0; }
  void CloseIfFar(POINT point);
  float DistanceTo(POINT point) const;
  bool Empty() const { return m_open.empty(); }
  // A panel that goes away leaves the set.
  void Forget(CSPanel* panel) { m_open.erase(panel); }
  const std::set<CSPanel*>& Panels() const { return m_open; }

 private:
  std::set<CSPanel*> m_open;
};

// Mask bits of CollectPanels: pairs with exactly one bit set filter.
enum : uint32_t {
  kCollectHidden = 1,
  kCollectVisible = 2,
  kCollectHidesWithPanels = 4,
  kCollectStaysWithPanels = 8,
  kCollectNotPopup = 16,
  kCollectOpenPopup = 32,
  kCollectPanels = 64,
  kCollectViews = 128,
};

// Locations of a panel: left and right side bars, top and bottom strips.
enum : int32_t { kLocationLeft = 1, kLocationRight = 2, kLocationTop = 4, kLocationBottom = 8 };

class CGuiManager : public UI::DockHost {
 public:
  CGuiManager();
  ~CGuiManager() override;
  CGuiManager(const CGuiManager&) = delete;
  CGuiManager& operator=(const CGuiManager&) = delete;

  // The 23 views, an empty side bar on each side, the default panels, then
  // the panels that "Docks.txt" shows at start.
  void BuildDefaultLayout();
  void CreateDefaultPanels();
  // Shows the panels that the definition menus "DOCK_LEFT", "DOCK_RIGHT" and
  // "DOCK_BOTTOM" name. A side menu's "-" entries step to the next dock of
  // the side's first side bar; a panel already docked stays where it is, and
  // a dock keeps the tab it showed.
  void DockListedPanels();
  // The table's panel bound to that command id, or null.
  CSPanel* FindTablePanel(const std::string& id);
  // "HidePanel" on a table panel: a shown panel that lies nowhere goes back
  // to the side it belongs to, a docked one becomes its dock's shown tab; a
  // hidden docked panel leaves its dock.
  void ShowTablePanel(CSPanel* panel, bool show);
  // Deletes the free menu panel of that panel kind, docked or floating.
  void CloseMenuPanel(const std::string& kind);
  UI::TabDock* GetSidebarDock(int location, int sidebarIndex, int dockIndex);
  // Makes the panel a tab of that dock (out of the dock it was in).
  void DockPanel(CSDockablePanel* panel, int location, int sidebarIndex, int dockIndex);
  void UpdateLayout();
  // A floating panel or side bar goes back inside the window, below the
  // menu strip, with its grip in reach; others are left alone.
  void KeepInWindow(CSDockablePanel* panel);
  void DrawPanels();
  void ReleasePanels();

  void CollectPanels(std::vector<CSPanel*>& out, uint32_t mask);
  void CollectPanelItems(std::vector<CSDockablePanel*>& out, uint32_t mask);
  int GetCursorKindAt(POINT point, bool& overView);
  CSPanel* FindControlAt(POINT point);

  // Cuts a strip off the view area for the panel (side 2 top, 3 bottom).
  void PlaceStrip(CSPanel* panel, int side);
  // Stacks the panels in one strip cut from the area on a side (0 left,
  // 1 right, 2 top, 3 bottom), each at its own height; a side strip is as
  // wide as its widest panel and its last panel reaches the area's bottom.
  void StackPanels(RECT& area, const std::vector<CSPanel*>& panels, int side);
  // The visible panels of the table that sit in the top (4) or bottom (8)
  // strips besides the menu, toolbar and status strips, in table order.
  std::vector<CSPanel*> StripPanels(int location);
  void LayoutSideBar(UI::Sidebar* sidebar, int side);

  // DockHost.
  std::vector<UI::Sidebar*>& SidebarList(int side) override { return sidebars[side == 0 ? 0 : 1]; }
  std::list<CSDockablePanel*>& FloatingList() override { return floatingPanels; }
  RECT GetViewArea() override { return viewArea; }
  int GetWindowWidth() override;
  UI::Sidebar* CreateSideBarAt(int side, int index) override;
  void PruneEmptyDocks() override;

  RECT viewArea{0, 0, 0, 0};
  RECT previousViewArea{0, 0, 0, 0};
  std::vector<UI::Sidebar*> sidebars[2];  // 0 left, 1 right; from the edge inwards
  CPanelTable panelTable;
  CSPanel* topMenuPanel = nullptr;
  CSPanel* toolbarPanel = nullptr;
  CSPanel* statusPanel = nullptr;
  CViewLayout viewLayout;
  std::list<CSDockablePanel*> floatingPanels;  // front first
  CPopupSet popupSet;
  CSPanel* dragControl = nullptr;
  // A list that a plain click on its face left open (also the drag
  // control): the next press goes to it wherever it lands.
  CSPanel* openList = nullptr;
  // Closes that list with nothing picked; false when none is open.
  bool CloseOpenList();
  uint8_t hideAll = 0;

  // Where a table panel stood when it was hidden, so that showing it puts
  // it back there: its dock (while that dock lives), else the same place
  // in the same side bar.
  struct SLastPlace {
    UI::TabDock* dock = nullptr;
    UI::Sidebar* sidebar = nullptr;
    int side = -1;          // 0 left, 1 right; -1 a floating side bar
    int sidebarIndex = 0;   // in its side's list
    int dockIndex = 0;      // in its side bar
    int tabIndex = -1;      // in its dock
    RECT floatingRect{0, 0, 0, 0};  // a floating side bar's place on screen
  };
  std::map<CSDockablePanel*, SLastPlace> lastPlaces;
  // Remembers where a docked panel stands.
  void RememberPlace(CSDockablePanel* panel);

 private:
  // Docks the panel where it was last; false when it never stood anywhere.
  bool ReturnToPlace(CSDockablePanel* panel);
  void AppendWithTabs(std::vector<CSPanel*>& out, CSPanel* panel);
  bool PassesFilters(CSPanel* panel, uint32_t mask);
};

// Where a strip of `size` goes when cut from the area on a side (0 left,
// 1 right, 2 top, 3 bottom); the area shrinks by it. Other sides give
// (0, 0) and leave the area alone.
POINT CutStrip(RECT& area, CSSize size, int side);
float PointToRectDistance(const RECT& rect, POINT point);

// The current workspace's pieces; null while there is none.
CGuiManager* GetGuiManager();
CPanelTable* GetPanelTable();
std::list<CSDockablePanel*>* GetFloatingPanels();
CPopupSet* GetPopupSet();
CViewLayout* GetViewLayout();
