// The workspace stays where a person puts it: turning to another tab moves
// no tab strip, so that the next click lands where it was aimed; floating
// panels and side bars stay inside the window with their grips in reach,
// whatever their grips are dragged to and however the window is resized; a
// side bar at its narrowest draws nothing over the views; the tool bar
// turned off gives its rows to the views. Driven by the main frame's mouse
// messages at the places the workspace shows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gui/CGUIRectManager.h"
#include "gui/DrawnLog.h"
#include "gui/GuiBatch.h"
#include "panels/MenuPanels.h"
#include "render/CD3DApplication.h"
#include "app/CScene.h"
#include "panels/EditControls.h"
#include "tests/app/WorkspaceFixture.h"

namespace {

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom && inner.right > inner.left && inner.bottom > inner.top;
}

class LayoutStaysPut : public WorkspaceFixture {
 protected:
  void Resize(int w, int h) {
    ResizeWindow(w, h);
    Frame();
  }
  RECT Window() {
    UINT w = 0, h = 0;
    GetBackBufferSize(w, h);
    return {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  }
  // Every side bar, docked and floating.
  std::vector<UI::Sidebar*> Sidebars() {
    std::vector<UI::Sidebar*> bars(manager->sidebars[0].begin(), manager->sidebars[0].end());
    bars.insert(bars.end(), manager->sidebars[1].begin(), manager->sidebars[1].end());
    for (CSDockablePanel* p : manager->floatingPanels)
      if (auto* bar = dynamic_cast<UI::Sidebar*>(p)) bars.push_back(bar);
    return bars;
  }
  // Where every tab strip lies on screen, side bar by side bar.
  std::vector<std::string> Strips() {
    std::vector<std::string> out;
    for (UI::Sidebar* bar : Sidebars())
      for (UI::TabDock* dock : bar->docks) out.push_back(Text(dock->tabBar->GetScreenRect()));
    return out;
  }
  static UI::TabButton* ButtonOf(UI::TabDock* dock, CSDockablePanel* tab) {
    for (CSPanel* b : dock->tabBar->children)
      if (auto* button = dynamic_cast<UI::TabButton*>(b); button && button->panel == tab) return button;
    return nullptr;
  }
  CSDockablePanel* Table(const char* id) {
    CSPanel* panel = Named(id);
    return panel ? panel->AsDockablePanel() : nullptr;
  }
  // What the side bar and the tabs it shows draw, each item's box.
  std::vector<DrawnItem> DrawnBy(UI::Sidebar* bar) {
    std::vector<CSPanel*> shown;
    bar->AppendActiveTabs(shown, 0);
    std::vector<DrawnItem> drawn;
    std::vector<DrawnItem>* saved = DrawnLog();
    DrawnLog() = &drawn;
    AppService::RequestRedraw(7);
    bar->Paint();
    for (CSPanel* tab : shown) tab->Paint();
    DrawnLog() = saved;
    FlushGuiBatches();
    return drawn;
  }
};

// A person clicks one tab after another in every dock of the side bars,
// with a sphere selected, at the program's size and in a small window:
// no tab strip moves, so each click reaches the tab it was aimed at (a
// strip that moved under the mouse once set the sphere's radius instead).
TEST_F(LayoutStaysPut, TurningToAnyTabMovesNoTabStrip) {
  const struct {
    int width, height;
  } sizes[] = {{1152, 842}, {900, 650}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Resize(size.width, size.height);
    if (HasFatalFailure()) return;
    GetScene()->DeleteAllItems();
    Send("!Misc:Create:Sphere");
    Frame();
    ASSERT_FALSE(GetScene()->items.empty());
    GetScene()->SelectOnly(GetScene()->items.back());
    FullFrame();
    const std::vector<std::string> strips = Strips();
    ASSERT_GE(strips.size(), 3u) << "the right side bar's three docks";
    int clicked = 0;
    for (UI::Sidebar* bar : Sidebars())
      for (UI::TabDock* dock : bar->docks) {
        std::vector<CSDockablePanel*> order = dock->tabs;
        // Round to the tab that showed first, so that every change counts.
        if (dock->activeTab) order.push_back(dock->activeTab);
        for (CSDockablePanel* tab : order) {
          UI::TabButton* button = ButtonOf(dock, tab);
          ASSERT_NE(button, nullptr) << tab->GetCaption();
          Click(Centre(button->GetScreenRect()));
          FullFrame();
          ++clicked;
          EXPECT_EQ(dock->activeTab, tab) << "the click on " << tab->GetCaption() << " turned to it";
          EXPECT_EQ(Strips(), strips) << "after turning to " << tab->GetCaption();
        }
      }
    EXPECT_GE(clicked, 10);
  }
}

// Panels and side bars floated to every corner of the window, by their
// tabs and by their grips, stay inside the window below the menu strip as
// it grows, shrinks and grows back, and a person can still take each by
// its grip.
TEST_F(LayoutStaysPut, FloatingPanelsAndSideBarsStayInsideTheWindowWithTheirGrips) {
  Send("!Misc:Create:Sphere");
  Frame();
  ASSERT_FALSE(GetScene()->items.empty());
  GetScene()->SelectOnly(GetScene()->items.back());
  // The Move tool shows the free Transform panel.
  Send("!ToolManager:SetTool:MOVE");
  FullFrame();
  CSMenuPanel* transform = FindMenuPanel("dialog");
  ASSERT_NE(transform, nullptr);
  ASSERT_NE(transform->dragControl, nullptr);
  const RECT window = Window(), views = manager->viewArea;
  // Each tab dragged out onto a corner of the views: it floats there.
  const struct {
    const char* id;
    POINT drop;
  } tabs[] = {{"PANEL_GROUPS", {views.right - 10, views.top + 10}},
              {"PANEL_LIGHTING", {views.left + 10, views.bottom - 10}},
              {"PANEL_COLOUR", {views.right - 10, views.bottom - 10}}};
  for (const auto& t : tabs) {
    CSDockablePanel* panel = Table(t.id);
    ASSERT_NE(panel, nullptr) << t.id;
    UI::TabDock* dock = panel->placement.currentDock;
    ASSERT_NE(dock, nullptr) << t.id;
    UI::TabButton* button = ButtonOf(dock, panel);
    ASSERT_NE(button, nullptr) << t.id;
    Drag(Centre(button->GetScreenRect()), t.drop);
  }
  // A floating side bar and the free panel dragged by their grips past the
  // window's edges.
  auto* floated = dynamic_cast<UI::Sidebar*>(Table("PANEL_LIGHTING")->placement.currentDock->GetParent());
  ASSERT_NE(floated, nullptr);
  ASSERT_FALSE(floated->docked);
  const struct {
    CSDockablePanel* panel;
    POINT to;
  } grips[] = {{floated, {-400, -400}}, {transform, {window.right / 2, window.bottom + 500}}};
  for (const auto& g : grips) {
    CSPanel* grip = g.panel->dragControl;
    Mouse(WM_MOUSEMOVE, 0, Centre(g.panel->GetScreenRect()));
    FullFrame();
    ASSERT_FALSE(grip->IsHidden()) << g.panel->GetCaption();
    Drag(Centre(grip->GetScreenRect()), g.to);
  }
  int floating = 0;
  for (CSDockablePanel* p : manager->floatingPanels) floating += p->IsHidden() ? 0 : 1;
  ASSERT_GE(floating, 4) << "three side bars of a tab each and the transform panel";

  const struct {
    int width, height;
  } sizes[] = {{1152, 842}, {1600, 1000}, {900, 650}, {1152, 842}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Resize(size.width, size.height);
    if (HasFatalFailure()) return;
    FullFrame();
    const LONG menuBottom = manager->topMenuPanel->GetScreenRect().bottom;
    const RECT room{0, menuBottom, size.width, size.height};
    int checked = 0;
    for (CSDockablePanel* p : std::vector<CSDockablePanel*>(manager->floatingPanels.begin(), manager->floatingPanels.end())) {
      if (p->IsHidden()) continue;
      const RECT r = p->GetScreenRect();
      const std::string name = p->AsMenuPanel() ? std::string("a menu panel") : p->GetCaption();
      EXPECT_TRUE(Inside(r, room)) << name << " at " << Text(r) << " in " << Text(room);
      // The grip shows while the mouse is over the panel, and takes a press.
      Mouse(WM_MOUSEMOVE, 0, Centre(r));
      FullFrame();
      CSPanel* grip = p->dragControl;
      ASSERT_NE(grip, nullptr) << name;
      ASSERT_FALSE(grip->IsHidden()) << name;
      const RECT g = grip->GetScreenRect();
      EXPECT_TRUE(Inside(g, room)) << "the grip of " << name << " at " << Text(g);
      // Where another floating panel lies over it, a person moves that one.
      bool covered = false;
      for (CSDockablePanel* q : manager->floatingPanels) {
        if (q == p) break;
        covered = covered || (!q->IsHidden() && RectContains(q->GetScreenRect(), Centre(g)));
      }
      CSMessageGenerator* own = nullptr;
      grip->GetMouseHandler(own);
      CSMessageGenerator* found = nullptr;
      EXPECT_TRUE(covered || (FindGuiMouseTarget(Centre(g), found) && found == own)) << "a press on the grip of " << name;
      ++checked;
    }
    EXPECT_EQ(checked, floating);
  }
}

// A side bar dragged to its narrowest draws its captions, icons and fields
// inside itself, not over the views: the toolbox as it starts, the toolbox
// with the Camera panel put beside it, and every panel of the right side
// bar in turn.
TEST_F(LayoutStaysPut, ASideBarAtItsNarrowestDrawsNothingOutsideItself) {
  const struct {
    const char* what;
    int side;
    bool cameraBesideToolbox;
  } cases[] = {{"the toolbox", 0, false}, {"the toolbox and the camera", 0, true}, {"the right side bar", 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.cameraBesideToolbox) {
      CSDockablePanel* camera = Table("PANEL_CAMERA");
      ASSERT_NE(camera, nullptr);
      ASSERT_NE(Left(), nullptr);
      UI::TabButton* cameraTab = ButtonOf(camera->placement.currentDock, camera);
      ASSERT_NE(cameraTab, nullptr);
      // Onto the toolbox's tab bar, right of its tab.
      const RECT bar = Left()->docks[0]->tabBar->GetScreenRect();
      Drag(Centre(cameraTab->GetScreenRect()), POINT{bar.right - 8, (bar.top + bar.bottom) / 2});
      ASSERT_EQ(camera->placement.currentDock, Left()->docks[0]) << "the camera panel is a tab beside the toolbox";
    }
    UI::Sidebar* sidebar = c.side == 0 ? Left() : Right();
    ASSERT_NE(sidebar, nullptr);
    UI::ResizeControl* inner = c.side == 0 ? sidebar->rightHandle : sidebar->leftHandle;
    inner->Paint();
    const POINT from = Centre(inner->GetScreenRect());
    Drag(from, POINT{c.side == 0 ? 20 : Window().right - 20, from.y});
    ASSERT_EQ(sidebar->GetScreenRect().right - sidebar->GetScreenRect().left, sidebar->GetMinWidth())
        << "at its narrowest";
    int texts = 0;
    for (UI::TabDock* dock : sidebar->docks)
      for (CSDockablePanel* tab : std::vector<CSDockablePanel*>(dock->tabs)) {
        UI::TabButton* button = ButtonOf(dock, tab);
        ASSERT_NE(button, nullptr);
        Click(Centre(button->GetScreenRect()));
        FullFrame();
        ASSERT_EQ(dock->activeTab, tab);
        const RECT now = sidebar->GetScreenRect();
        for (const DrawnItem& d : DrawnBy(sidebar)) {
          texts += d.text.empty() ? 0 : 1;
          EXPECT_TRUE(d.left >= now.left && d.right <= now.right)
              << (d.text.empty() ? "icon " + std::to_string(d.icon) : "\"" + d.text + "\"") << " from x " << d.left
              << " to " << d.right << " with " << tab->GetCaption() << " in front, the side bar " << Text(now);
        }
      }
    EXPECT_GE(texts, 5);
  }
}

// Window > Panels > Tool Bar turned off: the views take its rows at once and
// after a resize, nothing of it is drawn or takes a click; turned on, it is
// back where it was.
TEST_F(LayoutStaysPut, TheToolBarTurnedOffGivesItsRowsToTheViews) {
  CSPanel* toolbar = manager->toolbarPanel;
  ASSERT_NE(toolbar, nullptr);
  FullFrame();
  const RECT strip = toolbar->GetScreenRect();
  const RECT views = manager->viewArea;
  ASSERT_EQ(views.top, strip.bottom) << "the views begin under the tool bar";
  // The buttons a person saw there, with their captions.
  std::vector<std::pair<POINT, std::string>> buttons;
  std::function<void(CSPanel*)> collect = [&](CSPanel* p) {
    for (CSPanel* c : p->children) {
      if (c->IsHidden()) continue;
      if (c->GetControl() && dynamic_cast<CSMouseMessageGenerator*>(c))
        buttons.push_back({Centre(c->GetScreenRect()), c->GetCaption()});
      else collect(c);
    }
  };
  collect(toolbar);
  ASSERT_GE(buttons.size(), 5u);

  // The Tool Bar row of Window > Panels.
  TogglePanel("PANEL_TOOLBAR");
  FullFrame();
  ASSERT_TRUE(toolbar->IsHidden());
  const struct {
    int width, height;
  } sizes[] = {{1152, 842}, {900, 650}, {1152, 842}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Resize(size.width, size.height);
    if (HasFatalFailure()) return;
    std::vector<DrawnItem> drawn;
    std::vector<DrawnItem>* saved = DrawnLog();
    DrawnLog() = &drawn;
    FullFrame();
    DrawnLog() = saved;
    EXPECT_EQ(manager->viewArea.top, manager->topMenuPanel->GetScreenRect().bottom)
        << "the views begin under the menu strip";
    for (const auto& [at, caption] : buttons) {
      CSMessageGenerator* found = nullptr;
      FindGuiMouseTarget(at, found);
      bool toolbarButton = false;
      std::function<void(CSPanel*)> visit = [&](CSPanel* p) {
        if (dynamic_cast<CSMessageGenerator*>(p) == found && found) toolbarButton = true;
        for (CSPanel* c : p->children) visit(c);
      };
      visit(toolbar);
      EXPECT_FALSE(toolbarButton) << "\"" << caption << "\" at " << at.x << "," << at.y << " takes a click";
    }
    for (const DrawnItem& d : drawn)
      for (const auto& [at, caption] : buttons)
        EXPECT_FALSE(!d.text.empty() && d.text == caption && d.top <= at.y && d.bottom >= at.y && d.top < strip.bottom)
            << "\"" << caption << "\" is drawn at " << d.left << "," << d.top;
  }
  TogglePanel("PANEL_TOOLBAR");
  FullFrame();
  EXPECT_FALSE(toolbar->IsHidden());
  EXPECT_EQ(Text(toolbar->GetScreenRect()), Text(strip)) << "the tool bar is back in its place";
  EXPECT_EQ(manager->viewArea.top, views.top);
}

}  // namespace
