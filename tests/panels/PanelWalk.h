// The ways a person shows the panels of the running program, for the walks
// over everything shown: each panel of the table in front of its dock, each
// panel of the side bars floated by its tab, and each menu that opens in a
// panel of its own.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/CScene.h"
#include "gui/CSPanel.h"
#include "gui/CViewLayout.h"
#include "panels/AppCommands.h"
#include "panels/MenuPanels.h"
#include "render/CD3DApplication.h"
#include "tools/CSView.h"
#include "tests/app/WorkspaceFixture.h"

class PanelWalk : public WorkspaceFixture {
 protected:
  // The window at that size, with a selected cube, so that the panels of
  // the selection show their rows.
  void ShowAtSize(int width, int height) {
    ResizeWindow(width, height);
    Send("!Misc:Create:Cube");
    ASSERT_NE(GetScene()->GetSelectedItem(), nullptr);
    FullFrame();
    UINT w = 0, h = 0;
    GetBackBufferSize(w, h);
    ASSERT_EQ(static_cast<int>(w), width);
    window = {0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
  }

  // Each panel of the table as a person shows it (with the Window menu's
  // line: its dock brings it to the front); `visit` sees each shown one
  // with its control's id. Answers the ids of those that cannot be shown.
  std::vector<std::string> ShowEachPanelOfTheTable(const std::function<void(CSPanel*, const std::string&)>& visit) {
    std::vector<std::string> hidden;
    for (int i = 0; i < table->count; ++i) {
      CSPanel* panel = table->panels[i];
      const std::string id = PanelId(i);
      Send("!GUIManager:HidePanel:" + std::to_string(i) + ",0");
      FullFrame();
      FullFrame();
      if (panel->IsHidden()) hidden.push_back(id);
      else visit(panel, id);
    }
    return hidden;
  }

  // Each panel of the side bars dragged out by its tab into the first view,
  // as a person floats it; `visit` sees it with the side bar it floats in,
  // and then it is closed again, so that the next one floats on its own.
  // Answers the ids of those that the drag did not float.
  std::vector<std::string> FloatEachPanel(const std::function<void(CSPanel*, UI::Sidebar*, const std::string&)>& visit) {
    std::vector<std::string> failed;
    for (int i = 0; i < table->count; ++i) {
      CSPanel* panel = table->panels[i];
      const std::string id = PanelId(i);
      Send("!GUIManager:HidePanel:" + std::to_string(i) + ",0");
      FullFrame();
      UI::TabButton* tab = nullptr;
      for (auto& list : manager->sidebars)
        for (UI::Sidebar* bar : list)
          for (UI::TabDock* dock : bar->docks)
            for (CSPanel* b : dock->tabBar->children)
              if (auto* button = dynamic_cast<UI::TabButton*>(b); button && button->panel == panel) tab = button;
      if (!tab || panel->IsHidden()) continue;
      CSView* view = GetViewLayout()->GetActiveView(0);
      if (!view) return {"no view to float into"};
      Drag(Centre(tab->GetScreenRect()), Centre(view->GetScreenRect()));
      FullFrame();
      UI::Sidebar* bar = nullptr;
      for (CSDockablePanel* p : manager->floatingPanels)
        if (auto* floating = dynamic_cast<UI::Sidebar*>(p); floating && !floating->docked)
          for (UI::TabDock* dock : floating->docks)
            if (std::count(dock->tabs.begin(), dock->tabs.end(), panel)) bar = floating;
      if (!bar || panel->IsHidden()) failed.push_back(id);
      else visit(panel, bar, id);
      Send("!GUIManager:HidePanel:" + std::to_string(i) + ",1");
      FullFrame();
    }
    return failed;
  }

  // Each menu that opens in a panel of its own ("top", "activity", "action"
  // or "dialog"), shown as the program shows it; `visit` sees the panel
  // that shows it, named by the menu and its kind.
  void ShowEachMenuPanel(const std::function<void(CSMenuPanel*, const std::string&)>& visit) {
    std::vector<std::pair<AppMenu*, std::string>> menus;
    for (const auto& [id, control] : GetAppCommands()->Controls())
      if (AppMenu* menu = control->AsMenu(); menu && !menu->GetPanelKind().empty())
        menus.emplace_back(menu, menu->GetPanelKind());
    ASSERT_FALSE(menus.empty());
    for (const auto& [menu, kind] : menus) {
      // The action's panel goes with a selected action: the cube gets one.
      if (menu->id == "ACTION_PANEL") GetAppCommands()->Find("TWIST")->Execute();
      else ShowMenuPanel(menu, kind);
      FullFrame();
      FullFrame();
      CSMenuPanel* shown = FindMenuPanel(kind);
      ASSERT_NE(shown, nullptr) << menu->id << " " << kind;
      EXPECT_EQ(shown->GetControl(), menu) << menu->id;
      visit(shown, menu->id + " (" + kind + ")");
    }
  }

  // The panel a shown panel stands in on the screen: its side bar or strip.
  static CSPanel* Outermost(CSPanel* p) {
    while (p->GetParent()) p = p->GetParent();
    return p;
  }

  RECT window{};

  std::string PanelId(int i) {
    CSPanel* panel = table->panels[i];
    return panel->GetControl() ? panel->GetControl()->id : std::to_string(i);
  }
};
