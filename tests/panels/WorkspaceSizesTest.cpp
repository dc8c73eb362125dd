// The running program's workspace at the window sizes a person uses: every
// title of the main menu strip stays inside the window and opens its menu
// when clicked; a view's header turns the view into a texture-map view and
// back, naming it; the left side bar's top panel opens its menus; every tab
// of the side bars comes to the front when its button is clicked, and every
// shown widget takes the click at its centre. Clicks go through the input
// router at the places the workspace shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CSMessageRouter.h"
#include "app/CVorlaApp.h"
#include "foundation/Bmp24Image.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CViewLayout.h"
#include "gui/DrawnLog.h"
#include "gui/GuiBatch.h"
#include "gui/UIDocking.h"
#include "panels/AppCommands.h"
#include "panels/MenuPanels.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/Window.h"
#include "render/CD3DApplication.h"
#include "tests/app/AppTestSupport.h"
#include "tests/gui/FindPanel.h"
#include "tools/CSView.h"

namespace {

constexpr struct {
  int width, height;
} kPersonSizes[] = {{1152, 842}, {900, 650}, {1600, 900}};

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom && inner.right > inner.left && inner.bottom > inner.top;
}

std::string Text(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

POINT Centre(CSPanel* p) {
  const RECT r = p->GetScreenRect();
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// The widget bound to `id` below `root`, or none.
CSPanel* FindBound(CSPanel* root, const std::string& id) {
  if (!root) return nullptr;
  if (root->GetControl() && root->GetControl()->id == id && !root->HasHiddenStyle()) return root;
  for (CSPanel* child : root->children)
    if (CSPanel* found = FindBound(child, id)) return found;
  return nullptr;
}

// The shown entries of a menu panel's content, in order.
std::vector<CSPanel*> Entries(CSMenuPanel* menu) {
  std::vector<CSPanel*> out;
  for (CSPanel* child : menu->contentContainer->children)
    if (child->GetControl() && !child->HasHiddenStyle()) out.push_back(child);
  return out;
}

class WorkspaceSizes : public RunningAppTest {
 protected:
  void Draw() {
    AppService::RequestFrame("test");
    app.IdleStep();
  }
  void Resize(int w, int h) { ResizeWindow(w, h); }
  void ClickAt(POINT at) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, at);
    gui->OnMouseDown(0, at);
    gui->OnMouseUp(0, at);
    Draw();
  }
  // The popup menu that a button opened: its child, shown and open.
  static CSMenuPanel* OpenedBy(CSPanel* button) {
    for (CSPanel* child : button->children)
      if (auto* menu = dynamic_cast<CSMenuPanel*>(child); menu && !menu->IsHidden() && menu->IsOpenPopup()) return menu;
    return nullptr;
  }
  // Opens the menu of `button` with a click and clicks its entry `id`.
  void ChooseFromMenu(CSPanel* button, const char* id) {
    ASSERT_NE(button, nullptr) << id;
    ClickAt(Centre(button));
    CSMenuPanel* menu = OpenedBy(button);
    ASSERT_NE(menu, nullptr) << id;
    CSPanel* entry = FindBound(menu, id);
    ASSERT_NE(entry, nullptr) << id;
    ClickAt(Centre(entry));
  }
  // Picks the entry `kind` of the header menu `menuId` of the view shown at
  // position `slot`, with the mouse; answers the view shown there afterwards.
  CSView* PickViewKind(int slot, const char* menuId, const char* kind) {
    CViewLayout* layout = GetViewLayout();
    CSView* view = layout->GetActiveView(slot);
    CSPanel* button = FindBound(view, menuId);
    EXPECT_NE(button, nullptr) << menuId;
    if (!button) return view;
    const RECT viewRect = view->GetScreenRect();
    EXPECT_TRUE(Inside(button->GetScreenRect(), viewRect)) << menuId << " " << Text(button->GetScreenRect());
    ClickAt(Centre(button));
    CSMenuPanel* menu = OpenedBy(button);
    EXPECT_NE(menu, nullptr) << menuId << " opened nothing";
    if (!menu) return view;
    // The panels around the views are drawn over what lies outside the view.
    EXPECT_TRUE(Inside(menu->GetScreenRect(), viewRect)) << Text(menu->GetScreenRect()) << " in " << Text(viewRect);
    CSPanel* entry = FindBound(menu, kind);
    EXPECT_NE(entry, nullptr) << kind;
    if (!entry) return view;
    ClickAt(Centre(entry));
    EXPECT_TRUE(GetGuiManager()->popupSet.Empty()) << "the pick closes the menu";
    return layout->GetActiveView(slot);
  }
  static RECT Window() {
    UINT w = 0, h = 0;
    GetBackBufferSize(w, h);
    return {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  }
};

TEST_F(WorkspaceSizes, EveryTitleOfTheMenuStripIsInsideTheWindowAndOpensItsMenu) {
  const struct {
    int width, height;
  } sizes[] = {{1600, 900}, {1280, 800}, {1024, 768}, {900, 650}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Resize(size.width, size.height);
    if (HasFatalFailure()) return;
    CGuiManager* manager = GetGuiManager();
    auto* strip = dynamic_cast<CSMenuPanel*>(manager->topMenuPanel);
    ASSERT_NE(strip, nullptr);
    const RECT window = Window(), stripRect = strip->GetScreenRect();
    ASSERT_TRUE(Inside(stripRect, window)) << Text(stripRect);
    // The strips below start where the menu strip ends, and so do the views.
    const RECT toolbar = manager->toolbarPanel->GetScreenRect();
    EXPECT_GE(toolbar.top, stripRect.bottom);
    EXPECT_GE(GetViewLayout()->GetActiveView(0)->GetScreenRect().top, stripRect.bottom);
    const std::vector<CSPanel*> titles = Entries(strip);
    ASSERT_EQ(titles.size(), GetAppCommands()->Find("MENU_MAIN")->AsMenu()->entries.size());
    for (CSPanel* title : titles) {
      const std::string id = title->GetControl()->id;
      const RECT r = title->GetScreenRect();
      EXPECT_TRUE(Inside(r, stripRect)) << id << " " << Text(r) << " outside the strip " << Text(stripRect);
      ClickAt(Centre(title));
      CSMenuPanel* menu = OpenedBy(title);
      ASSERT_NE(menu, nullptr) << id << " opened nothing";
      EXPECT_EQ(menu->GetControl(), title->GetControl()) << id;
      EXPECT_TRUE(Inside(menu->GetScreenRect(), window)) << id << " " << Text(menu->GetScreenRect());
      EXPECT_GE(menu->GetScreenRect().top, r.bottom) << id << " opens below its title";
      manager->popupSet.CloseAll();
    }
  }
}

TEST_F(WorkspaceSizes, TheViewHeaderTurnsAViewIntoATextureMapViewAndBack) {
  Resize(1280, 800);
  const struct {
    int layout, slot;
    const char* texture;
    int textureKind;
    const char* textureName;
    const char* back;
    int backKind;
    const char* backName;
  } cases[] = {
      {0, 0, "EVP_MAP_DIFFUSE", 16, "Map Diffuse", "EVP_PERSP", 0, "Perspective [Front]"},
      {3, 3, "EVP_MAP_BUMP", 21, "Map Bump", "EVP_FRONT", 4, "Front"},
      {4, 5, "EVP_MAP_VORLA", 22, "Map Vorla", "EVP_RIGHT", 7, "Right"},
  };
  CViewLayout* layout = GetViewLayout();
  for (const auto& c : cases) {
    SCOPED_TRACE("layout " + std::to_string(c.layout) + ", " + c.texture);
    GetMessageRouter()->Execute("!GUIManager:SetViewLayout:" + std::to_string(c.layout) + ",0");
    Draw();
    ASSERT_LT(c.slot, layout->GetActiveCount());
    const RECT place = layout->GetActiveView(c.slot)->GetScreenRect();

    CSView* map = PickViewKind(c.slot, "VIEW_TYPES_TEXTURE", c.texture);
    if (HasFatalFailure()) return;
    ASSERT_NE(map->AsMap2DView(), nullptr) << "a texture-map view";
    EXPECT_EQ(map->viewKind, c.textureKind);
    EXPECT_EQ(map->GetScreenRect().left, place.left);
    EXPECT_EQ(map->GetScreenRect().top, place.top);
    CSPanel* label = FindBound(map, "VIEWPORT_MENU");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetCaption(), c.textureName);
    EXPECT_EQ(layout->FindViewByName(c.textureName), static_cast<CSMessageListener*>(map)) << "reached by its name";

    CSView* back = PickViewKind(c.slot, "VIEW_TYPES_3D", c.back);
    if (HasFatalFailure()) return;
    EXPECT_EQ(back->AsMap2DView(), nullptr);
    EXPECT_TRUE(back->Is3DView());
    EXPECT_EQ(back->viewKind, c.backKind);
    EXPECT_EQ(FindBound(back, "VIEWPORT_MENU")->GetCaption(), c.backName);
    GetMessageRouter()->Execute("!GUIManager:Reset:AllViews");
  }
}

// The background picture of a 3D view; -1 for none and for other views.
int32_t Background(CSView* view) {
  CS3DView* view3d = view ? view->Get3DView() : nullptr;
  return view3d ? view3d->backgroundTexture : -1;
}

// With one view shown, Backdrop > Load Background from the menu strip puts
// the picture behind the view the person sees, whichever kind it shows; the
// view's own header menu loads into that view.
TEST_F(WorkspaceSizes, LoadBackgroundGoesToTheViewThePersonSees) {
  Resize(1280, 800);
  const std::string picture =
      (std::filesystem::temp_directory_path() / ("vorla_background_" + std::to_string(getpid()) + ".bmp")).string();
  const BYTE pixels[4 * 4 * 4] = {};
  ASSERT_TRUE(WriteBmp24(picture.c_str(), pixels, 16, 4, 4));
  CViewLayout* layout = GetViewLayout();
  GetMessageRouter()->Execute("!GUIManager:SetViewLayout:0,0");
  Draw();
  CSView* front = PickViewKind(0, "VIEW_TYPES_3D", "EVP_FRONT");
  if (HasFatalFailure()) return;
  ASSERT_EQ(layout->GetActiveCount(), 1);
  ASSERT_EQ(front->viewKind, 4);
  auto* strip = dynamic_cast<CSMenuPanel*>(GetGuiManager()->topMenuPanel);
  ASSERT_NE(strip, nullptr);
  CFileDialog::QueueAnswer(picture);
  ChooseFromMenu(FindBound(strip, "BACKDROP_MENU"), "LOAD_BACKGROUND");
  if (HasFatalFailure()) return;
  EXPECT_GE(Background(front), 0) << "the shown view took no picture";
  for (int kind = 0; kind < CViewLayout::kViewCount; ++kind)
    if (layout->GetView(kind) && layout->GetView(kind) != front)
      EXPECT_EQ(Background(layout->GetView(kind)), -1) << "a hidden view of kind " << kind << " took it";

  // In four views, the header menu of a view without a picture.
  GetMessageRouter()->Execute("!GUIManager:SetViewLayout:3,0");
  Draw();
  CSView* corner = nullptr;
  for (int i = layout->GetActiveCount() - 1; i >= 0 && !corner; --i)
    if (layout->GetActiveView(i)->Get3DView() && Background(layout->GetActiveView(i)) == -1)
      corner = layout->GetActiveView(i);
  ASSERT_NE(corner, nullptr);
  CFileDialog::QueueAnswer(picture);
  ChooseFromMenu(FindBound(corner, "VIEWPORT_MENU"), "LOAD_BACKGROUND");
  if (HasFatalFailure()) return;
  EXPECT_GE(Background(corner), 0);
  std::filesystem::remove(picture);
}

TEST_F(WorkspaceSizes, TheLeftSideBarsTopPanelOpensEachOfItsMenus) {
  Resize(1024, 768);
  CGuiManager* manager = GetGuiManager();
  CSMenuPanel* top = FindMenuPanel("top");
  ASSERT_NE(top, nullptr);
  AppMenu* menu = GetAppCommands()->Find("PANEL_TOP")->AsMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(top->GetControl(), menu);
  // A tab of the first dock of the left side bar, behind the toolbox.
  ASSERT_FALSE(manager->sidebars[0].empty());
  UI::TabDock* dock = manager->sidebars[0][0]->docks.at(0);
  EXPECT_EQ(top->placement.currentDock, dock);
  ASSERT_NE(dock->activeTab, nullptr);
  EXPECT_EQ(dock->activeTab->GetControl()->id, "PANEL_TOOLBOX_A");
  EXPECT_TRUE(top->IsHidden());

  UI::TabButton* tab = nullptr;
  std::function<void(CSPanel*)> find = [&](CSPanel* p) {
    if (auto* b = dynamic_cast<UI::TabButton*>(p); b && b->panel == top) tab = b;
    for (CSPanel* c : p->children) find(c);
  };
  find(dock);
  ASSERT_NE(tab, nullptr);
  ClickAt(Centre(tab));
  ASSERT_FALSE(top->IsHidden()) << "its tab brings it to the front";
  const std::vector<CSPanel*> entries = Entries(top);
  size_t menus = 0;
  for (const AppMenu::Entry& e : menu->entries) menus += e.control ? 1 : 0;
  ASSERT_EQ(entries.size(), menus);
  for (CSPanel* entry : entries) {
    const std::string id = entry->GetControl()->id;
    EXPECT_TRUE(Inside(entry->GetScreenRect(), top->GetScreenRect())) << id;
    ClickAt(Centre(entry));
    CSMenuPanel* opened = OpenedBy(entry);
    ASSERT_NE(opened, nullptr) << id << " opened nothing";
    EXPECT_EQ(opened->GetControl(), entry->GetControl());
    EXPECT_TRUE(Inside(opened->GetScreenRect(), Window())) << id;
    EXPECT_GE(opened->GetScreenRect().left, entry->GetScreenRect().right) << id << " opens beside the panel";
    manager->popupSet.CloseAll();
  }
}

// The tool bar is cut short at narrow windows: the buttons it leaves out
// must not take the clicks meant for the side bar beside it.
TEST_F(WorkspaceSizes, EveryTabOfTheSideBarsComesToTheFrontWhenItsButtonIsClicked) {
  for (const auto& size : kPersonSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Resize(size.width, size.height);
    if (HasFatalFailure()) return;
    CGuiManager* manager = GetGuiManager();
    int clicked = 0;
    for (auto& list : manager->sidebars)
      for (UI::Sidebar* bar : list)
        for (UI::TabDock* dock : bar->docks) {
          const std::vector<CSDockablePanel*> tabs = dock->tabs;
          // Last to first, so that every click changes the tab in front.
          for (auto it = tabs.rbegin(); it != tabs.rend(); ++it) {
            UI::TabButton* button = nullptr;
            for (CSPanel* b : dock->tabBar->children)
              if (auto* t = dynamic_cast<UI::TabButton*>(b); t && t->panel == *it) button = t;
            ASSERT_NE(button, nullptr);
            const std::string caption = (*it)->GetCaption();
            if (!Inside(button->GetScreenRect(), Window())) {
              ADD_FAILURE() << "the tab of " << caption << " lies outside the window at " << Text(button->GetScreenRect());
              continue;
            }
            ClickAt(Centre(button));
            EXPECT_EQ(dock->activeTab, *it) << caption << " at " << Text(button->GetScreenRect());
            EXPECT_FALSE((*it)->IsHidden()) << caption;
            ++clicked;
          }
        }
    EXPECT_GE(clicked, 8) << "the right side bar holds its panels' tabs";
  }
}

// What a person sees is what takes the click: at the centre of every shown
// widget of the panels, the input router finds that widget.
TEST_F(WorkspaceSizes, EveryShownWidgetTakesTheClickAtItsCentre) {
  for (const auto& size : kPersonSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Resize(size.width, size.height);
    if (HasFatalFailure()) return;
    CGuiManager* manager = GetGuiManager();
    std::vector<CSPanel*> shown;
    manager->CollectPanels(shown, kCollectPanels | kCollectVisible);
    const RECT window = Window();
    int widgets = 0;
    std::function<void(CSPanel*, RECT)> visit = [&](CSPanel* p, RECT clip) {
      if (p->IsHidden()) return;
      const RECT r = p->GetScreenRect();
      if (!p->IsDetached()) {
        clip = {std::max(clip.left, r.left), std::max(clip.top, r.top), std::min(clip.right, r.right),
                std::min(clip.bottom, r.bottom)};
      }
      CSMessageGenerator* receiver = nullptr;
      if (p->GetControl() && p->GetMouseHandler(receiver) && receiver && p->GetControl()->IsEnabled() &&
          Inside(r, clip)) {
        const POINT at = Centre(p);
        CSMessageGenerator* found = nullptr;
        EXPECT_TRUE(FindGuiMouseTarget(at, found) && found == receiver)
            << p->GetControl()->id << " at " << Text(r) << " is not what a click there reaches";
        ++widgets;
      }
      for (CSPanel* c : p->children) visit(c, clip);
    };
    for (CSPanel* p : shown) visit(p, window);
    EXPECT_GE(widgets, 20);
  }
}

}  // namespace

namespace {

// A tab taller than the room its dock gives turns with its arrows: with the
// side-bar panels opened one after another, as a person opens them from the
// Window menu, every control of each comes into sight inside its tab, and a
// click at its centre reaches it, whatever the window's size.
TEST_F(WorkspaceSizes, EveryControlOfEveryTabComesIntoSightAndTakesTheClick) {
  const struct {
    int width, height;
  } sizes[] = {{1152, 842}, {900, 650}, {1280, 1024}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Resize(size.width, size.height);
    if (HasFatalFailure()) return;
    CGuiManager* manager = GetGuiManager();
    int reached = 0;
    for (int index = 0; index < manager->panelTable.count; ++index) {
      auto* tab = dynamic_cast<UI::TabPanel*>(manager->panelTable.panels[index]);
      if (!tab || !tab->GetControl() || !(tab->GetAcceptedLocations() & 3)) continue;
      const std::string name = tab->GetControl()->id;
      SCOPED_TRACE(name);
      GetMessageRouter()->Execute("!GUIManager:HidePanel:" + std::to_string(index) + ",0");
      Draw();
      UI::TabDock* dock = tab->placement.currentDock;
      ASSERT_NE(dock, nullptr) << "shown in a side bar";
      // The widgets a person clicks, top to bottom.
      tab->ShowScrolledRows();
      std::vector<CSPanel*> widgets;
      std::function<void(CSPanel*)> collect = [&](CSPanel* p) {
        for (CSPanel* c : p->children) {
          if (c->HasHiddenStyle()) continue;
          CSMessageGenerator* receiver = nullptr;
          if (c->GetControl() && !c->GetControl()->IsHidden() && c->GetControl()->IsEnabled() &&
              c->GetMouseHandler(receiver) && receiver)
            widgets.push_back(c);
          else collect(c);
        }
      };
      collect(tab);
      Draw();
      for (CSPanel* widget : widgets) {
        const std::string id = widget->GetControl()->id;
        bool inSight = false;
        for (int turns = 0; turns < 64 && !inSight; ++turns) {
          Draw();
          // Where the tab shows its rows: inside its dock, above its arrows.
          const RECT d = dock->GetScreenRect(), t = tab->GetScreenRect();
          RECT shown{std::max(d.left, t.left), std::max(d.top, t.top), std::min(d.right, t.right),
                     std::min(d.bottom, t.bottom)};
          for (CSPanel* arrow : {tab->upArrow, tab->downArrow})
            if (arrow && !arrow->IsHidden()) shown.bottom = std::min(shown.bottom, arrow->GetScreenRect().top);
          const RECT r = widget->GetScreenRect();
          // Neither it nor a row it stands in is scrolled out of sight.
          bool hidden = false;
          for (CSPanel* p = widget; p && p != tab; p = p->GetParent()) hidden = hidden || p->IsHidden();
          inSight = !hidden && Inside(r, shown) && Inside(r, Window());
          if (inSight) break;
          CSPanel* arrow = r.top < shown.top ? tab->upArrow : tab->downArrow;
          if (!arrow || arrow->IsHidden()) break;
          ClickAt(Centre(arrow));
        }
        if (!inSight) {
          ADD_FAILURE() << id << " never comes into sight; it lies at " << Text(widget->GetScreenRect()) << " in "
                        << Text(dock->GetScreenRect());
          continue;
        }
        CSMessageGenerator* own = nullptr;
        widget->GetMouseHandler(own);
        CSMessageGenerator* found = nullptr;
        EXPECT_TRUE(FindGuiMouseTarget(Centre(widget), found) && found == own)
            << id << " at " << Text(widget->GetScreenRect()) << " is not what a click there reaches";
        ++reached;
      }
    }
    EXPECT_GE(reached, 60);
  }
}

}  // namespace

namespace {

// The tool bar keeps to one row from 1280 pixels on, its fields sharing what
// the buttons leave (the views keep that row); in a narrower window, where
// the fields would be too narrow to use, it wraps, and every button and
// field still lies inside the window.
TEST_F(WorkspaceSizes, TheToolBarKeepsToOneRowWhereItsButtonsFit) {
  const struct {
    int width, height;
    bool oneRow;
  } sizes[] = {{1600, 900, true}, {1280, 1024, false}, {1152, 842, false}, {900, 650, false}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    Resize(size.width, size.height);
    if (HasFatalFailure()) return;
    CSPanel* toolbar = GetGuiManager()->toolbarPanel;
    ASSERT_NE(toolbar, nullptr);
    const RECT strip = toolbar->GetScreenRect();
    std::string laid;
    int shown = 0;
    std::function<void(CSPanel*)> visit = [&](CSPanel* p) {
      for (CSPanel* c : p->children) {
        if (c->IsHidden() || c->IsDetached()) continue;
        if (!c->GetControl()) {
          visit(c);
          continue;
        }
        const RECT r = c->GetScreenRect();
        laid += " " + c->GetControl()->id + Text(r);
        EXPECT_TRUE(Inside(r, Window())) << c->GetControl()->id << " at " << Text(r);
        if (size.oneRow) {
          EXPECT_TRUE(r.top >= strip.top && r.bottom <= strip.top + static_cast<LONG>(GetLargeButtonSize()) + 2)
              << c->GetControl()->id << " at " << Text(r) << " is not on the strip's one row " << Text(strip);
        }
        ++shown;
      }
    };
    visit(toolbar);
    EXPECT_GE(shown, 11) << laid;
    // Every caption on the strip reads whole: a field squeezed to "Fo..."
    // tells a person nothing.
    std::vector<DrawnItem> drawn;
    std::vector<DrawnItem>* saved = DrawnLog();
    DrawnLog() = &drawn;
    toolbar->Paint();
    DrawnLog() = saved;
    FlushGuiBatches();
    int texts = 0;
    for (const DrawnItem& d : drawn) {
      if (d.icon >= 0 || d.text.empty()) continue;
      ++texts;
      EXPECT_FALSE(d.text.size() >= 3 && d.text.compare(d.text.size() - 3, 3, "...") == 0 &&
                   d.text != "Open...")
          << "\"" << d.text << "\" is cut on the tool bar" << laid;
    }
    EXPECT_GE(texts, 9) << "the tool bar drew its captions";
    if (size.oneRow) {
      EXPECT_EQ(strip.bottom - strip.top, static_cast<LONG>(GetLargeButtonSize()) + 2) << Text(strip) << laid;
    }
  }
}

}  // namespace
