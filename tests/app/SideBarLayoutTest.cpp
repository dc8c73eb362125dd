// The side bars and docks of the running program's workspace keep their
// place whatever the user does with them: hiding panels while all panels
// are hidden, dragging a side bar's edge past the window, resizing a
// floating side bar. Driven through the bus lines and the main frame's
// mouse messages, checked on the laid-out workspace and the drawn pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "render/CD3DApplication.h"
#include "tests/app/WorkspaceFixture.h"

namespace {

class SideBarLayout : public WorkspaceFixture {
 protected:
  void SetUp() override {
    WorkspaceFixture::SetUp();
    if (HasFatalFailure()) return;
    GetBackBufferSize(width, height);
    ASSERT_GT(width, 400u);
  }
  UI::Sidebar* Bar(int side) { return side == 0 ? Left() : Right(); }
  // Every panel of a side bar's docks, by dock.
  static std::vector<std::vector<CSDockablePanel*>> Tabs(UI::Sidebar* bar) {
    std::vector<std::vector<CSDockablePanel*>> tabs;
    if (bar)
      for (UI::TabDock* dock : bar->docks) tabs.push_back(dock->tabs);
    return tabs;
  }
  bool OnScreen(const RECT& r) const {
    return r.left >= 0 && r.top >= 0 && r.right <= static_cast<LONG>(width) && r.bottom <= static_cast<LONG>(height) &&
           r.right > r.left && r.bottom > r.top;
  }

  UINT width = 0, height = 0;
};

// Tab hides every side bar; hiding one panel meanwhile must not take the
// others' docks with it.
TEST_F(SideBarLayout, HidingOnePanelWhileAllAreHiddenKeepsEveryOtherDock) {
  ASSERT_NE(Bar(0), nullptr);
  ASSERT_NE(Bar(1), nullptr);
  const auto left = Tabs(Bar(0));
  auto right = Tabs(Bar(1));
  CSDockablePanel* material = Named("PANEL_MATERIAL")->AsDockablePanel();
  ASSERT_EQ(right[0][1], material);
  const RECT views = manager->viewArea;

  Send("!GUIManager:HidePanels:1");
  Frame();
  Send("!GUIManager:HidePanel:3,1");
  Frame();
  Send("!GUIManager:HidePanels:0");
  Frame();

  right[0].erase(right[0].begin() + 1);
  EXPECT_EQ(Tabs(Bar(0)), left) << "the toolbox and its docked menus stay";
  EXPECT_EQ(Tabs(Bar(1)), right) << "only the material panel left its dock";
  EXPECT_TRUE(material->IsHidden());
  EXPECT_EQ(manager->viewArea.left, views.left);
  EXPECT_EQ(manager->viewArea.right, views.right);
  CSPanel* object = Named("PANEL_OBJECT_PROPERTIES");
  EXPECT_FALSE(object->IsHidden());
  EXPECT_TRUE(OnScreen(object->GetScreenRect()));
  // And back: the material panel returns to its side.
  Send("!GUIManager:HidePanel:3,0");
  Frame();
  EXPECT_FALSE(material->IsHidden());
  EXPECT_NE(material->placement.currentDock, nullptr);
}

// The inner handle of a docked side bar dragged far past either edge: the
// side bar stays on screen and the views keep a width of their own.
TEST_F(SideBarLayout, ADockedSideBarsEdgeDraggedPastTheWindowStaysInBounds) {
  struct Case {
    int side;
    int dx;
  } cases[] = {{1, 600}, {1, -2000}, {0, -600}, {0, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE("side " + std::to_string(c.side) + " dx " + std::to_string(c.dx));
    UI::Sidebar* bar = Bar(c.side);
    ASSERT_NE(bar, nullptr);
    UI::ResizeControl* inner = c.side == 0 ? bar->rightHandle : bar->leftHandle;
    ASSERT_FALSE(inner->IsHidden());
    const int start = bar->GetScreenRect().right - bar->GetScreenRect().left;
    const POINT from = Centre(inner->GetScreenRect());
    Drag(from, POINT{from.x + c.dx, from.y});
    const RECT r = bar->GetScreenRect();
    EXPECT_TRUE(OnScreen(r)) << r.left << "," << r.right;
    EXPECT_GE(r.right - r.left, bar->GetMinWidth());
    EXPECT_EQ(bar->width, r.right - r.left) << "the stored width is the one drawn";
    const RECT views = manager->viewArea;
    EXPECT_GE(views.left, 0);
    EXPECT_LE(views.right, static_cast<LONG>(width));
    EXPECT_GE(views.right - views.left, UI::MinViewWidth());
    // The handle is still there to drag back.
    inner->Paint();
    EXPECT_TRUE(OnScreen(inner->GetScreenRect()) || inner->GetScreenRect().left < static_cast<LONG>(width));
    Drag(Centre(inner->GetScreenRect()), from);
    EXPECT_NEAR(bar->GetScreenRect().right - bar->GetScreenRect().left, start, 2) << "dragged back";
  }
}

// A tab dragged onto the views floats in a side bar of its own; dragging
// that side bar's right handle widens what is drawn, not only its numbers.
TEST_F(SideBarLayout, AFloatingSideBarResizedByItsHandleIsDrawnWider) {
  UI::Sidebar* right = Bar(1);
  ASSERT_NE(right, nullptr);
  UI::TabDock* groupsDock = right->docks[2];
  CSPanel* groupsButton = groupsDock->tabBar->GetChild(0);
  ASSERT_EQ(groupsDock->tabs[0], Named("PANEL_GROUPS"));
  const POINT drop = Centre(manager->viewArea);
  Drag(Centre(groupsButton->GetScreenRect()), drop);
  auto* floating = manager->floatingPanels.empty() ? nullptr : dynamic_cast<UI::Sidebar*>(manager->floatingPanels.front());
  ASSERT_NE(floating, nullptr) << "the groups panel floats";
  ASSERT_EQ(floating->docks.size(), 1u);
  const RECT before = floating->GetScreenRect();
  const RECT dockBefore = floating->docks[0]->GetScreenRect();
  EXPECT_EQ(before.left, drop.x);
  UINT w = 0, h = 0;
  const LONG x = before.right + 30, y = (before.top + before.bottom) / 2;
  std::vector<DWORD> px = ReadBackBuffer(w, h);
  ASSERT_EQ(w, width);
  const DWORD outside = px[y * w + x] & 0xFFFFFF;
  floating->rightHandle->Paint();
  const POINT handle = Centre(floating->rightHandle->GetScreenRect());
  Drag(handle, POINT{handle.x + 60, handle.y});
  const RECT after = floating->GetScreenRect();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.right, before.right + 60);
  EXPECT_EQ(floating->docks[0]->GetScreenRect().right, dockBefore.right + 60) << "its dock follows";
  const RECT groups = Named("PANEL_GROUPS")->GetScreenRect();
  EXPECT_EQ(groups.right - groups.left, (dockBefore.right - dockBefore.left) + 60 - 4) << "and the panel inside it";
  // On screen: the band the side bar gained now holds its drawing, not the
  // view that was there.
  px = ReadBackBuffer(w, h);
  EXPECT_NE(px[y * w + x] & 0xFFFFFF, outside) << "the widened side bar is drawn at x " << x;
}

}  // namespace
