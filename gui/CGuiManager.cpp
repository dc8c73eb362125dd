/*
 * Builds, arranges, hit-tests and draws the panels and views of one workspace. BuildDefaultLayout
 * fills the side bars and the panel table. UpdateLayout then cuts strips from viewArea one after
 * another and leaves the rest to the views, so the order of the cuts decides which strip spans
 * which. CollectPanels turns the side bars, floating panels, strips and views into one
 * front-to-back list: hit tests walk it forwards and painting walks the panels backwards. Panels
 * are held by raw pointer in several places at once (table, docks, floating list, popup set, drag
 * pointers), so code that deletes one must first take it out of the others.
 */
#include "gui/CGuiManager.h"

#include "panels/AppCommands.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "app/AppServices.h"
#include "gui/CGUIRectManager.h"
#include "panels/AppPanels.h"
#include "panels/CSDockablePanel.h"
#include "panels/MenuPanels.h"
#include "render/CD3DApplication.h"
#include "render/SCamera.h"
#include "tools/CSView.h"
#include "procedural/ActionPanel.h"

namespace {

// Tests one pair of opposite mask bits against a panel's flag. With the pair hidden = 1 and
// visible = 2, mask 2 and a hidden panel give !true, so the panel is dropped; mask 3 or 0 lets it
// through.
bool Filter(uint32_t mask, uint32_t yesBit, uint32_t noBit, bool value) {
  const bool yes = (mask & yesBit) != 0, no = (mask & noBit) != 0;
  if (yes == no) return true;  // none or both: no filter
  return yes ? value : !value;
}

// Projects the point onto the segment's line and clamps t to 0..1, so beyond an end the distance
// is to that end point. For the segment (0,0)-(10,0) and the point (13,4), t is 1.3, becomes 1,
// and the result is 5.
float PointToSegmentDistance(float px, float py, float ax, float ay, float bx, float by) {
  const float dx = bx - ax, dy = by - ay;
  const float len2 = dx * dx + dy * dy;
  // A segment of no length, such as a side of an empty rectangle, would divide by zero; t = 0
  // measures to its single point instead.
  float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const float cx = ax + t * dx - px, cy = ay + t * dy - py;
  return std::sqrt(cx * cx + cy * cy);
}

// The default panel set, in registration order (the "HidePanel" indices).
struct SDefaultPanel {
  // Both the key for CreateDefaultPanel and the command id the panel is bound to; an empty name
  // binds no command.
  const char* name;
  int32_t argument;
  int32_t left, top, right, bottom;  // all 0: the constructor's rectangle
  int32_t location;
  bool hidden;
  // Applied after AddPanel has already docked a visible side panel in dock 0, so it moves the
  // panel on from there.
  int32_t moveToDock;  // right side bar 0, this dock; -1 stays
  enum Role { kNone, kStatus, kToolbar, kTopMenu } role;
};

// A row's position becomes the panel's table index, so a row inserted in the middle shifts the
// index of those after it: PANEL_COLOUR is 7 only while seven rows precede it. The 18 rows must
// stay within CPanelTable::kCapacity.
constexpr SDefaultPanel kDefaultPanels[] = {
    {"PANEL_TOOLBOX_A", 0, 0, 0, 0, 0, kLocationLeft, true, -1, SDefaultPanel::kNone},
    {"PANEL_TOOLBOX_B", 1, 0, 0, 0, 0, kLocationLeft, true, -1, SDefaultPanel::kNone},
    {"PANEL_OBJECT_PROPERTIES", 0, 0, 0, 0, 0, kLocationRight, false, -1, SDefaultPanel::kNone},
    {"PANEL_MATERIAL", 0, 0, 1, 177, 159, kLocationRight, false, -1, SDefaultPanel::kNone},
    {"PANEL_LIGHTING", 0, 0, 1, 177, 159, kLocationRight, false, -1, SDefaultPanel::kNone},
    {"PANEL_CAMERA", 0, 0, 1, 177, 159, kLocationRight, false, -1, SDefaultPanel::kNone},
    {"PANEL_TEXTURE_PLACEMENT", 0, 0, 1, 177, 159, kLocationRight, false, -1, SDefaultPanel::kNone},
    {"PANEL_COLOUR", 0, 0, 2, 177, 162, kLocationRight, false, 1, SDefaultPanel::kNone},
    {"PANEL_COLOUR_EXTENDED", 1, 0, 2, 177, 162, kLocationRight, false, 1, SDefaultPanel::kNone},
    {"PANEL_BRUSH", 0, 0, 0, 0, 0, kLocationLeft, true, -1, SDefaultPanel::kNone},
    {"PANEL_DEBUG", 0, 0, 0, 0, 0, kLocationLeft, true, -1, SDefaultPanel::kNone},
    {"PANEL_LAYERS", 0, 0, 0, 177, 100, kLocationRight, true, -1, SDefaultPanel::kNone},
    {"PANEL_GROUPS", 0, 0, 0, 177, 504, kLocationRight, false, 2, SDefaultPanel::kNone},
    {"PANEL_STATUS", 0, 0, 0, 600, 24, kLocationBottom, false, -1, SDefaultPanel::kStatus},
    {"PANEL_TOOLBAR", 0, 0, 0, 600, 19, kLocationTop, false, -1, SDefaultPanel::kToolbar},
    {"PANEL_BACKDROP", 0, 0, 0, 177, 504, kLocationLeft, true, -1, SDefaultPanel::kNone},
    {"PANEL_ANIM", 0, 0, 0, 1024, 41, kLocationTop, true, -1, SDefaultPanel::kNone},
    {"", 1, 0, 0, 600, 19, kLocationTop, false, -1, SDefaultPanel::kTopMenu},
};

}  // namespace

// ---- panel table ----

CPanelTable::~CPanelTable() {
  for (int i = 0; i < count; ++i) {
    delete panels[i];
    panels[i] = nullptr;
  }
  count = 0;
}

// Compares pointers without following them. ReleasePanels relies on the answer to tell which
// floating panels the table will delete itself.
bool CPanelTable::Contains(const CSPanel* panel) const {
  for (int i = 0; i < count; ++i)
    if (panels[i] == panel) return true;
  return false;
}

bool CPanelTable::AddPanel(CSPanel* panel, int location, bool hidden) {
  // The table is fixed: a panel past it would be written beyond the end.
  if (!panel || count >= kCapacity) return false;
  CSDockablePanel* dockable = panel->AsDockablePanel();
  if (dockable) {
    // A visible side panel is docked at once, as a tab of dock 0 in side bar 0 of its side. Top
    // and bottom panels get no dock: they only carry their location, by which StripPanels finds
    // them later.
    if (!hidden && !(location & (kLocationTop | kLocationBottom)) && manager) {
      manager->DockPanel(dockable, location, 0, 0);
    } else {
      // A hidden panel remembers its side, so that showing it puts it there.
      dockable->placement = CDockPlacement(location, 0, 0);
      dockable->placement.panel = dockable;
    }
  }
  panel->SetHidden(hidden);
  panels[count++] = panel;
  panel->Layout(CSSize{panel->GetNaturalExtent(0), 16});
  return true;
}

bool CPanelTable::IsPanelHidden(int index) const {
  if (index < 0 || index >= count) return false;
  // A tab behind another in its dock is open all the same: its tab shows.
  if (CSDockablePanel* dockable = panels[index]->AsDockablePanel(); dockable && dockable->placement.currentDock)
    return false;
  return panels[index]->IsHidden();
}

// ---- popups ----

void CPopupSet::Open(CSPanel* panel) {
  // Shows the whole chain of parents and puts the popups among them in the set, so opening a
  // nested popup also keeps the ones it hangs from open.
  for (CSPanel* p = panel; p; p = p->GetParent()) {
    if (p->IsPopup()) m_open.insert(p);
    p->SetHidden(false);
  }
  RequestRedraw(kRedrawAll);
  AppService::DrawFrame();
}

// Each open popup is tested and a later hit replaces an earlier one. When none is hit the whole
// set closes, so asking about a point outside has a lasting effect.
CSPanel* CPopupSet::CheckPopups(POINT point) {
  CSPanel* found = nullptr;
  for (CSPanel* p : m_open)
    if (p->HitTestIfActive(point)) found = p;
  if (found) return found;
  CloseAll();
  RequestRedraw(kRedrawAll);
  AppService::RequestFrame("CheckPopups");
  return nullptr;
}

// A popup with a parent is hidden; one without a parent merely leaves the set and keeps its hidden
// flag as it was.
void CPopupSet::CloseAll() {
  for (CSPanel* p : m_open)
    if (p->GetParent()) p->SetHidden(true);
  m_open.clear();
}

// The empty test matters because DistanceTo answers 1e14 for an empty set, which would count as
// far and ask for a redraw on each call. A distance of exactly 64 still keeps the popups open.
void CPopupSet::CloseIfFar(POINT point) {
  if (m_open.empty() || DistanceTo(point) <= kCloseDistance) return;
  CloseAll();
  RequestRedraw(kRedrawAll);
  AppService::RequestFrame("CheckPopups");
}

// Measures to each popup and up to two of its ancestors, so a pointer resting near the parent a
// popup came from does not count as having left it.
float CPopupSet::DistanceTo(POINT point) const {
  float best = 1e14f;
  for (CSPanel* p : m_open) {
    CSPanel* q = p;
    for (int level = 0; level < 3 && q; ++level, q = q->GetParent())
      best = std::min(best, PointToRectDistance(q->GetScreenRect(), point));
  }
  return best;
}

// Zero inside, otherwise the nearest of the four edges. For the rectangle (0,0)-(100,50) and the
// point (103,54), the corner (100,50) is nearest and the distance is 5.
float PointToRectDistance(const RECT& r, POINT p) {
  if (RectContains(r, p)) return 0.0f;
  const float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
  const float l = static_cast<float>(r.left), t = static_cast<float>(r.top);
  const float rt = static_cast<float>(r.right), b = static_cast<float>(r.bottom);
  return std::min({PointToSegmentDistance(x, y, l, t, rt, t), PointToSegmentDistance(x, y, rt, t, rt, b),
                   PointToSegmentDistance(x, y, rt, b, l, b), PointToSegmentDistance(x, y, l, b, l, t)});
}

// Returns the strip's top-left corner. A side cut uses just the width and a top or bottom cut just
// the height. Cutting 200 from the right of an area spanning 0 to 1000 leaves 0 to 800 and returns
// x = 800.
POINT CutStrip(RECT& area, CSSize size, int side) {
  switch (side) {
    case 0: {
      // For left and top the corner is the area's old one, so it is copied before the edge moves;
      // for right and bottom it is the new edge, read after the move.
      const POINT corner{area.left, area.top};
      area.left += size.w;
      return corner;
    }
    case 1:
      area.right -= size.w;
      return POINT{area.right, area.top};
    case 2: {
      const POINT corner{area.left, area.top};
      area.top += size.h;
      return corner;
    }
    case 3:
      area.bottom -= size.h;
      return POINT{area.left, area.bottom};
    default: return POINT{0, 0};
  }
}

// ---- manager ----

CGuiManager::CGuiManager() {
  // AddPanel docks through this pointer; while it is null, a side panel only has its placement
  // recorded.
  panelTable.manager = this;
  // Hands out the address of a member, so the destructor has to withdraw it before the manager's
  // memory goes.
  SetGuiHideAllSource(&hideAll);
}

CGuiManager::~CGuiManager() {
  // Has to run while panelTable is still filled, because it asks the table which panels it owns.
  // The table deletes those afterwards, when the members are destroyed.
  ReleasePanels();
  SetGuiHideAllSource(nullptr);
}

void CGuiManager::ReleasePanels() {
  for (auto& list : sidebars) {
    for (UI::Sidebar* s : list) {
      // Taken out of the floating list first, or the second loop would meet a side bar that is
      // already deleted.
      floatingPanels.remove(s);
      delete s;
    }
    list.clear();
  }
  // A floating panel that the table owns is deleted by the table.
  for (CSDockablePanel* p : floatingPanels) {
    // CloseAll below calls GetParent on what is left in the set, so a panel about to be deleted
    // must be out of it by then.
    popupSet.Forget(p);
    if (!panelTable.Contains(p)) delete p;
  }
  floatingPanels.clear();
  popupSet.CloseAll();
  dragControl = nullptr;
  openList = nullptr;
}

bool CGuiManager::CloseOpenList() {
  CSPanel* list = openList;
  if (!list) return false;
  // Cleared before CloseDragOverlay runs, so code reached from there already finds no list open.
  openList = nullptr;
  if (dragControl == list) dragControl = nullptr;
  list->CloseDragOverlay();
  RequestRedraw(kRedrawAll);
  AppService::RequestFrame("CloseMenu");
  return true;
}

// The order counts: the side bars must exist before the default panels dock into them, and the
// table must be filled before DockListedPanels looks panels up in it by command id.
void CGuiManager::BuildDefaultLayout() {
  viewLayout.CreateViews();
  CreateSideBarAt(0, -1);
  CreateSideBarAt(1, -1);
  CreateDefaultPanels();
  DockListedPanels();
}

// Returns the first match in table order; panels without a control are passed over.
CSPanel* CGuiManager::FindTablePanel(const std::string& id) {
  for (int i = 0; i < panelTable.count; ++i)
    if (AppControl* c = panelTable.panels[i]->GetControl(); c && c->id == id) return panelTable.panels[i];
  return nullptr;
}

void CGuiManager::DockListedPanels() {
  AppCommands* commands = GetAppCommands();
  if (!commands) return;
  static const struct {
    const char* menu;
    int32_t location;
  } kLists[] = {{"DOCK_LEFT", kLocationLeft}, {"DOCK_RIGHT", kLocationRight}, {"DOCK_BOTTOM", kLocationBottom}};
  for (const auto& list : kLists) {
    AppControl* control = commands->Find(list.menu);
    AppMenu* menu = control ? control->AsMenu() : nullptr;
    if (!menu) continue;
    // Counts the separators seen so far in this menu. The entries A, "-", B put A in dock 0 and B
    // in dock 1; each menu starts again at 0.
    int dock = 0;
    for (const AppMenu::Entry& entry : menu->entries) {
      if (!entry.control) continue;
      if (entry.control->id == "-") {
        ++dock;
        continue;
      }
      CSPanel* panel = FindTablePanel(entry.control->id);
      CSDockablePanel* dockable = panel ? panel->AsDockablePanel() : nullptr;
      // The strips of their own and the panels already docked keep their place.
      if (!dockable || panel == statusPanel || panel == toolbarPanel || panel == topMenuPanel) continue;
      // The menu can only place a panel that is in no dock yet and that accepts this side; other
      // entries are skipped without a message.
      if (dockable->placement.currentDock || !(dockable->GetAcceptedLocations() & list.location)) continue;
      if (list.location == kLocationBottom) {
        // The bottom has no docks. Recording the location is enough, since StripPanels picks the
        // panel up from it once it is visible.
        dockable->placement = CDockPlacement(kLocationBottom, 0, 0);
        dockable->placement.panel = dockable;
      } else {
        UI::TabDock* target = GetSidebarDock(list.location, 0, dock);
        // The tab shown before is noted and set again after docking, so a newly listed panel waits
        // behind it. In a dock that showed nothing there is nothing to restore.
        CSDockablePanel* shown = target->activeTab;
        DockPanel(dockable, list.location, 0, dock);
        if (shown) target->activeTab = shown;
      }
      panel->SetHidden(false);
    }
  }
}

void CGuiManager::ShowTablePanel(CSPanel* panel, bool show) {
  CSDockablePanel* dockable = panel ? panel->AsDockablePanel() : nullptr;
  // The status strip, tool bar, menu strip and panels that cannot dock have no place to leave or
  // return to, so for them only the hidden flag changes.
  if (!dockable || panel == statusPanel || panel == toolbarPanel || panel == topMenuPanel) {
    if (panel) panel->SetHidden(!show);
    return;
  }
  CDockPlacement& place = dockable->placement;
  const bool floating = std::find(floatingPanels.begin(), floatingPanels.end(), dockable) != floatingPanels.end();
  if (!show) {
    // A docked tab leaves its dock: a dock always shows its active tab.
    if (UI::TabDock* dock = place.currentDock) {
      // Must come before RemoveTab and the pruning: it reads the panel's current dock and tab
      // position, and the pruning may remove the dock and its side bar.
      RememberPlace(dockable);
      dock->RemoveTab(dockable);
      PruneEmptyDocks();
    }
    panel->SetHidden(true);
    return;
  }
  panel->SetHidden(false);
  if (UI::TabDock* dock = place.currentDock) {
    // A docked panel is already in place, so showing it means bringing its tab to the front.
    dock->activeTab = dockable;
  } else if (floating || ReturnToPlace(dockable)) {
    // Floating, or back where it was.
  } else if (place.location == kLocationLeft || place.location == kLocationRight) {
    // A panel shown for the first time gets a dock of its own below the
    // others of its side, rather than covering the panel on top.
    const auto& list = SidebarList(place.location == kLocationRight ? 1 : 0);
    // An index equal to the number of docks is one past the last, which makes GetSidebarDock
    // insert a new dock: with three docks the index is 3. Without a side bar, 0 is passed and
    // GetSidebarDock creates the side bar as well.
    DockPanel(dockable, place.location, 0, list.empty() ? 0 : static_cast<int>(list[0]->docks.size()));
  } else if (!(place.location & (kLocationTop | kLocationBottom))) {
    // A panel that never had a place goes where the panel chooser puts it.
    DockPanel(dockable, kLocationRight, 0, 0);
  }
}

// Records both pointers and positions: the pointers serve while the dock and side bar live, the
// indices and the rectangle once they are gone. A panel in no dock leaves any earlier record as it
// was.
void CGuiManager::RememberPlace(CSDockablePanel* panel) {
  UI::TabDock* dock = panel ? panel->placement.currentDock : nullptr;
  if (!dock) return;
  SLastPlace place;
  place.dock = dock;
  place.sidebar = dynamic_cast<UI::Sidebar*>(dock->GetParent());
  const auto tab = std::find(dock->tabs.begin(), dock->tabs.end(), panel);
  place.tabIndex = tab == dock->tabs.end() ? -1 : static_cast<int>(tab - dock->tabs.begin());
  // Looks for the side bar in the left list, then the right. If it is in neither, side keeps its
  // -1, which marks a floating one, and the screen rectangle is stored instead of an index.
  for (int side = 0; side < 2 && place.sidebar; ++side) {
    const auto& list = sidebars[side];
    const auto bar = std::find(list.begin(), list.end(), place.sidebar);
    if (bar == list.end()) continue;
    place.side = side;
    place.sidebarIndex = static_cast<int>(bar - list.begin());
  }
  if (place.sidebar) {
    if (place.side < 0) place.floatingRect = place.sidebar->GetScreenRect();
    const auto& docks = place.sidebar->docks;
    place.dockIndex = static_cast<int>(std::find(docks.begin(), docks.end(), dock) - docks.begin());
  }
  lastPlaces[panel] = place;
}

// Tries the remembered side bar and dock first, then rebuilds whichever is gone. The record is
// used up even when this returns false, and ShowTablePanel then falls back on the panel's
// location.
bool CGuiManager::ReturnToPlace(CSDockablePanel* panel) {
  const auto found = lastPlaces.find(panel);
  if (found == lastPlaces.end()) return false;
  // Copied, because the erase on the next line would leave a reference dangling.
  const SLastPlace place = found->second;
  lastPlaces.erase(found);
  // The side bars and docks alive now; the remembered ones may be gone.
  std::vector<UI::Sidebar*> bars(sidebars[0].begin(), sidebars[0].end());
  bars.insert(bars.end(), sidebars[1].begin(), sidebars[1].end());
  for (CSDockablePanel* p : floatingPanels)
    if (auto* bar = dynamic_cast<UI::Sidebar*>(p)) bars.push_back(bar);
  // The remembered pointer is only compared with the living side bars and followed once it is
  // found among them; the dock gets the same check next.
  UI::Sidebar* bar = std::find(bars.begin(), bars.end(), place.sidebar) != bars.end() ? place.sidebar : nullptr;
  UI::TabDock* dock = nullptr;
  if (bar && std::find(bar->docks.begin(), bar->docks.end(), place.dock) != bar->docks.end()) dock = place.dock;
  const RECT& at = place.floatingRect;
  if (!bar && place.side < 0 && at.right > at.left && at.bottom > at.top) {
    // A floating side bar closed with its panels: one floats again where it was.
    floatingPanels.remove(panel);
    bar = UI::FloatPanel(floatingPanels, panel, {at.left, at.top}, at.right - at.left, at.bottom - at.top,
                         viewArea.top);
    dock = bar->docks[0];
  } else {
    // The old index is capped at the present list size: a side bar remembered at index 2 comes
    // back at 1 when one other is left on that side.
    if (!bar && place.side >= 0) {
      // The side bar went with its last panel: one comes back at its place.
      bar = CreateSideBarAt(place.side, std::min<int>(place.sidebarIndex, static_cast<int>(sidebars[place.side].size())));
    }
    if (!bar) return false;
    // The side bar is there but the dock is not, so a new one goes in at the old position.
    if (!dock) dock = bar->InsertDock(place.dockIndex);
    floatingPanels.remove(panel);
    dock->AddTab(panel, place.tabIndex);
  }
  bar->SetHidden(false);
  panel->placement.panel = panel;
  // The panels that stood beside it there come back beside it.
  for (auto& [other, left] : lastPlaces) {
    // Records that named the old side bar or dock now name the new ones. If A and B were both
    // hidden out of one floating side bar, A's return creates a new bar, and B then joins it
    // instead of opening another.
    if (left.sidebar == place.sidebar) left.sidebar = bar;
    if (left.dock == place.dock) left.dock = dock;
  }
  return true;
}

void CGuiManager::CloseMenuPanel(const std::string& kind) {
  CSMenuPanel* panel = FindMenuPanel(kind);
  if (!panel) return;
  // Undocked before it is deleted, so that no dock keeps a tab pointing at it; the dock may be
  // left empty, hence the pruning.
  if (UI::TabDock* dock = panel->placement.currentDock) {
    dock->RemoveTab(panel);
    PruneEmptyDocks();
  }
  // The dragged control may lie deep inside the panel, so its whole parent chain is searched. Left
  // set, it would be called by DrawPanels after the panel is gone. The open list gets the same
  // treatment.
  for (CSPanel* p = dragControl; p; p = p->GetParent())
    if (p == panel) dragControl = nullptr;
  for (CSPanel* p = openList; p; p = p->GetParent())
    if (p == panel) openList = nullptr;
  popupSet.Forget(panel);
  UI::PanelListDelete(floatingPanels, panel);
}

void CGuiManager::CreateDefaultPanels() {
  AppCommands* commands = GetAppCommands();
  for (const SDefaultPanel& d : kDefaultPanels) {
    CSPanel* panel = CreateDefaultPanel(d.name, d.argument);
    // A name that yields no panel still gets a plain one, which keeps the indices of the rows
    // after it in step with kDefaultPanels.
    if (!panel) panel = new CSDockablePanel;
    if (d.right > 0 || d.bottom > 0) panel->rect = RECT{d.left, d.top, d.right, d.bottom};
    if (!panelTable.AddPanel(panel, d.location, d.hidden)) {
      // A refused panel still belongs to this function, so it is deleted here.
      delete panel;
      continue;
    }
    // FindTablePanel matches on this binding, so DockListedPanels can place a panel only after it
    // is set.
    if (*d.name) panel->SetControl(commands ? commands->Find(d.name) : nullptr);
    if (d.moveToDock >= 0)
      if (CSDockablePanel* dockable = panel->AsDockablePanel())
        DockPanel(dockable, kLocationRight, 0, d.moveToDock);
    if (d.role == SDefaultPanel::kStatus) statusPanel = panel;
    else if (d.role == SDefaultPanel::kToolbar) toolbarPanel = panel;
    else if (d.role == SDefaultPanel::kTopMenu) topMenuPanel = panel;
  }
}

// Gives a dock in any case, creating what is missing. An index out of range adds just one new side
// bar or dock: asking for dock 5 where there are two inserts a single dock. Any location other
// than right means the left side.
UI::TabDock* CGuiManager::GetSidebarDock(int location, int sidebarIndex, int dockIndex) {
  std::vector<UI::Sidebar*>& list = sidebars[location == kLocationRight ? 1 : 0];
  UI::Sidebar* bar = nullptr;
  if (sidebarIndex < 0 || sidebarIndex >= static_cast<int>(list.size())) bar = UI::InsertSidebar(list, -1);
  else bar = list[sidebarIndex];
  if (dockIndex >= 0 && dockIndex < static_cast<int>(bar->docks.size())) return bar->docks[dockIndex];
  return bar->InsertDock(-1);
}

void CGuiManager::DockPanel(CSDockablePanel* panel, int location, int sidebarIndex, int dockIndex) {
  if (!panel) return;
  UI::TabDock* dock = GetSidebarDock(location, sidebarIndex, dockIndex);
  // Docking a panel where it already is changes nothing, not even its tab order or the active tab.
  if (panel->placement.currentDock == dock) return;
  // The old dock may be left empty here; removing it is up to the caller, through PruneEmptyDocks.
  if (panel->placement.currentDock) panel->placement.currentDock->RemoveTab(panel);
  floatingPanels.remove(panel);
  dock->AddTab(panel, -1);
  panel->placement.panel = panel;
  panel->placement.location = location;
  // Stores the indices asked for, which can differ from the dock's real position when
  // GetSidebarDock had to create one; currentDock is the exact answer.
  panel->placement.sideBar = sidebarIndex;
  panel->placement.dock = dockIndex;
  panel->placement.currentDock = dock;
}

UI::Sidebar* CGuiManager::CreateSideBarAt(int side, int index) {
  return UI::InsertSidebar(sidebars[side == 0 ? 0 : 1], index);
}

void CGuiManager::PruneEmptyDocks() {
  for (auto& list : sidebars) UI::PruneSidebarList(list);
  UI::PruneFloatingSidebars(floatingPanels);
}

void CGuiManager::UpdateLayout() {
  // A floating side bar closed with its panels is gone now.
  UI::PruneFloatingSidebars(floatingPanels);
  ShowActionPanel();
  UINT width = 0, height = 0;
  GetBackBufferSize(width, height);
  // Starts as the whole back buffer and shrinks with each strip cut below. With hideAll set
  // nothing is cut and the views get all of it.
  viewArea = RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};

  if (!hideAll) {
    // The menu strip is cut first and spans the full width; the side bars then take the full
    // height left, and the status strip, tool bar and other strips fit between them. With a width
    // of 1280 and side bars of 200 and 180, the status strip is 900 wide.
    if (topMenuPanel) PlaceStrip(topMenuPanel, 2);
    for (UI::Sidebar* s : sidebars[0]) LayoutSideBar(s, 0);
    for (UI::Sidebar* s : sidebars[1]) LayoutSideBar(s, 1);
    // A hidden status strip or tool bar gives its rows to the views.
    if (statusPanel && !statusPanel->IsHidden()) PlaceStrip(statusPanel, 3);
    if (toolbarPanel && !toolbarPanel->IsHidden()) PlaceStrip(toolbarPanel, 2);
    StackPanels(viewArea, StripPanels(kLocationTop), 2);
    StackPanels(viewArea, StripPanels(kLocationBottom), 3);
  }
  // The floating panels after the strips: a window made smaller, or a menu
  // strip wrapped into two rows, moves them back into sight.
  for (CSDockablePanel* p : floatingPanels) KeepInWindow(p);
  std::vector<CSDockablePanel*> free;
  CollectPanelItems(free, kCollectVisible | kCollectStaysWithPanels);
  // Panels that stay when the others hide keep the size they have. floatingRect is copied after
  // Layout, so it takes in a change that Layout made to the rectangle.
  for (CSDockablePanel* p : free) {
    if (p == topMenuPanel) continue;  // placed as the menu strip
    const CSSize size = RectSize(p->rect);
    p->Layout(size);
    p->floatingRect = p->rect;
  }
  for (CSDockablePanel* p : floatingPanels) {
    auto* bar = dynamic_cast<UI::Sidebar*>(p);
    if (!bar) continue;
    const CSSize size = RectSize(bar->rect);
    bar->LayoutDocks(size.w, size.h);
    // A floating side bar touches no screen edge, so both side handles and each dock's bottom
    // handle are shown, unlike in LayoutSideBar.
    bar->leftHandle->SetHidden(false);
    bar->rightHandle->SetHidden(false);
    for (UI::TabDock* dock : bar->docks) dock->bottomHandle->SetHidden(false);
  }
  // Only a changed view area asks for another frame and clears the depth buffer. The previous area
  // starts as all zeros, so the first non-empty one counts as a change.
  if (std::memcmp(&viewArea, &previousViewArea, sizeof(RECT)) != 0) {
    AppService::RequestIdleFrame();
    previousViewArea = viewArea;
    if (g_pDevice) g_pDevice->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 0.0f, 0);
  }
  SetViewArea(&viewArea);  // the cameras map their fractions onto it
  // The views come last, after each strip has been cut and the final area handed over.
  std::vector<CSPanel*> views;
  CollectPanels(views, kCollectViews | kCollectVisible);
  for (CSPanel* v : views) v->Layout(RectSize(v->GetScreenRect()));
}

void CGuiManager::KeepInWindow(CSDockablePanel* panel) {
  if (!panel || panel->GetParent()) return;
  if (std::find(floatingPanels.begin(), floatingPanels.end(), panel) == floatingPanels.end()) return;
  // The lower edge of a visible menu strip is the highest a panel may go. UpdateLayout has placed
  // that strip by the time it calls this.
  const LONG top = !hideAll && topMenuPanel && !topMenuPanel->IsHidden() ? topMenuPanel->GetScreenRect().bottom : 0;
  // A side bar's grip stands beside its right edge; a panel's inside it.
  auto* bar = dynamic_cast<UI::Sidebar*>(panel);
  const RECT from = panel->GetScreenRect();
  const RECT to = UI::FitInWindow(from, top, bar ? static_cast<LONG>(GetButtonSize()) : 0, bar != nullptr);
  // This runs for each floating panel on each layout, so a panel that already fits must not ask
  // for a redraw.
  if (std::memcmp(&from, &to, sizeof(RECT)) == 0) return;
  // The local rectangle moves and sizes with it.
  const LONG dx = to.left - from.left, dy = to.top - from.top;
  RECT& r = panel->rect;
  // The screen offset is applied to the local rectangle while the size comes from the fitted one.
  // Moving from left -30 to 0 gives dx = 30, so both edges shift by 30 if the width is unchanged.
  // The right-hand side is built in full before r is overwritten.
  r = {r.left + dx, r.top + dy, r.left + dx + (to.right - to.left), r.top + dy + (to.bottom - to.top)};
  panel->floatingRect = to;
  // LayoutSideBar starts from this stored width, so it has to follow the fitted size.
  if (bar) bar->width = to.right - to.left;
  panel->OnRectChanged();
  RequestRedraw(kRedrawAll);
}

void CGuiManager::PlaceStrip(CSPanel* panel, int side) {
  const int width = viewArea.right - viewArea.left;
  // A menu strip is laid out at the strip's width first: when it wraps into
  // more rows it is as tall as it has become.
  if (CSDockablePanel* d = panel->AsDockablePanel(); d && d->AsMenuPanel())
    panel->Layout(CSSize{width, panel->rect.bottom - panel->rect.top});
  int height = std::max<int>(panel->rect.bottom - panel->rect.top, GetRowHeight() + 2);
  // The status strip is as tall as its text needs at the font size of now.
  if (panel == statusPanel) height = std::max(panel->GetMinExtent(1), GetRowHeight() + 2);
  if (panel == toolbarPanel) {
    // The tool bar wraps its buttons into as many rows as the width needs.
    height = static_cast<int>(GetLargeButtonSize()) + 2;
    panel->Layout(CSSize{width, height});
    height = std::max<int>(height, panel->rect.bottom - panel->rect.top);
  }
  const POINT corner = CutStrip(viewArea, CSSize{width, height}, side);
  panel->Layout(CSSize{width, height});
  panel->rect = RECT{corner.x, corner.y, corner.x + width, corner.y + height};
  if (CSDockablePanel* d = panel->AsDockablePanel()) d->floatingRect = panel->rect;
  panel->OnRectChanged();
}

// A panel counts only while it stands free: docked and floating ones are laid out elsewhere and
// would be placed twice. The location is compared for equality, not as a mask.
std::vector<CSPanel*> CGuiManager::StripPanels(int location) {
  std::vector<CSPanel*> out;
  for (int i = 0; i < panelTable.count; ++i) {
    CSPanel* panel = panelTable.panels[i];
    if (panel == statusPanel || panel == toolbarPanel || panel == topMenuPanel || panel->IsHidden()) continue;
    CSDockablePanel* dockable = panel->AsDockablePanel();
    if (!dockable || dockable->placement.currentDock || dockable->placement.location != location) continue;
    if (std::find(floatingPanels.begin(), floatingPanels.end(), dockable) != floatingPanels.end()) continue;
    out.push_back(panel);
  }
  return out;
}

void CGuiManager::StackPanels(RECT& area, const std::vector<CSPanel*>& panels, int side) {
  if (panels.empty() || side < 0 || side > 3) return;
  const bool across = side >= 2;  // top and bottom strips span the area
  int width = area.right - area.left;
  if (!across) {
    width = 16;
    // The widest panel sets the strip's width, with 16 as the least.
    for (CSPanel* p : panels) width = std::max({width, p->GetMinExtent(0), static_cast<int>(p->rect.right - p->rect.left)});
  }
  int height = 0;
  // The same height formula is used when the panels are placed below; the two must agree, or the
  // stack would not fill the strip that was cut for it.
  for (CSPanel* p : panels) height += std::max<int>(p->rect.bottom - p->rect.top, GetRowHeight() + 2);
  if (!across) height = area.bottom - area.top;
  POINT corner = CutStrip(area, CSSize{width, height}, side);
  const int bottom = corner.y + height;
  for (size_t i = 0; i < panels.size(); ++i) {
    CSPanel* p = panels[i];
    int h = std::max<int>(p->rect.bottom - p->rect.top, GetRowHeight() + 2);
    // The last panel of a side strip takes what is left: in an area 300 high, after panels of 100
    // and 120 it gets 80. It gets 0 when the others already reach past the bottom.
    if (!across && i + 1 == panels.size()) h = std::max(0, bottom - static_cast<int>(corner.y));
    p->Layout(CSSize{width, h});
    p->rect = RECT{corner.x, corner.y, corner.x + width, corner.y + h};
    if (CSDockablePanel* d = p->AsDockablePanel()) d->floatingRect = p->rect;
    p->OnRectChanged();
    corner.y += h;
  }
}

int CGuiManager::GetWindowWidth() {
  UINT width = 0, height = 0;
  GetBackBufferSize(width, height);
  return static_cast<int>(width);
}

void CGuiManager::LayoutSideBar(UI::Sidebar* bar, int side) {
  // Whatever width was stored, the side bar stays on screen and the views
  // keep their minimum where the window allows it.
  const int available = std::max<int>(0, viewArea.right - viewArea.left);
  int width = std::max(bar->width, bar->GetMinWidth());
  // The side bar gives way to the views down to its own minimum, and never exceeds the area. If
  // the views need 200, a stored width of 900 in an area of 1000 becomes 800; a second bar with a
  // minimum of 150 then finds 200 left and gets 150.
  width = std::min({width, std::max(bar->GetMinWidth(), available - UI::MinViewWidth()), available});
  const CSSize size{width, viewArea.bottom - viewArea.top};
  const POINT corner = CutStrip(viewArea, size, side);
  bar->rect = RECT{corner.x, corner.y, corner.x + size.w, corner.y + size.h};
  bar->floatingRect = bar->rect;
  // The handle on the screen-edge side is hidden, as the side bar can only be sized towards the
  // views; the last dock's bottom handle is hidden because no dock follows it.
  bar->rightHandle->SetHidden(side != 0);
  bar->leftHandle->SetHidden(side == 0);
  for (size_t i = 0; i < bar->docks.size(); ++i) bar->docks[i]->bottomHandle->SetHidden(i + 1 == bar->docks.size());
  bar->LayoutDocks(size.w, size.h);
}

bool CGuiManager::PassesFilters(CSPanel* panel, uint32_t mask) {
  return Filter(mask, kCollectHidden, kCollectVisible, panel->IsHidden()) &&
         Filter(mask, kCollectHidesWithPanels, kCollectStaysWithPanels, panel->HidesWithPanels()) &&
         Filter(mask, kCollectOpenPopup, kCollectNotPopup, panel->IsOpenPopup());
}

// The active tabs go in before the panel that holds them, so a hit test meets the tab first and
// the reversed drawing paints it over its holder.
void CGuiManager::AppendWithTabs(std::vector<CSPanel*>& out, CSPanel* panel) {
  if (CSDockablePanel* d = panel->AsDockablePanel()) d->AppendActiveTabs(out, 0);
  out.push_back(panel);
}

// Produces the front-to-back order that hit tests and drawing share, so a change of order here
// alters both. Panels come before views; a mask with neither kind bit collects both, as
// FindControlAt does.
void CGuiManager::CollectPanels(std::vector<CSPanel*>& out, uint32_t mask) {
  out.clear();
  if (Filter(mask, kCollectPanels, kCollectViews, true)) {
    // Four passes, front to back: popups that stay when panels hide, popups that hide, then
    // ordinary panels that stay and those that hide. Group 2, for example, has popup false and
    // hides false.
    for (int group = 0; group < 4; ++group) {
      const bool popup = group < 2;
      const bool hides = (group & 1) != 0;
      if (!Filter(mask, kCollectOpenPopup, kCollectNotPopup, popup)) continue;
      if (!Filter(mask, kCollectHidesWithPanels, kCollectStaysWithPanels, hides)) continue;
      auto inGroup = [&](CSPanel* p) {
        return p->IsOpenPopup() == popup && p->HidesWithPanels() == hides &&
               Filter(mask, kCollectHidden, kCollectVisible, p->IsHidden());
      };
      // Within a group the floating panels come ahead of the strips and side bars, so they cover
      // them.
      for (CSDockablePanel* p : floatingPanels)
        if (inGroup(p)) AppendWithTabs(out, p);
      if (!hideAll) {
        if (group == 0 && topMenuPanel) out.push_back(topMenuPanel);
        if (group == 3) {
          if (statusPanel) out.push_back(statusPanel);
          if (toolbarPanel) out.push_back(toolbarPanel);
          for (int location : {kLocationTop, kLocationBottom})
            for (CSPanel* p : StripPanels(location)) out.push_back(p);
        }
      }
      for (auto& list : sidebars)
        for (UI::Sidebar* s : list)
          if (inGroup(s)) AppendWithTabs(out, s);
    }
  }
  // The mirror of the test above: kCollectViews | kCollectVisible is 130, which fails the panel
  // test and passes this one, giving views alone. The hidden and popup bits are not applied to
  // views.
  if (Filter(mask, kCollectViews, kCollectPanels, true))
    for (int i = 0; i < viewLayout.GetActiveCount(); ++i) out.push_back(viewLayout.GetActiveView(i));
}

void CGuiManager::CollectPanelItems(std::vector<CSDockablePanel*>& out, uint32_t mask) {
  std::vector<CSPanel*> panels;
  // The views bit is cleared and the panels bit forced, so whatever kind the caller's mask names,
  // panels are collected.
  CollectPanels(panels, (mask & ~kCollectViews) | kCollectPanels);
  out.clear();
  for (CSPanel* p : panels)
    if (CSDockablePanel* d = p->AsDockablePanel()) out.push_back(d);
}

int CGuiManager::GetCursorKindAt(POINT point, bool& overView) {
  overView = false;
  std::vector<CSPanel*> list;
  CollectPanels(list, kCollectPanels | kCollectVisible);
  for (CSPanel* p : list)
    if (CSPanel* found = p->FindPanelAt(point)) {
      const int kind = found->GetCursorKind();
      if (kind != 0) return kind;
      // The topmost panel under the point ends the search even when it has no cursor of its own;
      // panels behind it are not asked, but the views still are.
      break;
    }
  CollectPanels(list, kCollectViews | kCollectVisible);
  for (CSPanel* v : list)
    if (v->FindPanelAt(point) || v->HitTestIfActive(point)) {
      overView = true;
      return v->GetCursorKind();
    }
  return 0;
}

// The first hit wins, so the front-to-back order of CollectPanels decides which of several
// overlapping panels gets the point.
CSPanel* CGuiManager::FindControlAt(POINT point) {
  std::vector<CSPanel*> list;
  CollectPanels(list, kCollectVisible);
  for (CSPanel* p : list)
    if (CSPanel* found = p->FindPanelAt(point)) return found;
  return nullptr;
}

void CGuiManager::DrawPanels() {
  std::vector<CSPanel*> list;
  CollectPanels(list, kCollectViews | kCollectVisible);
  // Views are painted before the panels so that the panels lie over them; depth writes are
  // switched off in between.
  for (CSPanel* v : list) v->Paint();
  if (g_pDevice) g_pDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  CollectPanels(list, kCollectPanels | kCollectVisible);
  // The list is front first, so it is painted from the back to leave the front panel on top. The
  // drag overlay follows and covers them all.
  for (auto it = list.rbegin(); it != list.rend(); ++it) (*it)->Paint();
  if (dragControl) dragControl->DrawDragOverlay();
}
