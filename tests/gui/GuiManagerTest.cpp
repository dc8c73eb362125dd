// The GUI manager's plain logic: the view slots and arrangements, the bus
// commands, the panel table, the hit-test groups, strips and popups.
#include <gtest/gtest.h>

#include <algorithm>

#include "tools/CImagePaintBox.h"
#include "tools/BrushFalloff.h"
#include "GuiTestSupport.h"
#include "RouteTestSupport.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "tools/CSView.h"

namespace {

// gtest builds a new fixture object for each test, so the router, the manager and the log of
// RouteFixture are set up afresh and a layout chosen in one test does not reach the next.
struct GuiManagerTest : ::testing::Test, RouteFixture {
  CGuiManager& M() { return *GetGuiManager(); }
  CViewLayout& L() { return M().viewLayout; }
  // The kinds of the shown views in slot order. The order matters to the tests: it says which
  // place on screen a view has, not just that it is shown.
  std::vector<int> ActiveKinds() {
    std::vector<int> kinds;
    for (int i = 0; i < L().GetActiveCount(); ++i) kinds.push_back(L().GetActiveView(i)->GetViewType());
    return kinds;
  }
};

TEST_F(GuiManagerTest, TheLayoutHoldsOneViewOfEachKind) {
  // Kinds 0 to 14 are 3D views and 15 to 22 are maps. A view's index in the layout equals its
  // kind, and the bus commands rely on that when they name views by number.
  for (int kind = 0; kind < 23; ++kind) {
    CSView* view = L().GetView(kind);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetViewType(), kind);
    EXPECT_EQ(L().IndexOfView(view), kind);
    EXPECT_EQ(view->AsMap2DView() != nullptr, kind >= 15) << kind;
    EXPECT_EQ(view->Get3DView() != nullptr, kind < 15) << kind;
    EXPECT_EQ(view->GetCursorKind(), kind >= 15 ? 5 : 6);
  }
  EXPECT_EQ(L().GetView(23), nullptr);
  EXPECT_EQ(L().GetView(-1), nullptr);
  EXPECT_EQ(L().IndexOfView(M().panelTable.Get(0)), -1) << "a panel that is not a view";
  EXPECT_EQ(ActiveKinds(), std::vector<int>{0}) << "one view at start";
  EXPECT_EQ(L().GetMainCamera(), &L().GetView(0)->Get3DView()->camera);
}

// A layout number with the slots it must give, in the order of the active views.
struct LayoutCase {
  int layout;
  std::vector<SViewSlot> slots;
};

// Thirds as floats. The test compares them exactly, so they must have the same bits as the values
// the layout uses.
const float t = 0.33333334f, u = 0.6666667f;
// A slot reads kind, left, top, right, bottom, as fractions of the view area with the top at 0. In
// layout 1, for example, kind 0 has the right half (0.5 to 1) and kind 6 the left half (0 to 0.5).
const LayoutCase kLayouts[] = {
    {0, {{0, 0, 0, 1, 1}}},
    {1, {{0, 0.5f, 0, 1, 1}, {6, 0, 0, 0.5f, 1}}},
    {2, {{0, u, 0, 1, 1}, {6, t, 0, u, 1}, {4, 0, 0, t, 1}}},
    {3, {{0, 0.5f, 0, 1, 0.5f}, {8, 0, 0, 0.5f, 0.5f}, {6, 0.5f, 0.5f, 1, 1}, {4, 0, 0.5f, 0.5f, 1}}},
    {4,
     {{0, u, 0, 1, 0.5f},
      {8, t, 0, u, 0.5f},
      {9, 0, 0, t, 0.5f},
      {6, u, 0.5f, 1, 1},
      {4, t, 0.5f, u, 1},
      {7, 0, 0.5f, t, 1}}},
    {5,
     {{0, u, 0, 1, t},
      {8, t, 0, u, t},
      {16, 0, 0, t, t},
      {6, u, t, 1, u},
      {4, t, t, u, u},
      {20, 0, t, t, u},
      {22, u, u, 1, 1},
      {18, t, u, u, 1},
      {21, 0, u, t, 1}}},
    {7, {{0, 0, 0, 1, 1}}},   // unknown numbers give the single view
    {-3, {{0, 0, 0, 1, 1}}},
};

TEST_F(GuiManagerTest, EachLayoutShowsItsViewsOverTheirFractions) {
  for (const LayoutCase& c : kLayouts) {
    SCOPED_TRACE(c.layout);
    L().SetLayout(c.layout);
    // The number is stored as given, even for 7 and -3, which show the single view.
    EXPECT_EQ(L().layout, c.layout);
    ASSERT_EQ(L().GetActiveCount(), static_cast<int>(c.slots.size()));
    for (size_t i = 0; i < c.slots.size(); ++i) {
      const CSView* v = L().GetActiveView(static_cast<int>(i));
      EXPECT_EQ(v->viewKind, c.slots[i].kind);
      EXPECT_EQ(v->x0, c.slots[i].left);
      EXPECT_EQ(v->y0, c.slots[i].top);
      EXPECT_EQ(v->x1, c.slots[i].right);
      EXPECT_EQ(v->y1, c.slots[i].bottom);
    }
  }
}

TEST_F(GuiManagerTest, SwitchingViewsTradesPlacesAndSwitchingBackRestores) {
  L().SetLayout(3);
  // Layout 3 shows 0, 8, 6, 4. Kind 10 is not among them, so it takes the slot of kind 0, and kind
  // 0 goes out of sight. The same call made again finds 10 shown and 0 not, and puts 0 back.
  ASSERT_TRUE(L().SwitchViews(0, 10));
  EXPECT_EQ(ActiveKinds(), (std::vector<int>{10, 8, 6, 4}));
  EXPECT_EQ(L().GetView(10)->x0, 0.5f) << "the isometric view takes the top-right quarter";
  EXPECT_EQ(L().GetView(10)->y1, 0.5f);
  ASSERT_TRUE(L().SwitchViews(0, 10));
  EXPECT_EQ(ActiveKinds(), (std::vector<int>{0, 8, 6, 4}));
  // A map view given as the second kind makes its layer the painted one.
  CImagePaintBox paint;
  // The paint box becomes the current one when constructed; without it SwitchViews would have no
  // active layer to set.
  ASSERT_EQ(GetPaintBox(), &paint);
  // Kind 16 is the second map view, and its layer is 1.
  ASSERT_TRUE(L().SwitchViews(16, 16));
  EXPECT_EQ(ActiveKinds(), (std::vector<int>{0, 8, 6, 4})) << "a view with itself only sets the texture";
  EXPECT_EQ(paint.activeLayer, 1);
}

TEST_F(GuiManagerTest, BusLinesWithViewKindsOutsideTheTableChangeNothing) {
  // Layout 3 is the known state that each refused line must leave as it was; it is checked after
  // each line, so a failure names the line.
  L().SetLayout(3);
  for (const char* line : {"!GUIManager:SwitchViews:0,23", "!GUIManager:SwitchViews:-1,4",
                           "!GUIManager:SwitchViews:99999,0", "!GUIManager:SetViewLayout:0,23",
                           "!GUIManager:SetViewLayout:0,-5", "!GUIManager:HidePanel:18,1", "!GUIManager:HidePanel:-1,1",
                           "!GUIManager:Reset:Views"}) {
    SCOPED_TRACE(line);
    router.Execute(line);
    EXPECT_EQ(L().layout, 3);
    EXPECT_EQ(ActiveKinds(), (std::vector<int>{0, 8, 6, 4}));
  }
  EXPECT_FALSE(L().SwitchViews(0, 23)) << "the layout refuses them too";
  EXPECT_FALSE(L().SwitchViews(-1, 0));
  // Panels 0, 1, 9, 10, 11, 15 and 16 are hidden from the start and the other eleven are shown.
  // The refused HidePanel lines must not have changed either group.
  for (int i = 0; i < M().panelTable.count; ++i) EXPECT_EQ(M().panelTable.IsPanelHidden(i), i <= 1 || i == 9 || i == 10 || i == 11 || i == 15 || i == 16) << i;
}

TEST_F(GuiManagerTest, TheGuiManagerCommands) {
  // With layout 0 the second number picks the kind of the single view. With layout 3, a few lines
  // down, the same number has no effect on the four views.
  router.Execute("!GUIManager:SetViewLayout:0,6");
  EXPECT_EQ(ActiveKinds(), std::vector<int>{6}) << "the single view of kind 6";
  EXPECT_EQ(L().GetView(6)->x1, 1.0f);
  router.Execute("!GUIManager:SetViewLayout:3,6");
  EXPECT_EQ(ActiveKinds(), (std::vector<int>{0, 8, 6, 4}));
  router.Execute("!GUIManager:SwitchViews:6,7");
  EXPECT_EQ(ActiveKinds(), (std::vector<int>{0, 8, 7, 4}));
  router.Execute("!GUIManager:HidePanel:3,1");
  EXPECT_TRUE(M().panelTable.IsPanelHidden(3)) << "PANEL_MATERIAL";
  // Any change of this parsing must keep "2" as a request to show the panel: only "1" hides it.
  router.Execute("!GUIManager:HidePanel:3,2");
  EXPECT_FALSE(M().panelTable.IsPanelHidden(3));
  router.Execute("!GUIManager:HidePanels:1");
  EXPECT_EQ(M().hideAll, 1);
  router.Execute("!GUIManager:HidePanels:true");
  EXPECT_EQ(M().hideAll, 0) << "only \"1\" sets it";
  // Clears the requests of the commands above, so that the 4 checked below comes from SetWorkspace
  // alone.
  rects.pendingRedraw = 0;
  router.Execute("!GUIManager:SetWorkspace:2");
  EXPECT_EQ(rects.pendingRedraw, 4u);
  EXPECT_EQ(M().hideAll, 0);
}

TEST_F(GuiManagerTest, ResettingTheViewsLeavesIsometricAndMapViewsAlone) {
  CEditor editor;  // holds the default camera of each kind
  CS3DView* top = L().GetView(8)->Get3DView();
  CS3DView* iso = L().GetView(10)->Get3DView();
  // Marker values that differ from the defaults, so that a reset can be seen: the top view must
  // lose its value, while the isometric view and the map must keep theirs.
  top->camera.yaw = 1.23f;
  iso->camera.yaw = 2.5f;
  CSMap2DView* map = L().GetView(15)->AsMap2DView();
  map->layer = 99;
  router.Execute("!GUIManager:Reset:AllViews");
  EXPECT_NE(top->camera.yaw, 1.23f);
  EXPECT_EQ(iso->camera.yaw, 2.5f);
  EXPECT_EQ(map->layer, 99);
}

TEST_F(GuiManagerTest, TheDefaultPanelsFillTheTableAndTheRightSideBar) {
  CPanelTable& table = M().panelTable;
  EXPECT_EQ(table.count, 18);
  ASSERT_EQ(M().sidebars[1].size(), 1u);
  UI::Sidebar* right = M().sidebars[1][0];
  ASSERT_EQ(right->docks.size(), 3u);
  // The three docks hold 5 + 2 + 1 = 8 tabs. With the status, toolbar and top menu panels that
  // makes the eleven visible panels of the 18; the other seven are hidden and get no tab.
  EXPECT_EQ(right->docks[0]->tabs.size(), 5u);
  EXPECT_EQ(right->docks[1]->tabs.size(), 2u);
  EXPECT_EQ(right->docks[2]->tabs.size(), 1u);
  EXPECT_EQ(right->docks[0]->activeTab, table.Get(2)->AsDockablePanel()) << "object properties";
  EXPECT_EQ(right->docks[1]->activeTab, table.Get(8)->AsDockablePanel()) << "extended colour";
  EXPECT_EQ(right->docks[2]->activeTab, table.Get(12)->AsDockablePanel()) << "groups";
  ASSERT_EQ(M().sidebars[0].size(), 1u);
  EXPECT_TRUE(M().sidebars[0][0]->docks.empty()) << "hidden panels have no dock";
  EXPECT_EQ(M().statusPanel, table.Get(13));
  EXPECT_EQ(M().toolbarPanel, table.Get(14));
  EXPECT_EQ(M().topMenuPanel, table.Get(17));
}

TEST_F(GuiManagerTest, AFullPanelTableRefusesAPanelWithoutWritingPastItsEnd) {
  CPanelTable& table = M().panelTable;
  while (table.count < CPanelTable::kCapacity) ASSERT_TRUE(table.AddPanel(new CSDockablePanel, kLocationTop, true));
  // The last entry is remembered, because a write at a wrong index could replace it without
  // changing the count.
  CSPanel* last = table.panels[CPanelTable::kCapacity - 1];
  // The test keeps ownership of this panel: the table refuses it, so the unique_ptr must free it.
  auto extra = std::make_unique<CSDockablePanel>();
  EXPECT_FALSE(table.AddPanel(extra.get(), kLocationRight, false));
  EXPECT_EQ(table.count, CPanelTable::kCapacity);
  EXPECT_EQ(table.panels[CPanelTable::kCapacity - 1], last);
  EXPECT_EQ(extra->placement.currentDock, nullptr) << "a refused panel is not docked either";
  // An index equal to the capacity is one past the end, and the question is answered with false
  // instead of a read there.
  EXPECT_FALSE(table.IsPanelHidden(CPanelTable::kCapacity));
}

// A floating panel whose popup and hide-with-panels answers are set.
struct GroupPanel : CSDockablePanel {
  // The panel is made visible and given a rectangle with some area, so that whether it is
  // collected depends on the two flags.
  GroupPanel(bool p, bool h) : popup(p), hides(h) {
    SetHidden(false);
    floatingRect = R(0, 0, 10, 10);
  }
  bool IsOpenPopup() override { return popup; }
  // True forces the answer; false leaves it to the base class.
  bool HidesWithPanels() override { return hides || CSDockablePanel::HidesWithPanels(); }
  bool popup, hides;
};

TEST_F(GuiManagerTest, PanelsAreCollectedInTheFourHitTestGroupsThenTheViews) {
  auto* notPopupHides = new GroupPanel(false, true);
  auto* popupStays = new GroupPanel(true, false);
  auto* notPopupStays = new GroupPanel(false, false);
  auto* popupHides = new GroupPanel(true, true);
  // Added in an order unlike the expected one, so the order of the result must come from the
  // grouping and not from the list of floating panels.
  for (CSDockablePanel* p : {notPopupHides, popupStays, notPopupStays, popupHides}) M().floatingPanels.push_back(p);
  L().SetLayout(1);
  std::vector<CSPanel*> list;
  M().CollectPanels(list, kCollectVisible);
  UI::Sidebar* right = M().sidebars[1][0];
  // Open popups come first, and within popups and non-popups those that stay when panels are
  // hidden precede those that hide. The top menu stands between the two popups; the status panel
  // and the toolbar follow the floating panels.
  std::vector<CSPanel*> expected = {popupStays,    M().topMenuPanel, popupHides,      notPopupStays,
                                    notPopupHides, M().statusPanel,  M().toolbarPanel};
  // The right side bar comes last with its active tabs before it; the empty
  // left side bar is visible too.
  expected.push_back(M().sidebars[0][0]);
  for (UI::TabDock* dock : right->docks) {
    expected.push_back(dock->activeTab);
    expected.push_back(dock);
  }
  expected.push_back(right);
  expected.push_back(L().GetActiveView(0));
  expected.push_back(L().GetActiveView(1));
  // The side bars list their docks' tabs as the docking code orders them;
  // compare the groups without the side bars' contributions.
  auto strip = [&](std::vector<CSPanel*> v) {
    // Keeps the order of the entries that remain, so the comparison still checks the order of the
    // groups.
    std::vector<CSPanel*> out;
    for (CSPanel* p : v)
      if (p == popupStays || p == popupHides || p == notPopupStays || p == notPopupHides || p == M().topMenuPanel ||
          p == M().statusPanel || p == M().toolbarPanel || p == right || dynamic_cast<CSView*>(p))
        out.push_back(p);
    return out;
  };
  EXPECT_EQ(strip(list), strip(expected));

  // Each pair of mask bits filters only when exactly one is set.
  M().CollectPanels(list, kCollectOpenPopup | kCollectPanels);
  // The list is not cleared between the calls, yet it holds only the new panels: CollectPanels
  // replaces its contents. Here only the popup bit of its pair is set, so the two non-popups are
  // left out.
  EXPECT_EQ(list, (std::vector<CSPanel*>{popupStays, M().topMenuPanel, popupHides}));
  M().CollectPanels(list, kCollectViews | kCollectVisible);
  // Only the view bit of its pair is set, so no panel is collected.
  EXPECT_EQ(list, (std::vector<CSPanel*>{L().GetActiveView(0), L().GetActiveView(1)}));

  // With the panels hidden the strips are not collected.
  M().hideAll = 1;
  M().CollectPanels(list, kCollectVisible | kCollectPanels);
  // Both panels that hide with the others are gone as well; the two that stay keep their order,
  // popup first.
  EXPECT_EQ(list, (std::vector<CSPanel*>{popupStays, notPopupStays}));
}

TEST_F(GuiManagerTest, StripsAreCutFromEachSide) {
  // Sides 0, 1, 2 and 3 are left, right, top and bottom; another number cuts nothing. The left and
  // right strips use the width of 30, the top and bottom ones the height of 40. On the right, 300
  // - 30 = 270 is both the corner's x and the area's new right edge; at the bottom, 200 - 40 = 160
  // is the new lower edge.
  struct Case {
    int side;
    POINT corner;
    RECT after;
  } cases[] = {
      {0, {10, 20}, R(40, 20, 300, 200)}, {1, {270, 20}, R(10, 20, 270, 200)}, {2, {10, 20}, R(10, 60, 300, 200)},
      {3, {10, 160}, R(10, 20, 300, 160)}, {4, {0, 0}, R(10, 20, 300, 200)},
  };
  for (const Case& c : cases) {
    RECT area = R(10, 20, 300, 200);
    const POINT corner = CutStrip(area, CSSize{30, 40}, c.side);
    EXPECT_EQ(corner.x, c.corner.x) << c.side;
    EXPECT_EQ(corner.y, c.corner.y) << c.side;
    EXPECT_TRUE(SameRect(area, c.after)) << c.side;
  }
}

TEST_F(GuiManagerTest, StackedPanelsFollowEachOtherInAStripCutFromTheArea) {
  // Two panels 30 and 50 pixels tall, 40 and 70 wide, stacked on each side of
  // the area (10, 20)-(300, 200).
  struct Case {
    int side;
    RECT first, second, after;
  } cases[] = {
      {2, R(10, 20, 300, 50), R(10, 50, 300, 100), R(10, 100, 300, 200)},
      {3, R(10, 120, 300, 150), R(10, 150, 300, 200), R(10, 20, 300, 120)},
      {0, R(10, 20, 80, 50), R(10, 50, 80, 200), R(80, 20, 300, 200)},   // the last reaches the bottom
      {1, R(230, 20, 300, 50), R(230, 50, 300, 200), R(10, 20, 230, 200)},
  };
  for (const Case& c : cases) {
    CSPanel a, b;
    // Only the sizes of these rectangles count; StackPanels works out the positions.
    a.rect = R(0, 0, 40, 30);
    b.rect = R(0, 0, 70, 50);
    RECT area = R(10, 20, 300, 200);
    M().StackPanels(area, {&a, &b}, c.side);
    EXPECT_TRUE(SameRect(a.GetScreenRect(), c.first)) << c.side;
    EXPECT_TRUE(SameRect(b.GetScreenRect(), c.second)) << c.side;
    EXPECT_TRUE(SameRect(area, c.after)) << c.side;
  }
  // No panels, or no side: the area stays whole.
  RECT area = R(10, 20, 300, 200);
  M().StackPanels(area, {}, 2);
  CSPanel a;
  M().StackPanels(area, {&a}, 5);
  EXPECT_TRUE(SameRect(area, R(10, 20, 300, 200)));
}

TEST_F(GuiManagerTest, AMapViewTakesThePlaceOfTheShownMapOrASideView) {
  CSMap2DView* diffuse = nullptr;
  int diffuseKind = -1;
  // Finds the map view with the lowest kind, whose layer is then asked for by number.
  for (int kind = 15; kind < CViewLayout::kViewCount; ++kind)
    if (CSMap2DView* map = L().GetView(kind)->AsMap2DView(); map && !diffuse) {
      diffuse = map;
      diffuseKind = kind;
    }
  ASSERT_NE(diffuse, nullptr);
  const int layer = diffuse->layer;
  // Layout 0 shows neither kind 8 nor kind 6: nothing changes.
  L().SetLayout(0);
  L().ShowMapView(layer);
  EXPECT_EQ(ActiveKinds(), std::vector<int>{0});
  // Layout 1 shows kind 6 beside the perspective.
  L().SetLayout(1);
  L().ShowMapView(layer);
  // Kind 6 gives up its place to the map, and the perspective view keeps its own.
  EXPECT_EQ(ActiveKinds(), (std::vector<int>{0, diffuseKind}));
  // Layout 5 shows maps already (kinds 16, 20, 22, 18, 21): the first of them
  // makes way for the map of kind 15; asked again, nothing moves.
  ASSERT_EQ(diffuseKind, 15);
  L().SetLayout(5);
  L().ShowMapView(layer);
  // Kinds 8 and 6 are shown here too, but a map on screen is replaced before a side view is. Kind
  // 15 takes the third place, where 16 was, and nothing else moves.
  EXPECT_EQ(ActiveKinds(), (std::vector<int>{0, 8, 15, 6, 4, 20, 22, 18, 21}));
  L().ShowMapView(layer);
  EXPECT_EQ(ActiveKinds(), (std::vector<int>{0, 8, 15, 6, 4, 20, 22, 18, 21}));
  // A layer no map shows changes nothing.
  L().SetLayout(3);
  L().ShowMapView(12345);
  EXPECT_EQ(ActiveKinds(), (std::vector<int>{0, 8, 6, 4}));
}

TEST_F(GuiManagerTest, PopupsCloseWhenTheMouseIsMoreThan64PixelsAway) {
  // The parent covers y from 0 to 20 and the popup hangs directly below it, from 20 to 120.
  auto* parent = new ReceiverPanel(&log, "menu", R(0, 0, 100, 20));
  struct Popup : CSPanel {
    bool IsPopup() override { return true; }
  };
  auto* popup = new Popup;
  parent->AddChild(popup);
  popup->rect = R(0, 20, 50, 120);
  M().floatingPanels.push_front(parent);
  CPopupSet& popups = M().popupSet;
  popups.Open(popup);
  EXPECT_FLOAT_EQ(popups.DistanceTo(POINT{10, 50}), 0.0f);
  // Measured to the nearest of the two: x 114 lies 14 to the right of the parent's edge at 100,
  // while the popup's edge at 50 is farther off.
  EXPECT_FLOAT_EQ(popups.DistanceTo(POINT{114, 10}), 14.0f) << "the parent counts";
  // The point is 64 below the popup's lower edge at 120. The popup closes only above that
  // distance, so one pixel more closes it.
  popups.CloseIfFar(POINT{25, 120 + 64});
  EXPECT_TRUE(popups.Contains(popup)) << "64 pixels is not too far";
  popups.CloseIfFar(POINT{25, 120 + 65});
  EXPECT_FALSE(popups.Contains(popup));
  EXPECT_TRUE(popup->HasHiddenStyle());
}

TEST_F(GuiManagerTest, TheViewsFillTheBackBufferWhileThePanelsAreHidden) {
  // Without a device the back buffer is empty; a layout still cuts the
  // strips from it in order and stores the area the views get.
  M().hideAll = 1;
  M().UpdateLayout();
  UINT w = 0, h = 0;
  GetBackBufferSize(w, h);
  // With the panels hidden no strip is taken away, so the views get the whole back buffer,
  // whatever its size.
  EXPECT_TRUE(SameRect(M().viewArea, R(0, 0, static_cast<int>(w), static_cast<int>(h))));
}

TEST(ToolTipBox, SitsAboveThePointOrBelowItNearTheTopAndLeftOfItNearTheEdgeAndInsideTheWindow) {
  // The box sits 18 above the point (100 - 18 = 82), or 18 below it if that would be above the
  // window (10 + 18 = 28). It starts at the point's x if it fits into the width of 800. Otherwise
  // it ends there: 700 + 120 passes 800, so it starts at 700 - 120 = 580. A start below zero
  // becomes 0, as for 200 - 700.
  struct Case {
    POINT point;
    int width;
    POINT expected;
  } cases[] = {
      {{50, 10}, 30, {50, 28}},
      {{50, 100}, 30, {50, 82}},
      {{700, 100}, 120, {580, 82}},
      {{600, 100}, 120, {600, 82}},
      // A long tip near the right edge ends at the window's edge.
      {{780, 100}, 330, {450, 82}},
      {{500, 100}, 330, {170, 82}},
      // Wider than the room left of the point: it starts at the left edge.
      {{200, 100}, 700, {0, 82}},
  };
  for (const Case& c : cases) {
    const POINT p = ToolTipBoxPosition(c.point, c.width, 800);
    EXPECT_EQ(p.x, c.expected.x) << c.point.x << "," << c.width;
    EXPECT_EQ(p.y, c.expected.y);
    // This holds for tips no wider than the window, as all those in the table are.
    EXPECT_LE(p.x + c.width, 800) << c.point.x << "," << c.width;
  }
}

}  // namespace
