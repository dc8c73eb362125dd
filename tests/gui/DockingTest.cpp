#include <gtest/gtest.h>

#include "gui/GuiDraw.h"

#include <memory>

#include "GuiTestSupport.h"
#include "gui/CTabDragOverlay.h"
#include "gui/UIDocking.h"

namespace {

using UI::DropTarget;
using UI::Sidebar;
using UI::TabDock;
using UI::FitTabLabel;

// Stands where the GUI manager keeps its side bars, built from the same list
// operations the manager uses.
class TestHost : public UI::DockHost {
 public:
  ~TestHost() override { Clear(); }
  void Clear() {
    for (auto& list : lists) {
      for (Sidebar* bar : list) delete bar;
      list.clear();
    }
    while (!floating.empty()) {
      CSDockablePanel* p = floating.front();
      floating.pop_front();
      delete p;
    }
  }
  std::vector<Sidebar*>& SidebarList(int side) override { return lists[side]; }
  std::list<CSDockablePanel*>& FloatingList() override { return floating; }
  RECT GetViewArea() override { return area; }
  Sidebar* CreateSideBarAt(int side, int index) override { return UI::InsertSidebar(lists[side], index); }
  void PruneEmptyDocks() override {
    UI::PruneSidebarList(lists[0]);
    UI::PruneSidebarList(lists[1]);
    UI::PruneFloatingSidebars(floating);
  }
  std::vector<Sidebar*> lists[2];
  std::list<CSDockablePanel*> floating;
  RECT area{0, 0, 1000, 800};
};

// A panel that becomes a tab: one row 40 high inside.
class TabPanel : public CSDockablePanel {
 public:
  explicit TabPanel(const char* caption) {
    control.id = caption;
    SetControl(&control);
    AddChild(new FixedPanel(40));
  }
  TestControl control;
};

struct Docking : ::testing::Test {
  Docking() {
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) panels.push_back(std::make_unique<TabPanel>(name));
  }
  ~Docking() override { host.Clear(); }
  TabPanel* P(int i) { return panels[i].get(); }

  // A docked side bar placed where the manager would put it.
  Sidebar* AddSidebar(int side, RECT screen) {
    Sidebar* bar = host.CreateSideBarAt(side, -1);
    Place(bar, screen);
    return bar;
  }
  static void Place(Sidebar* bar, RECT screen) {
    bar->floatingRect = screen;
    bar->rect = {0, 0, screen.right - screen.left, screen.bottom - screen.top};
    bar->LayoutDocks(bar->rect.right, bar->rect.bottom);
  }
  DropTarget TargetAt(POINT p) {
    DropTarget t;
    EXPECT_TRUE(UI::FindDropTarget(host, p, t));
    return t;
  }

  GuiSizes sizes;
  TestHost host;
  CTabDragOverlay overlay{host};
  std::vector<std::unique_ptr<TabPanel>> panels;
};

std::string Str(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// ---- tabs ----

TEST_F(Docking, TabsInsertBeforeAnIndexAppendOtherwiseAndMoveBetweenDocks) {
  TabDock a, b;
  a.AddTab(P(0), -1);
  a.AddTab(P(1), 7);
  a.AddTab(P(2), 0);
  EXPECT_EQ(a.tabs, (std::vector<CSDockablePanel*>{P(2), P(0), P(1)}));
  EXPECT_EQ(a.activeTab, P(2));
  EXPECT_EQ(P(0)->placement.currentDock, &a);
  // Inside the dock: the others keep their places.
  a.AddTab(P(2), 2);
  EXPECT_EQ(a.tabs, (std::vector<CSDockablePanel*>{P(0), P(2), P(1)}));
  // Into another dock: it leaves the first.
  b.AddTab(P(2), -1);
  EXPECT_EQ(a.tabs, (std::vector<CSDockablePanel*>{P(0), P(1)}));
  EXPECT_EQ(P(2)->placement.currentDock, &b);
  EXPECT_EQ(a.activeTab, P(0));
}

TEST_F(Docking, RemovingTheActiveTabActivatesTheFirstRemaining) {
  TabDock dock;
  dock.AddTab(P(0), -1);
  dock.AddTab(P(1), -1);
  dock.AddTab(P(2), -1);
  ASSERT_EQ(dock.activeTab, P(2));
  dock.RemoveTab(P(2));
  EXPECT_EQ(dock.activeTab, P(0));
  EXPECT_EQ(P(2)->placement.currentDock, nullptr);
  dock.RemoveTab(P(1));
  EXPECT_EQ(dock.activeTab, P(0));
  dock.RemoveTab(P(0));
  EXPECT_EQ(dock.activeTab, nullptr);
}

TEST_F(Docking, ADeletedDockForgetsItsTabs) {
  auto* dock = new TabDock;
  dock->AddTab(P(0), -1);
  P(0)->placement.location = 2;
  delete dock;
  EXPECT_EQ(P(0)->placement.currentDock, nullptr);
  EXPECT_EQ(P(0)->placement.location, 0);
}

TEST_F(Docking, TabButtonsShareTheBarOrShowTheWholeCaption) {
  Sidebar* bar = AddSidebar(1, R(800, 0, 1000, 800));
  TabDock* dock = bar->InsertDock(-1);
  dock->AddTab(P(0), -1);
  dock->AddTab(P(1), -1);
  Place(bar, R(800, 0, 1000, 800));
  ASSERT_EQ(dock->tabBar->GetChildCount(), 2);
  EXPECT_EQ(Str(dock->tabBar->rect), "0,0,196,16");
  // The two share 196 - row height 16 by the length of their names.
  const RECT a = dock->tabBar->GetChild(0)->rect, b = dock->tabBar->GetChild(1)->rect;
  EXPECT_EQ(a.left, 0);
  EXPECT_EQ(b.left, a.right);
  EXPECT_NEAR(b.right, 180, 1);
  const int alpha = GuiDraw::MeasureText("Alpha"), beta = GuiDraw::MeasureText("Beta");
  EXPECT_EQ(alpha > beta, a.right - a.left > b.right - b.left);
  EXPECT_EQ(a.bottom, 16);
  // The inactive tab is hidden, the active one laid out under the tab bar.
  EXPECT_TRUE(P(0)->IsHidden());
  EXPECT_FALSE(P(1)->IsHidden());
  EXPECT_EQ(Str(P(1)->GetScreenRect()), "804,20,996,796");

  dock->RemoveTab(P(0));
  Place(bar, R(800, 0, 1000, 800));
  ASSERT_EQ(dock->tabBar->GetChildCount(), 1);
  dock->tabBar->GetChild(0)->Paint();
  EXPECT_EQ(dock->tabBar->GetChild(0)->rect.right, 196 - GetRowHeight());
}

TEST_F(Docking, ACrowdedTabBarTakesTwoRowsOfNarrowButtons) {
  Sidebar* bar = AddSidebar(1, R(800, 0, 1000, 800));
  TabDock* dock = bar->InsertDock(-1);
  std::vector<std::unique_ptr<CSDockablePanel>> tabs;
  for (int i = 0; i < 24; ++i) {
    tabs.push_back(std::make_unique<CSDockablePanel>());
    dock->AddTab(tabs.back().get(), -1);
  }
  Place(bar, R(800, 0, 1000, 800));
  ASSERT_EQ(dock->tabBar->GetChildCount(), 24);
  EXPECT_EQ(Str(dock->tabBar->rect), "0,0,196,32");
  // Twelve a row, all named alike: 180 / 12 and 196 / 12 are below 1.25 x 16.
  EXPECT_EQ(Str(dock->tabBar->GetChild(1)->rect), "20,0,40,16");
  EXPECT_EQ(Str(dock->tabBar->GetChild(12)->rect), "0,16,20,32");
  EXPECT_EQ(dock->activeTab->GetScreenRect().top, 32 + 2 + 2);
  for (auto& tab : tabs) dock->RemoveTab(tab.get());
}

TEST_F(Docking, TabsWhoseNamesDoNotFitOneRowShareTwo) {
  // Captions come from the bound controls.
  std::vector<std::unique_ptr<AppControl>> controls;
  std::vector<std::unique_ptr<CSDockablePanel>> tabs;
  Sidebar* bar = AddSidebar(1, R(800, 0, 968, 800));
  TabDock* dock = bar->InsertDock(-1);
  for (const char* name : {"Object", "Material", "Light", "Camera", "Texture Placement"}) {
    controls.push_back(std::make_unique<AppControl>());
    controls.back()->id = name;
    controls.back()->name = name;
    tabs.push_back(std::make_unique<CSDockablePanel>());
    tabs.back()->SetControl(controls.back().get());
    dock->AddTab(tabs.back().get(), -1);
  }
  Place(bar, R(800, 0, 968, 800));
  const int r = GetRowHeight();
  ASSERT_EQ(dock->tabBar->GetChildCount(), 5);
  EXPECT_EQ(dock->tabBar->rect.bottom, 2 * r);
  // Two above, beside the header corner; three below over the whole width.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(dock->tabBar->GetChild(i)->rect.top, i < 2 ? 0 : r) << i;
  EXPECT_EQ(dock->tabBar->GetChild(2)->rect.left, 0);
  EXPECT_LE(dock->tabBar->GetChild(1)->rect.right, 164 - r);
  EXPECT_NEAR(dock->tabBar->GetChild(4)->rect.right, 164, 2);
  EXPECT_EQ(dock->activeTab->GetScreenRect().top, 2 + 2 * r + 2) << "the panel starts under both rows";
  // Every button shows a good start of its name; on one row of five each
  // would show one or two letters.
  for (int i = 0; i < 5; ++i) {
    const RECT b = dock->tabBar->GetChild(i)->rect;
    EXPECT_GE(FitTabLabel(tabs[i]->GetCaption(), b.right - b.left - 6).size(), 3u) << tabs[i]->GetCaption();
  }
  for (auto& tab : tabs) dock->RemoveTab(tab.get());
}

TEST(TabLabels, TheLongestStartOfTheCaptionThatFitsWithDotsAfterIt) {
  const int letter = GuiDraw::MeasureText("M");
  ASSERT_GT(letter, 0);
  const std::string caption = "Texture Placement";
  EXPECT_EQ(FitTabLabel(caption, GuiDraw::MeasureText(caption)), caption);
  EXPECT_EQ(FitTabLabel(caption, GuiDraw::MeasureText("Texture...") + 1), "Texture...");
  // One pixel short: the longest start that fits with the dots.
  const std::string cut = FitTabLabel(caption, GuiDraw::MeasureText(caption) - 1);
  ASSERT_GT(cut.size(), 3u);
  EXPECT_EQ(cut.substr(cut.size() - 3), "...");
  EXPECT_EQ(caption.rfind(cut.substr(0, cut.size() - 3), 0), 0u) << cut;
  EXPECT_LE(GuiDraw::MeasureText(cut), GuiDraw::MeasureText(caption) - 1);
  EXPECT_GT(GuiDraw::MeasureText(caption.substr(0, cut.size() - 2) + "..."), GuiDraw::MeasureText(caption) - 1);
  EXPECT_EQ(FitTabLabel("Backdrop", GuiDraw::MeasureText("Back...")), "Back...");
  EXPECT_EQ(FitTabLabel("Colour", 1), "C");  // never empty
  EXPECT_EQ(FitTabLabel("", 100), "");
}

// ---- side bars ----

TEST_F(Docking, DocksStackAtTheirRequestedHeightsAndTheLastTakesTheRest) {
  Sidebar* bar = AddSidebar(0, R(0, 0, 168, 800));
  TabDock* a = bar->InsertDock(-1);
  TabDock* b = bar->InsertDock(-1);
  a->AddTab(P(0), -1);
  b->AddTab(P(1), -1);
  a->requestedHeight = 100;
  Place(bar, R(0, 0, 168, 800));
  EXPECT_EQ(Str(a->rect), "2,2,166,98");
  EXPECT_EQ(Str(a->GetScreenRect()), "2,2,166,98");
  EXPECT_EQ(Str(b->rect), "2,102,166,798");
  // A dock shorter than its contents grows to minimum + 8.
  a->requestedHeight = 10;
  Place(bar, R(0, 0, 168, 800));
  EXPECT_EQ(a->requestedHeight, a->GetMinHeight() + 8);
  EXPECT_EQ(a->GetMinHeight(), 40 + 2 + GetRowHeight());
}

TEST_F(Docking, ResizeHandlesSitOnTheirEdgesAndShowTheirCursor) {
  Sidebar* bar = AddSidebar(0, R(0, 0, 168, 800));
  bar->leftHandle->Paint();
  bar->rightHandle->Paint();
  EXPECT_EQ(Str(bar->leftHandle->rect), "-4,80,4,720");
  EXPECT_EQ(Str(bar->rightHandle->rect), "164,80,172,720");
  TabDock* dock = bar->InsertDock(-1);
  dock->rect = R(2, 2, 102, 52);
  dock->bottomHandle->Paint();
  EXPECT_EQ(Str(dock->bottomHandle->rect), "10,46,90,54");
  EXPECT_EQ(bar->leftHandle->GetCursorKind(), 2);
  EXPECT_EQ(dock->bottomHandle->GetCursorKind(), 3);
  EXPECT_EQ(UI::ResizeControl(UI::ResizeControl::kRight | UI::ResizeControl::kBottom).GetCursorKind(), 4);
  EXPECT_TRUE(bar->leftHandle->IsDetached());
}

TEST_F(Docking, DraggingSideBarHandlesWidensItWhereItIsDrawn) {
  auto* bar = new Sidebar;
  bar->docked = false;
  host.floating.push_front(bar);
  bar->rect = R(0, 0, 168, 300);
  bar->floatingRect = R(400, 50, 568, 350);
  const int width = bar->width;
  bar->rightHandle->MouseDown(0, {568, 100});
  bar->rightHandle->MouseMove({578, 100});
  bar->rightHandle->MouseUp({578, 100});
  EXPECT_EQ(bar->width, width + 10);
  EXPECT_EQ(bar->rect.right, 178);
  EXPECT_EQ(Str(bar->GetScreenRect()), "400,50,578,350");
  bar->leftHandle->MouseDown(0, {400, 100});
  bar->leftHandle->MouseMove({390, 100});
  bar->leftHandle->MouseUp({390, 100});
  EXPECT_EQ(bar->width, width + 20);
  EXPECT_EQ(bar->rect.left, -10);
  EXPECT_EQ(Str(bar->GetScreenRect()), "390,50,578,350");
}

TEST_F(Docking, SideBarWidthsStayBetweenTheirMinimumAndTheRoomLeft) {
  struct Case {
    bool docked;
    int handle;  // 1 left, 2 right
    int dx;
    int width;   // afterwards
  } cases[] = {
      {true, 1, 400, 64},      // the inner handle past the outer edge: the minimum
      {true, 2, -400, 64},
      {true, 2, 2000, 168 + 1000 - 128},  // the views keep their minimum
      {false, 2, 2000, 1000},  // a floating one fits the window
      {false, 1, 30, 138},     // a plain drag
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.handle) + " by " + std::to_string(c.dx));
    host.Clear();
    Sidebar* bar = c.docked ? AddSidebar(0, R(0, 0, 168, 800)) : new Sidebar;
    if (!c.docked) {
      bar->docked = false;
      host.floating.push_front(bar);
      bar->rect = R(0, 0, 168, 300);
      bar->floatingRect = R(200, 0, 368, 300);
    }
    ASSERT_EQ(bar->width, 168);
    UI::ResizeControl* handle = c.handle == 1 ? bar->leftHandle : bar->rightHandle;
    const POINT at = c.handle == 1 ? POINT{200, 100} : POINT{368, 100};
    handle->MouseDown(0, at);
    handle->MouseMove({at.x + c.dx, at.y});
    handle->MouseUp({at.x + c.dx, at.y});
    EXPECT_EQ(bar->width, c.width);
    EXPECT_EQ(bar->rect.right - bar->rect.left, c.width);
    EXPECT_EQ(UI::MinViewWidth(), 128);
  }
}

TEST_F(Docking, ADockDraggedBelowItsMinimumComesBackAtTheNextLayout) {
  Sidebar* bar = AddSidebar(0, R(0, 0, 168, 800));
  TabDock* a = bar->InsertDock(-1);
  bar->InsertDock(-1)->AddTab(P(1), -1);
  a->AddTab(P(0), -1);
  Place(bar, R(0, 0, 168, 800));
  const int settled = a->requestedHeight;
  a->bottomHandle->MouseDown(0, {50, 100});
  a->bottomHandle->MouseMove({50, 0});
  a->bottomHandle->MouseUp({50, 0});
  EXPECT_EQ(a->requestedHeight, settled - 100);
  Place(bar, R(0, 0, 168, 800));
  EXPECT_EQ(a->requestedHeight, a->GetMinHeight() + 8);
}

TEST_F(Docking, PruningRemovesEmptyDocksAndSideBarsAndKeepsHiddenOnes) {
  Sidebar* kept = AddSidebar(0, R(0, 0, 168, 800));
  kept->InsertDock(-1)->AddTab(P(0), -1);
  kept->InsertDock(-1);
  TabDock* last = kept->InsertDock(-1);
  last->AddTab(P(1), -1);
  AddSidebar(0, R(168, 0, 336, 800))->InsertDock(-1);  // only an empty dock
  Sidebar* hidden = AddSidebar(1, R(800, 0, 1000, 800));
  hidden->InsertDock(-1)->AddTab(P(2), -1);
  hidden->SetHidden(true);
  auto* floatingBar = new Sidebar;
  floatingBar->docked = false;
  floatingBar->InsertDock(-1);
  host.floating.push_front(floatingBar);

  host.PruneEmptyDocks();
  ASSERT_EQ(host.lists[0].size(), 1u);
  EXPECT_EQ(host.lists[0][0], kept);
  ASSERT_EQ(kept->docks.size(), 2u);
  EXPECT_EQ(kept->docks[1], last);
  EXPECT_EQ(kept->GetChildCount(), 6);  // two handles, the grip and the close button, two docks
  // Hidden with the panels (Tab) is not empty: it keeps its dock and tab.
  ASSERT_EQ(host.lists[1].size(), 1u);
  EXPECT_EQ(host.lists[1][0], hidden);
  ASSERT_EQ(hidden->docks.size(), 1u);
  EXPECT_EQ(P(2)->placement.currentDock, hidden->docks[0]);
  EXPECT_TRUE(host.floating.empty());
}

// ---- drop targets ----

TEST_F(Docking, EmptyEdgesOfferAStripAlongTheViewArea) {
  host.area = R(0, 30, 1000, 780);
  std::vector<DropTarget> targets;
  UI::EnumerateDropTargets(host, [&](const DropTarget& t) { targets.push_back(t); });
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(Str(targets[0].rect), "0,30,6,780");
  EXPECT_EQ(targets[0].side, 0);
  EXPECT_EQ(Str(targets[1].rect), "994,30,1000,780");
  EXPECT_EQ(targets[1].side, 1);
  for (const DropTarget& t : targets) {
    EXPECT_EQ(t.kind, 1);
    EXPECT_EQ(t.index, 0);
  }
}

TEST_F(Docking, LastTargetWins) {
  Sidebar* first = AddSidebar(0, R(0, 0, 168, 800));
  TabDock* dock = first->InsertDock(-1);
  dock->AddTab(P(0), -1);
  dock->AddTab(P(1), -1);
  AddSidebar(0, R(168, 0, 336, 800))->InsertDock(-1)->AddTab(P(2), -1);
  Place(first, R(0, 0, 168, 800));
  Place(host.lists[0][1], R(168, 0, 336, 800));
  struct Case {
    POINT p;
    int kind, index;
    void* owner;
  } cases[] = {
      {{165, 400}, 1, 1, nullptr},  // inner strip of the first: between the two
      {{170, 400}, 1, 1, nullptr},  // outer strip of the second: the same place
      {{3, 400}, 1, 0, nullptr},    // outer strip of the first: at the screen edge
      {{100, 1}, 2, 0, first},      // top seam above the first dock: a new first dock
      {{155, 3}, 3, -1, dock},      // where it meets the tab bar, the bar comes later and wins
      {{100, 797}, 2, 1, first},    // seam under the dock
      {{155, 10}, 3, -1, dock},     // the tab bar's free part, right of the buttons, appends
      {{5, 10}, 3, 0, dock},        // a tab button wins over its bar
      {{120, 10}, 3, 1, dock},      // the buttons share 164 - 16 by their names
  };
  for (const Case& c : cases) {
    const DropTarget t = TargetAt(c.p);
    EXPECT_EQ(t.kind, c.kind) << c.p.x << "," << c.p.y;
    EXPECT_EQ(t.index, c.index) << c.p.x << "," << c.p.y;
    if (c.kind == 2) EXPECT_EQ(t.sidebar, c.owner);
    if (c.kind == 3) EXPECT_EQ(t.dock, c.owner);
  }
  // A floating side bar over the docked ones wins.
  auto* floater = new Sidebar;
  floater->docked = false;
  host.floating.push_front(floater);
  Place(floater, R(50, 300, 250, 500));
  EXPECT_EQ(TargetAt({165, 302}).sidebar, floater);
  EXPECT_EQ(TargetAt({165, 400}).kind, 1);  // no edge strips of its own
  DropTarget none;
  EXPECT_FALSE(UI::FindDropTarget(host, {600, 400}, none));
}

// ---- dropping ----

struct Dropping : Docking {
  // Left side bar with one dock holding Alpha and Beta.
  void SetUp() override {
    left = AddSidebar(0, R(0, 0, 168, 800));
    dock = left->InsertDock(-1);
    dock->AddTab(P(0), -1);
    dock->AddTab(P(1), -1);
    Place(left, R(0, 0, 168, 800));
  }
  Sidebar* left = nullptr;
  TabDock* dock = nullptr;
};

TEST_F(Dropping, OverEmptyViewAreaTheTabFloatsAndItsEmptiedDockGoes) {
  dock->RemoveTab(P(1));
  Place(left, R(0, 0, 168, 800));
  overlay.SetDraggedPanel(P(0));
  overlay.Drop({500, 300});
  EXPECT_EQ(overlay.GetDraggedPanel(), nullptr);
  EXPECT_TRUE(host.lists[0].empty());  // the left side bar emptied and went
  ASSERT_EQ(host.floating.size(), 1u);
  auto* bar = dynamic_cast<Sidebar*>(host.floating.front());
  ASSERT_NE(bar, nullptr);
  EXPECT_FALSE(bar->docked);
  ASSERT_EQ(bar->docks.size(), 1u);
  EXPECT_EQ(bar->docks[0]->tabs, (std::vector<CSDockablePanel*>{P(0)}));
  const int h = bar->docks[0]->GetMinHeight() + 8;
  EXPECT_EQ(Str(bar->floatingRect), "500,300,664," + std::to_string(300 + h));  // the old dock's width
  EXPECT_EQ(Str(bar->rect), "0,0,164," + std::to_string(h));
  EXPECT_FALSE(P(0)->IsHidden());
}

TEST_F(Dropping, OnTheEmptyRightEdgeTheFirstRightSideBarAppears) {
  overlay.SetDraggedPanel(P(1));
  overlay.Drop({997, 400});
  ASSERT_EQ(host.lists[1].size(), 1u);
  EXPECT_EQ(host.lists[1][0]->docks[0]->tabs, (std::vector<CSDockablePanel*>{P(1)}));
  EXPECT_EQ(dock->tabs, (std::vector<CSDockablePanel*>{P(0)}));
  EXPECT_TRUE(host.lists[1][0]->docked);
}

TEST_F(Dropping, OnATabButtonBeforeThatTabOnTheBarAtTheEnd) {
  Sidebar* right = AddSidebar(1, R(800, 0, 1000, 800));
  TabDock* other = right->InsertDock(-1);
  other->AddTab(P(2), -1);
  other->AddTab(P(3), -1);
  Place(right, R(800, 0, 1000, 800));
  overlay.SetDraggedPanel(P(0));
  overlay.Drop({900, 10});  // Delta's button: the second half of the bar
  EXPECT_EQ(other->tabs, (std::vector<CSDockablePanel*>{P(2), P(0), P(3)}));
  EXPECT_EQ(other->activeTab, P(0));
  Place(right, R(800, 0, 1000, 800));
  overlay.SetDraggedPanel(P(1));
  overlay.Drop({990, 10});  // right of the three buttons
  EXPECT_EQ(other->tabs, (std::vector<CSDockablePanel*>{P(2), P(0), P(3), P(1)}));
  // Alpha's and Beta's dock emptied: it went, and its side bar with it.
  EXPECT_TRUE(host.lists[0].empty());
}

TEST_F(Dropping, OnASeamANewDock) {
  overlay.SetDraggedPanel(P(1));
  overlay.Drop({80, 797});
  ASSERT_EQ(left->docks.size(), 2u);
  EXPECT_EQ(left->docks[0], dock);
  EXPECT_EQ(left->docks[1]->tabs, (std::vector<CSDockablePanel*>{P(1)}));
}

TEST_F(Dropping, WithoutADraggedPanelNothingHappens) {
  overlay.Drop({997, 400});
  EXPECT_TRUE(host.lists[1].empty());
  overlay.Draw({997, 400});
}

TEST_F(Dropping, ATabDraggedOutOfItsButtonIsDroppedWhereReleased) {
  CSPanel* button = dock->tabBar->GetChild(0);  // Alpha
  auto* tracker = dynamic_cast<CSMouseMessageGenerator*>(button);
  ASSERT_NE(tracker, nullptr);
  // Released inside: a click activates the tab.
  tracker->MouseDown(0, {5, 10});
  tracker->MouseUp({6, 10});
  EXPECT_EQ(dock->activeTab, P(0));
  EXPECT_EQ(overlay.GetDraggedPanel(), nullptr);
  // Dragged out and released over the right edge.
  tracker->MouseDown(0, {5, 10});
  tracker->MouseMove({500, 400});
  EXPECT_EQ(overlay.GetDraggedPanel(), P(0));
  tracker->MouseUp({997, 400});
  ASSERT_EQ(host.lists[1].size(), 1u);
  EXPECT_EQ(host.lists[1][0]->docks[0]->tabs, (std::vector<CSDockablePanel*>{P(0)}));
  EXPECT_EQ(overlay.GetDraggedPanel(), nullptr);
}

TEST_F(Dropping, TheLastTabOfASideBarDroppedElsewhereTakesItsButtonAlong) {
  dock->RemoveTab(P(1));
  Place(left, R(0, 0, 168, 800));
  auto* tracker = dynamic_cast<CSMouseMessageGenerator*>(dock->tabBar->GetChild(0));
  ASSERT_NE(tracker, nullptr);
  tracker->MouseDown(0, {5, 10});
  tracker->MouseMove({500, 400});
  // The release empties the dock; the button it pressed goes with it.
  EXPECT_FALSE(tracker->MouseUp({997, 400}));
  EXPECT_TRUE(host.lists[0].empty());
  ASSERT_EQ(host.lists[1].size(), 1u);
  EXPECT_EQ(host.lists[1][0]->docks[0]->tabs, (std::vector<CSDockablePanel*>{P(0)}));
}

}  // namespace
