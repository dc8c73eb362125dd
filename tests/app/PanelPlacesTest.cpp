// Panels and docks stay where a person puts them, and on screen: a panel
// closed and opened again from the Window menu comes back to its dock, the
// menu's check marks say what shows, a floating side bar has its grip and
// close button, a dock's handle cannot push the others out and a panel
// dropped at the window's edge floats inside it. Driven by clicks through
// the main frame on the running program's workspace.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "gui/CGuiFrontEnd.h"
#include "gui/CSContainer.h"
#include "gui/CSWindowsGUI.h"
#include "panels/AppCommands.h"
#include "panels/MenuPanels.h"
#include "platform/win32/Window.h"
#include "render/CD3DApplication.h"
#include "tests/app/WorkspaceFixture.h"

namespace {

class PanelPlaces : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    if (HasFatalFailure()) return;
    // The program's own window size.
    GetBackBufferSize(width, height);
    ASSERT_EQ(width, 1152u);
    ASSERT_EQ(height, 842u);
  }
  // The window takes the size, as a person's drag of its border does.
  void Resize(int w, int h) {
    SetWindowPos(app.deviceWindow, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER);
    GetAppLoopState().pendingDeviceCheck = 10;
    app.active = TRUE;
    FullFrame();
    FullFrame();
    GetBackBufferSize(width, height);
    ASSERT_EQ(static_cast<int>(width), w);
    ASSERT_EQ(static_cast<int>(height), h);
  }
  RECT Window() const { return RECT{0, 0, static_cast<LONG>(width), static_cast<LONG>(height)}; }
  static bool Inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom && inner.right > inner.left && inner.bottom > inner.top;
  }
  static CSPanel* FindBound(CSPanel* root, const std::string& id) {
    if (!root) return nullptr;
    if (root->GetControl() && root->GetControl()->id == id && !root->HasHiddenStyle()) return root;
    for (CSPanel* child : root->children)
      if (CSPanel* found = FindBound(child, id)) return found;
    return nullptr;
  }
  // The popup menu a button opened.
  static CSMenuPanel* OpenedBy(CSPanel* button) {
    for (CSPanel* child : button->children)
      if (auto* menu = dynamic_cast<CSMenuPanel*>(child); menu && !menu->IsHidden() && menu->IsOpenPopup()) return menu;
    return nullptr;
  }
  // Clicks the main strip's title `menuId`, then its entry `entryId`.
  void PickFromMenu(const std::string& menuId, const std::string& entryId) {
    CSPanel* title = FindBound(manager->topMenuPanel, menuId);
    ASSERT_NE(title, nullptr) << menuId;
    Click(Centre(title->GetScreenRect()));
    FullFrame();
    CSMenuPanel* menu = OpenedBy(title);
    ASSERT_NE(menu, nullptr) << menuId << " opened nothing";
    CSPanel* entry = FindBound(menu, entryId);
    ASSERT_NE(entry, nullptr) << entryId;
    Click(Centre(entry->GetScreenRect()));
    FullFrame();
    FullFrame();
  }
  // The tab button of a panel, or none.
  UI::TabButton* TabOf(CSDockablePanel* panel) {
    UI::TabButton* found = nullptr;
    std::function<void(CSPanel*)> walk = [&](CSPanel* p) {
      if (auto* b = dynamic_cast<UI::TabButton*>(p); b && b->panel == panel) found = b;
      for (CSPanel* c : p->children) walk(c);
    };
    for (auto& list : manager->sidebars)
      for (UI::Sidebar* bar : list) walk(bar);
    for (CSDockablePanel* p : manager->floatingPanels) walk(p);
    return found;
  }
  static std::vector<std::string> TabIds(UI::TabDock* dock) {
    std::vector<std::string> ids;
    if (dock)
      for (CSDockablePanel* tab : dock->tabs) ids.push_back(tab->GetControl() ? tab->GetControl()->id : "?");
    return ids;
  }
  CSDockablePanel* Dockable(const char* id) {
    CSPanel* p = Named(id);
    return p ? p->AsDockablePanel() : nullptr;
  }
  // The front tab of `dock` shows whole inside the dock, or scrolls: every
  // shown piece of it stands inside the dock, and every widget of it is, at
  // some place of the tab's scrolling, inside the dock and the first thing
  // under the mouse there.
  void ExpectWholeOrScrollable(UI::TabDock* dock, const std::string& what) {
    ASSERT_NE(dock, nullptr) << what;
    CSDockablePanel* tab = dock->activeTab;
    ASSERT_NE(tab, nullptr) << what;
    const RECT d = dock->GetScreenRect();
    EXPECT_TRUE(Inside(d, Window())) << what << " dock " << Text(d);
    std::vector<CSPanel*> widgets;
    std::function<void(CSPanel*, bool)> collect = [&](CSPanel* p, bool detached) {
      if (p->HasHiddenStyle()) return;
      detached = detached || p->IsDetached();
      if (!detached && p != tab && dynamic_cast<CSMouseMessageGenerator*>(p)) widgets.push_back(p);
      for (CSPanel* c : p->children) collect(c, detached);
    };
    collect(tab, false);
    ASSERT_FALSE(widgets.empty()) << what;
    std::vector<bool> reached(widgets.size(), false);
    for (int page = 0; page < 40; ++page) {
      std::function<void(CSPanel*)> shown = [&](CSPanel* p) {
        if (p->IsHidden()) return;
        const RECT r = p->GetScreenRect();
        if (r.right > r.left && r.bottom > r.top)
          EXPECT_TRUE(Inside(r, d)) << what << ": " << typeid(*p).name() << " " << Text(r) << " outside its dock "
                                    << Text(d) << " at scroll " << page;
        for (CSPanel* c : p->children) shown(c);
      };
      shown(tab);
      for (size_t i = 0; i < widgets.size(); ++i) {
        if (!widgets[i]->IsHidden() && Inside(widgets[i]->GetScreenRect(), d) &&
            Uncovered(widgets[i]))
          reached[i] = true;
      }
      if (!ScrollDown(tab)) break;
    }
    for (size_t i = 0; i < widgets.size(); ++i)
      EXPECT_TRUE(reached[i]) << what << ": " << typeid(*widgets[i]).name()
                              << (widgets[i]->GetControl() ? " " + widgets[i]->GetControl()->id : std::string())
                              << " cannot be reached";
  }
  // Whether `p` is `widget` or stands inside it.
  static bool IsWithin(CSPanel* p, CSPanel* widget) {
    for (; p; p = p->GetParent())
      if (p == widget) return true;
    return false;
  }
  // Whether the mouse at the widget's centre finds the widget, a part of it,
  // or (for a greyed one) what it stands in: nothing else covers it.
  bool Uncovered(CSPanel* widget) {
    CSPanel* at = manager->FindControlAt(Centre(widget->GetScreenRect()));
    return at && (IsWithin(at, widget) || IsWithin(widget, at));
  }
  static std::string Text(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
  }

  UINT width = 0, height = 0;
};

// Window > Groups twice: the Groups panel goes, then comes back to the
// dock it shared with Layers, not onto the Object panel's dock; the same
// for the others the menu lists.
TEST_F(PanelPlaces, APanelClosedAndOpenedFromTheWindowMenuComesBackToItsDock) {
  const struct {
    const char* entry;
    const char* panel;
  } cases[] = {{"GROUPS", "PANEL_GROUPS"}, {"MATERIAL", "PANEL_MATERIAL"}, {"OBJECT_PROPERTIES", "PANEL_OBJECT_PROPERTIES"},
               {"COLOUR", "PANEL_COLOUR"}, {"LAYERS", "PANEL_LAYERS"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    CSDockablePanel* panel = Dockable(c.panel);
    ASSERT_NE(panel, nullptr);
    UI::TabDock* home = panel->placement.currentDock;
    ASSERT_NE(home, nullptr) << "docked at start";
    const std::vector<std::string> before = TabIds(home);
    PickFromMenu("WINDOW_MENU", c.entry);
    if (HasFatalFailure()) return;
    EXPECT_EQ(panel->placement.currentDock, nullptr) << "closed";
    EXPECT_EQ(TabOf(panel), nullptr) << "no tab left";
    PickFromMenu("WINDOW_MENU", c.entry);
    if (HasFatalFailure()) return;
    ASSERT_NE(panel->placement.currentDock, nullptr) << "open again";
    EXPECT_EQ(TabIds(panel->placement.currentDock), before) << "among the same tabs, in the same order";
    EXPECT_EQ(panel->placement.currentDock->activeTab, panel) << "in front";
    EXPECT_TRUE(Inside(panel->GetScreenRect(), Window()));
  }
  // A panel shown for the first time covers no other panel.
  CSDockablePanel* brush = Dockable("PANEL_BRUSH");
  ASSERT_NE(brush, nullptr);
  ASSERT_EQ(brush->placement.currentDock, nullptr);
  PickFromMenu("WINDOW_MENU", "TOOL_CONTROLS");
  if (HasFatalFailure()) return;
  ASSERT_NE(brush->placement.currentDock, nullptr);
  EXPECT_EQ(TabIds(brush->placement.currentDock), std::vector<std::string>{"PANEL_BRUSH"});
}

// Every panel entry of the Window menu is checked exactly while its panel
// shows, as a tab (in front or behind) or on its own.
TEST_F(PanelPlaces, TheWindowMenusCheckMarksSayWhatIsOnScreen) {
  const struct {
    const char* entry;
    const char* panel;
  } entries[] = {{"TOOLS", "PANEL_TOOLBOX_A"},    {"OBJECT_PROPERTIES", "PANEL_OBJECT_PROPERTIES"},
                 {"MATERIAL", "PANEL_MATERIAL"},  {"COLOUR", "PANEL_COLOUR"},
                 {"TOOL_CONTROLS", "PANEL_BRUSH"}, {"LAYERS", "PANEL_LAYERS"},
                 {"GROUPS", "PANEL_GROUPS"},      {"STATUS", "PANEL_STATUS"}};
  auto check = [&](const std::string& when) {
    for (const auto& e : entries) {
      CSDockablePanel* panel = Dockable(e.panel);
      ASSERT_NE(panel, nullptr) << e.panel;
      const bool shows = panel == manager->statusPanel ? !panel->IsHidden() : TabOf(panel) != nullptr;
      EXPECT_EQ(GetAppCommands()->Find(e.entry)->IsChecked(), shows) << e.entry << " " << when;
    }
  };
  check("at start");
  // Window > Colour closes the panel named Colour.
  CSDockablePanel* colour = Dockable("PANEL_COLOUR");
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(TabOf(colour), nullptr);
  PickFromMenu("WINDOW_MENU", "COLOUR");
  if (HasFatalFailure()) return;
  EXPECT_EQ(TabOf(colour), nullptr) << "no tab named " << colour->GetCaption() << " is left";
  check("after Window > Colour");
}

// A tab dragged onto the views floats in a side bar that shows its grip and
// close button under the mouse; the close button closes it with its panel.
TEST_F(PanelPlaces, AFloatingSideBarHasAGripAndACloseButton) {
  CSDockablePanel* groups = Dockable("PANEL_GROUPS");
  ASSERT_NE(groups, nullptr);
  UI::TabButton* tab = TabOf(groups);
  ASSERT_NE(tab, nullptr);
  Drag(Centre(tab->GetScreenRect()), Centre(manager->viewArea));
  auto* bar = manager->floatingPanels.empty() ? nullptr : dynamic_cast<UI::Sidebar*>(manager->floatingPanels.front());
  ASSERT_NE(bar, nullptr) << "the groups panel floats";
  const RECT r = bar->GetScreenRect();
  Mouse(WM_MOUSEMOVE, 0, Centre(r));
  FullFrame();
  ASSERT_NE(bar->dragControl, nullptr);
  ASSERT_NE(bar->hideControl, nullptr);
  EXPECT_FALSE(bar->dragControl->IsHidden());
  EXPECT_FALSE(bar->hideControl->IsHidden());
  const RECT grip = bar->dragControl->GetScreenRect(), close = bar->hideControl->GetScreenRect();
  EXPECT_TRUE(Inside(grip, Window()));
  EXPECT_TRUE(Inside(close, Window()));
  EXPECT_EQ(manager->FindControlAt(Centre(grip)), bar->dragControl) << "the grip is on top";
  // The grip moves the side bar.
  Drag(Centre(grip), POINT{Centre(grip).x - 40, Centre(grip).y + 30});
  EXPECT_EQ(bar->GetScreenRect().left, r.left - 40);
  EXPECT_EQ(bar->GetScreenRect().top, r.top + 30);
  Mouse(WM_MOUSEMOVE, 0, Centre(bar->GetScreenRect()));
  FullFrame();
  ASSERT_FALSE(bar->hideControl->IsHidden());
  ASSERT_EQ(manager->FindControlAt(Centre(bar->hideControl->GetScreenRect())), bar->hideControl);
  Click(Centre(bar->hideControl->GetScreenRect()));
  FullFrame();
  EXPECT_EQ(std::find(manager->floatingPanels.begin(), manager->floatingPanels.end(), bar), manager->floatingPanels.end())
      << "the side bar is gone";
  EXPECT_FALSE(GetAppCommands()->Find("GROUPS")->IsChecked()) << "and its panel is closed";
  PickFromMenu("WINDOW_MENU", "GROUPS");
  if (HasFatalFailure()) return;
  EXPECT_NE(TabOf(groups), nullptr) << "the menu opens it again";
  // Where it was: floating, at the place the grip moved it to.
  UI::TabDock* dock = groups->placement.currentDock;
  ASSERT_NE(dock, nullptr);
  auto* again = dynamic_cast<UI::Sidebar*>(dock->GetParent());
  ASSERT_NE(again, nullptr);
  EXPECT_FALSE(again->docked) << "it floats again";
  EXPECT_NE(std::find(manager->floatingPanels.begin(), manager->floatingPanels.end(), again),
            manager->floatingPanels.end());
  const RECT moved{r.left - 40, r.top + 30, r.right - 40, r.bottom + 30};
  EXPECT_EQ(again->GetScreenRect().left, moved.left);
  EXPECT_EQ(again->GetScreenRect().top, moved.top);
  EXPECT_EQ(again->GetScreenRect().right, moved.right);
  EXPECT_EQ(again->GetScreenRect().bottom, moved.bottom);
  EXPECT_EQ(manager->FindControlAt(Centre(TabOf(groups)->GetScreenRect())), TabOf(groups)) << "its tab takes the click";
}

// Dragging the first right dock's handle far down leaves every dock of the
// side bar inside the window; a tab dropped at the window's corner floats
// inside it.
TEST_F(PanelPlaces, DocksAndDroppedPanelsStayInsideTheWindow) {
  UI::Sidebar* right = Right();
  ASSERT_NE(right, nullptr);
  ASSERT_GE(right->docks.size(), 3u);
  UI::TabDock* first = right->docks[0];
  first->bottomHandle->Paint();
  const POINT handle = Centre(first->bottomHandle->GetScreenRect());
  Drag(handle, POINT{handle.x, static_cast<LONG>(height) + 400});
  FullFrame();
  for (size_t i = 0; i < right->docks.size(); ++i) {
    const RECT d = right->docks[i]->GetScreenRect();
    EXPECT_TRUE(Inside(d, Window())) << "dock " << i;
    EXPECT_GE(d.bottom - d.top, 2 * GetRowHeight() - 4) << "dock " << i;
  }
  // Dropped at the bottom right corner.
  UI::TabButton* tab = TabOf(Dockable("PANEL_GROUPS"));
  ASSERT_NE(tab, nullptr);
  Drag(Centre(tab->GetScreenRect()), POINT{manager->viewArea.right - 2, manager->viewArea.bottom - 2});
  auto* bar = manager->floatingPanels.empty() ? nullptr : dynamic_cast<UI::Sidebar*>(manager->floatingPanels.front());
  ASSERT_NE(bar, nullptr) << "the groups panel floats";
  EXPECT_TRUE(Inside(bar->GetScreenRect(), Window()));
}

// In a small window and in the program's own, every tab of the right-hand
// side bar shows inside its dock, with the arrows to reach each of its
// widgets: also after Window > Colour closes and opens the Colour panel,
// which brings it to the front of a dock that has shrunk to its few rows.
TEST_F(PanelPlaces, EveryTabOfTheSideBarShowsInsideItsDockAndReachesEachWidget) {
  const struct {
    int width, height;
  } sizes[] = {{900, 650}, {1152, 842}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Resize(size.width, size.height);
    if (HasFatalFailure()) return;
    PickFromMenu("WINDOW_MENU", "COLOUR");
    PickFromMenu("WINDOW_MENU", "COLOUR");
    if (HasFatalFailure()) return;
    ASSERT_NE(TabOf(Dockable("PANEL_COLOUR")), nullptr);
    UI::Sidebar* right = Right();
    ASSERT_NE(right, nullptr);
    for (size_t k = 0; k < right->docks.size(); ++k) {
      UI::TabDock* dock = right->docks[k];
      const std::vector<CSDockablePanel*> tabs = dock->tabs;
      for (CSDockablePanel* tab : tabs) {
        const std::string what = tab->GetControl() ? tab->GetControl()->id : "?";
        UI::TabButton* button = TabOf(tab);
        ASSERT_NE(button, nullptr) << what;
        Click(Centre(button->GetScreenRect()));
        FullFrame();
        ASSERT_EQ(dock->activeTab, tab) << what << " comes to the front";
        ExpectWholeOrScrollable(dock, what);
      }
    }
  }
}

// The Colour tab dragged with the mouse and dropped at the window's very
// corner or at its bottom edge ends where a person sees it, whole or
// scrolling, and the Window menu's check mark says so; so does the Groups tab.
struct SDrop {
  const char* panel;
  const char* entry;
  int dx, dy;  // the drop, from the window's bottom-right corner
};

void PrintTo(const SDrop& d, std::ostream* os) { *os << d.panel << " at " << d.dx << "," << d.dy; }

class TabDrops : public PanelPlaces, public ::testing::WithParamInterface<SDrop> {};

TEST_P(TabDrops, ATabDroppedAtTheWindowsEdgeShowsWholeOrScrolls) {
  const SDrop& c = GetParam();
  CSDockablePanel* panel = Dockable(c.panel);
  ASSERT_NE(panel, nullptr);
  UI::TabButton* tab = TabOf(panel);
  ASSERT_NE(tab, nullptr);
  const POINT drop{static_cast<LONG>(width) + c.dx, static_cast<LONG>(height) + c.dy};
  Drag(Centre(tab->GetScreenRect()), drop);
  auto sees = [&](const std::string& when) {
    ASSERT_NE(TabOf(panel), nullptr) << "no tab shows the panel " << when;
    EXPECT_TRUE(GetAppCommands()->Find(c.entry)->IsChecked()) << when;
    UI::TabDock* dock = panel->placement.currentDock;
    ASSERT_NE(dock, nullptr) << when;
    ASSERT_EQ(dock->activeTab, panel) << "in front " << when;
    EXPECT_FALSE(panel->IsHidden()) << when;
    ExpectWholeOrScrollable(dock, std::string(c.panel) + " " + when);
  };
  sees("at the drop");
  if (HasFatalFailure()) return;
  // The next click, on the views, changes nothing of that.
  Click(Centre(manager->viewArea));
  FullFrame();
  sees("after a click on the views");
}

INSTANTIATE_TEST_SUITE_P(Corners, TabDrops,
                         ::testing::Values(SDrop{"PANEL_COLOUR", "COLOUR", -3, -3},
                                           SDrop{"PANEL_COLOUR", "COLOUR", -100, -2},
                                           SDrop{"PANEL_GROUPS", "GROUPS", -3, -3}));

// The toolbox's tool buttons, in order.
static std::vector<CSPanel*> ToolButtons(CSPanel* toolbox) {
  std::vector<CSPanel*> out;
  std::function<void(CSPanel*)> walk = [&](CSPanel* p) {
    for (CSPanel* c : p->children) {
      if (c->GetControl() && dynamic_cast<CSMouseMessageGenerator*>(c)) out.push_back(c);
      else walk(c);
    }
  };
  walk(toolbox);
  return out;
}

// Picking tools in the toolbox, as a person clicks them: the side bar keeps
// its width and every icon its place, whatever menu the tool's activity
// shows below it; that menu shows its entries, not only its title.
TEST_F(PanelPlaces, PickingAToolKeepsTheToolboxStillAndShowsItsActivityMenu) {
  CSPanel* toolbox = Named("PANEL_TOOLBOX_A");
  ASSERT_NE(toolbox, nullptr);
  UI::Sidebar* left = Left();
  ASSERT_NE(left, nullptr);
  const std::vector<CSPanel*> tools = ToolButtons(toolbox);
  ASSERT_GT(tools.size(), 20u);
  auto places = [&] {
    std::vector<RECT> out;
    for (CSPanel* t : tools) out.push_back(t->GetScreenRect());
    return out;
  };
  auto same = [](const std::vector<RECT>& a, const std::vector<RECT>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const RECT& x, const RECT& y) {
      return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
    });
  };
  const RECT bar = left->GetScreenRect();
  const std::vector<RECT> start = places();
  int menus = 0;
  for (size_t i = 0; i < tools.size(); ++i) {
    CSPanel* tool = tools[i];
    if (tool->IsHidden() || !Inside(tool->GetScreenRect(), Window())) continue;
    const std::string id = tool->GetControl()->id;
    Click(Centre(tool->GetScreenRect()));
    FullFrame();
    FullFrame();
    EXPECT_EQ(left->GetScreenRect().right - left->GetScreenRect().left, bar.right - bar.left) << "after " << id;
    EXPECT_TRUE(same(places(), start)) << "the icons moved after " << id;
    CSMenuPanel* activity = FindMenuPanel("activity");
    if (!activity || activity->IsHidden() || !activity->placement.currentDock) continue;
    ++menus;
    // Its entries show inside its dock: most at once, every one of them
    // with the wheel.
    const RECT dock = activity->placement.currentDock->GetScreenRect();
    std::vector<CSPanel*> entries;
    for (CSPanel* entry : activity->contentContainer->children)
      if (entry->GetControl() && entry->GetControl()->id != "-" && !entry->GetControl()->IsHidden()) entries.push_back(entry);
    ASSERT_FALSE(entries.empty()) << id;
    std::vector<bool> reached(entries.size(), false);
    // From its top: the menu may still stand where it was scrolled to.
    for (int page = 0; page < 40; ++page) {
      CSPanel* over = nullptr;
      for (CSPanel* e : entries)
        if (!over && !e->IsHidden()) over = e;
      if (!over) break;
      const LONG top = over->GetScreenRect().top;
      Wheel(Centre(over->GetScreenRect()), 1);
      if (over->GetScreenRect().top == top) break;
    }
    for (int page = 0; page < 40; ++page) {
      int shown = 0;
      for (size_t e = 0; e < entries.size(); ++e)
        if (!entries[e]->IsHidden() && Inside(entries[e]->GetScreenRect(), dock)) {
          reached[e] = true;
          ++shown;
        }
      if (page == 0)
        EXPECT_GE(2 * shown, static_cast<int>(entries.size())) << "the activity menu after " << id << " shows " << shown
                                                               << " of its " << entries.size() << " entries";
      if (!ScrollDown(activity)) break;
    }
    for (size_t e = 0; e < entries.size(); ++e)
      EXPECT_TRUE(reached[e]) << entries[e]->GetControl()->id << " of the activity menu after " << id;
  }
  EXPECT_GT(menus, 0) << "some tool shows an activity menu";
}

// In a window of 900 x 650 every tool of the toolbox (scrolling it with
// the wheel), every tool bar button and every docked panel can be reached.
TEST_F(PanelPlaces, InASmallWindowEveryToolButtonAndPanelCanBeReached) {
  Resize(900, 650);
  if (HasFatalFailure()) return;
  // The tool bar's buttons.
  for (CSPanel* button : ToolButtons(manager->toolbarPanel)) {
    if (button->HasHiddenStyle()) continue;
    const std::string id = button->GetControl()->id;
    EXPECT_TRUE(Inside(button->GetScreenRect(), Window())) << id;
    EXPECT_EQ(manager->FindControlAt(Centre(button->GetScreenRect())), button) << id << " is covered";
  }
  // Every docked panel shows inside the window with room for a row.
  for (const char* id : {"PANEL_OBJECT_PROPERTIES", "PANEL_COLOUR_EXTENDED", "PANEL_GROUPS", "PANEL_TOOLBOX_A"}) {
    CSDockablePanel* panel = Dockable(id);
    ASSERT_NE(panel, nullptr);
    UI::TabDock* dock = panel->placement.currentDock;
    ASSERT_NE(dock, nullptr) << id;
    dock->activeTab = panel;
    FullFrame();
    const RECT r = panel->GetScreenRect();
    EXPECT_TRUE(Inside(dock->GetScreenRect(), Window())) << id;
    EXPECT_TRUE(Inside(r, Window())) << id;
    EXPECT_GE(r.bottom - r.top, 2 * GetRowHeight()) << id;
  }
  // Every tool, at some place of the toolbox's scrolling, on screen and
  // the first thing under the mouse there.
  auto* toolbox = Dockable("PANEL_TOOLBOX_A");
  ASSERT_NE(toolbox, nullptr);
  const std::vector<CSPanel*> tools = ToolButtons(toolbox);
  std::vector<bool> reached(tools.size(), false);
  for (int page = 0; page < 40; ++page) {
    for (size_t i = 0; i < tools.size(); ++i)
      if (!tools[i]->IsHidden() && Inside(tools[i]->GetScreenRect(), toolbox->placement.currentDock->GetScreenRect()) &&
          manager->FindControlAt(Centre(tools[i]->GetScreenRect())) == tools[i])
        reached[i] = true;
    if (!ScrollDown(toolbox)) break;
  }
  for (size_t i = 0; i < tools.size(); ++i) EXPECT_TRUE(reached[i]) << tools[i]->GetControl()->id << " cannot be reached";
}

}  // namespace
