// The running program's workspace, reached as a person reaches it: bus
// lines, and mouse messages through the main frame.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/CSMessageRouter.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "gui/CSMouseMessageGenerator.h"
#include "gui/UIDocking.h"
#include "panels/AppControl.h"
#include "platform/win32/InputMessages.h"
#include "tests/app/AppTestSupport.h"

inline POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class WorkspaceFixture : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
    Frame();
    manager = GetGuiManager();
    ASSERT_NE(manager, nullptr);
    table = &manager->panelTable;
  }
  void Frame() {
    AppService::RequestFrame("test");
    app.IdleStep();
  }
  // A frame that redraws the views and the whole GUI.
  void FullFrame() {
    AppService::RequestRedraw(7);
    Frame();
  }
  void Send(const std::string& line) { GetMessageRouter()->Execute(line); }
  void Mouse(UINT message, WPARAM keys, POINT p) {
    CMainFrame* frame = app.GetMainFrame();
    frame->OnInputMessage(MSG{frame->GetWindow(), message, keys, static_cast<LPARAM>((p.y << 16) | (p.x & 0xFFFF))});
  }
  // A left click as the window delivers it: a move there, press, release.
  void Click(POINT p) {
    Mouse(WM_MOUSEMOVE, 0, p);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, p);
    Mouse(WM_LBUTTONUP, 0, p);
  }
  // The wheel turned by `notches` (towards the person when negative) with
  // the mouse at `p`.
  void Wheel(POINT p, int notches) {
    Mouse(WM_MOUSEMOVE, 0, p);
    Mouse(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(static_cast<short>(120 * notches))) << 16, p);
    FullFrame();
  }
  // Turns the wheel one notch towards the person over the first shown
  // button of a panel; false when nothing of the panel moved (it is at its
  // end, or it does not scroll).
  bool ScrollDown(CSPanel* panel) {
    std::vector<CSPanel*> all;
    CSPanel* over = nullptr;
    auto walk = [&](auto&& self, CSPanel* p, bool shown) -> void {
      all.push_back(p);
      shown = shown && !p->IsHidden();
      if (!over && shown && p->GetControl() && dynamic_cast<CSMouseMessageGenerator*>(p)) over = p;
      for (CSPanel* c : p->children) self(self, c, shown);
    };
    walk(walk, panel, true);
    if (!over) return false;
    auto state = [&] {
      std::vector<LONG> out;
      for (CSPanel* p : all) out.insert(out.end(), {p->GetScreenRect().top, static_cast<LONG>(p->IsHidden() ? 1 : 0)});
      return out;
    };
    const std::vector<LONG> before = state();
    Wheel(Centre(over->GetScreenRect()), -1);
    return state() != before;
  }
  // A left-button drag in steps of at most 20 pixels, with a frame after
  // each step as the running program draws them.
  void Drag(POINT from, POINT to) {
    Mouse(WM_MOUSEMOVE, 0, from);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, from);
    const int steps = std::max(1, std::max(std::abs(to.x - from.x), std::abs(to.y - from.y)) / 20);
    for (int i = 1; i <= steps; ++i) {
      Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps});
      Frame();
    }
    Mouse(WM_LBUTTONUP, 0, to);
    Frame();
    Frame();
  }
  // A key pressed and let go, as the window hands it to the input router.
  void Key(UINT key) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnKeyDown(key, 1, 0);
    gui->OnKeyUp(key, 1, 0);
    FullFrame();
  }
  CSPanel* Named(const char* id) { return manager->FindTablePanel(id); }
  // The shown widget bound to `id` below `root`, or none.
  static CSPanel* FindBound(CSPanel* root, const std::string& id) {
    if (!root || root->HasHiddenStyle()) return nullptr;
    if (root->GetControl() && root->GetControl()->id == id) return root;
    for (CSPanel* child : root->children)
      if (CSPanel* found = FindBound(child, id)) return found;
    return nullptr;
  }
  UI::Sidebar* Left() { return manager->sidebars[0].empty() ? nullptr : manager->sidebars[0][0]; }
  UI::Sidebar* Right() { return manager->sidebars[1].empty() ? nullptr : manager->sidebars[1][0]; }

  TempFolder folder;
  CGuiManager* manager = nullptr;
  CPanelTable* table = nullptr;
};
