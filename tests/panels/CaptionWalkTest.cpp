// Every control a person can show can be read: the running program at the
// window sizes a person uses shows each panel of its table (every tab of
// both side bars, the strips, the toolbox), the menus that open in a panel
// of their own (the top and activity menus), every popup menu and every
// popup list of choices, and each control's own drawing is noted. A control
// shows a caption that fits its place, whole or cut with "...", or an icon
// with a tool tip; neighbouring controls never show the same caption; and
// no caption lies outside its panel or the window. A caption is cut only at
// its end, with "..."; a choice names what it chooses beside its value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/CScene.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CSPanel.h"
#include "gui/CViewLayout.h"
#include "gui/DrawnLog.h"
#include "gui/GuiBatch.h"
#include "panels/AppCommands.h"
#include "panels/CSBaseButtonControl.h"
#include "panels/EditControls.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"
#include "render/CD3DApplication.h"
#include "render/CEditor.h"
#include "tools/CSView.h"
#include "tests/panels/PanelWalk.h"

namespace {

// What one panel drew while the log was open.
std::vector<DrawnItem> Drawn(const std::function<void()>& paint) {
  std::vector<DrawnItem> log;
  std::vector<DrawnItem>* saved = DrawnLog();
  DrawnLog() = &log;
  // Drawn as in a frame that redraws the GUI.
  CEditor* editor = GetEditor();
  const int32_t mask = editor ? editor->frameRepaintMask : 0;
  if (editor) editor->frameRepaintMask |= 4;
  paint();
  if (editor) editor->frameRepaintMask = mask;
  DrawnLog() = saved;
  FlushGuiBatches();
  // A text without letters (spaces) covers nothing.
  std::erase_if(log, [](const DrawnItem& d) { return d.icon < 0 && d.left > d.right; });
  return log;
}

// Letters may reach one pixel past the place they are drawn in: the
// rim that keeps a title readable over a picture.
bool Inside(const DrawnItem& d, const RECT& r) {
  return d.left >= r.left - 1.5f && d.right <= r.right + 1.5f && d.top >= r.top - 1.5f && d.bottom <= r.bottom + 1.5f;
}

std::string Box(const DrawnItem& d) {
  std::ostringstream out;
  out << "(" << std::lround(d.left) << "," << std::lround(d.top) << ")-(" << std::lround(d.right) << ","
      << std::lround(d.bottom) << ")";
  return out.str();
}

std::string Box(const RECT& r) {
  std::ostringstream out;
  out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
  return out.str();
}

// The caption a person reads on a control: its texts in the order drawn,
// each once (a rimmed title is drawn several times over itself).
std::string Caption(const std::vector<DrawnItem>& drawn) {
  std::string out;
  std::set<std::string> seen;
  for (const DrawnItem& d : drawn)
    if (d.icon < 0 && seen.insert(d.text).second) out += (out.empty() ? "" : " ") + d.text;
  return out;
}

std::string Icons(const std::vector<DrawnItem>& drawn) {
  std::string out;
  for (const DrawnItem& d : drawn)
    if (d.icon >= 0) out += std::to_string(d.icon) + ",";
  return out;
}

// A text as it stands or cut at its end, where "..." says so.
bool WholeOrCutAtEnd(const std::string& shown, const std::string& whole) {
  if (shown == whole) return true;
  const size_t n = shown.size();
  return n > 3 && shown.compare(n - 3, 3, "...") == 0 && whole.rfind(shown.substr(0, n - 3), 0) == 0;
}

std::string NameOf(CSPanel* p) {
  if (p->GetControl()) return p->GetControl()->id;
  const std::string caption = p->GetCaption();
  return std::string(typeid(*p).name()) + (caption == "Panel" ? "" : ":" + caption);
}

class CaptionWalk : public PanelWalk, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    PanelWalk::SetUp();
    if (HasFatalFailure()) return;
    ShowAtSize(GetParam().first, GetParam().second);
  }

  // The widgets of a panel a person reads one by one: those that take the
  // mouse (what lies inside one is its popup) and the lines of text.
  static void Controls(CSPanel* p, CSPanel* root, std::vector<CSPanel*>& out) {
    if (p->IsHidden()) return;
    CSMessageGenerator* receiver = nullptr;
    // An edge that resizes is told by the cursor it shows, not by a caption.
    const int cursor = p->GetCursorKind();
    if (p != root && cursor >= 2 && cursor <= 4) return;
    if (p != root && ((p->GetMouseHandler(receiver) && receiver) || dynamic_cast<CSStaticTextPanel*>(p))) {
      out.push_back(p);
      return;
    }
    for (CSPanel* child : p->children) Controls(child, root, out);
  }

  void Fault(const std::string& where, const std::string& what) { faults.insert(where + ": " + what); }

  // Checks what a shown panel draws, and each of its controls.
  void CheckPanel(CSPanel* panel, const std::string& where) {
    if (!panel || panel->IsHidden()) return;
    const RECT pr = panel->GetScreenRect();
    ++panelsChecked;
    for (const DrawnItem& d : Drawn([&] { panel->Paint(); }))
      if (d.icon < 0 && (!Inside(d, pr) || !Inside(d, window)))
        Fault(where, "\"" + d.text + "\" at " + Box(d) + " lies outside its panel " + Box(pr));
    std::vector<CSPanel*> controls;
    Controls(panel, panel, controls);
    struct Shown {
      CSPanel* widget;
      std::string caption, icons, tip;
    };
    std::vector<Shown> shown;
    for (CSPanel* c : controls) {
      const RECT r = c->GetScreenRect();
      // A control of a turned tab that stands below the tab's foot is out of sight.
      if (r.right <= r.left || r.bottom <= r.top || r.top >= pr.bottom || r.bottom <= pr.top) continue;
      const long long callsBefore = GetGuiBatchCounts().calls;
      const std::vector<DrawnItem> drawn = Drawn([&] { c->Paint(); });
      const bool drewSomething = GetGuiBatchCounts().calls > callsBefore;
      Shown s{c, Caption(drawn), Icons(drawn), ""};
      const POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
      GetGuiWorkspace()->GetToolTipAt(centre, s.tip);
      for (const DrawnItem& d : drawn)
        if (d.icon < 0 && !Inside(d, r))
          Fault(where, NameOf(c) + " shows \"" + d.text + "\" at " + Box(d) + " beyond its place " + Box(r));
      if (dynamic_cast<CSStaticTextPanel*>(c)) continue;
      ++controlsChecked;
      // A tab shows its panel's name, whole or cut at its end.
      if (auto* tab = dynamic_cast<UI::TabButton*>(c); tab && tab->panel)
        if (!WholeOrCutAtEnd(s.caption, tab->panel->GetCaption()))
          Fault(where, "the tab of \"" + tab->panel->GetCaption() + "\" shows \"" + s.caption + "\"");
      // A short name drawn in a button's square keeps its letters in order:
      // it loses letters only at its end, with "...".
      if (AppControl* control = c->GetControl(); control && control->iconIndex <= 0 && !drawn.empty()) {
        std::string whole, shownLetters;
        for (const std::string& line : SplitButtonLabel(control->id)) whole += line;
        for (const DrawnItem& d : drawn)
          if (d.icon < 0) shownLetters += d.text;
        const std::string first = drawn.front().icon < 0 ? drawn.front().text : std::string();
        const bool shortName = !first.empty() && first != "..." && whole.rfind(first, 0) == 0;
        if (shortName && !WholeOrCutAtEnd(shownLetters, whole))
          Fault(where, NameOf(c) + " shows its name as \"" + shownLetters + "\"");
      }
      // A choice says what it chooses, not only the chosen value.
      if (auto* choice = dynamic_cast<ChoiceControl*>(c)) {
        bool named = false;
        for (const DrawnItem& d : drawn) named = named || (d.icon < 0 && d.text != choice->GetFaceText());
        if (!named) Fault(where, NameOf(c) + " shows only its value \"" + s.caption + "\"");
      }
      // Without a caption, an icon or a picture of its own (a colour, a
      // texture, a curve) tells what it is, with the tool tip.
      if (s.caption.empty() && !drewSomething)
        Fault(where, NameOf(c) + " shows nothing");
      else if (s.caption.empty() && dynamic_cast<EditText*>(c))
        Fault(where, NameOf(c) + " is an empty field that does not say what it is for");
      else if (s.caption.empty() && s.tip.empty())
        Fault(where, NameOf(c) + " shows " + (s.icons.empty() ? "a picture" : "an icon") + " without a tool tip");
      shown.push_back(s);
    }
    // Neighbours: one after the other in the same row or column.
    for (size_t i = 1; i < shown.size(); ++i) {
      const Shown& a = shown[i - 1];
      const Shown& b = shown[i];
      if (a.widget->GetParent() != b.widget->GetParent()) continue;
      if (!a.caption.empty() && a.caption == b.caption)
        Fault(where, NameOf(a.widget) + " and " + NameOf(b.widget) + " both show \"" + a.caption + "\"");
      else if (a.caption.empty() && b.caption.empty() && a.icons == b.icons && a.tip == b.tip)
        Fault(where, NameOf(a.widget) + " and " + NameOf(b.widget) + " show the same icon and tool tip");
    }
    for (const Shown& s : shown) CheckPopup(s.widget, where);
  }

  // A list of choices opens while the button is held: each entry's text
  // lies in its own cell on the screen, and no two entries one after the
  // other read the same.
  void CheckPopup(CSPanel* widget, const std::string& where) {
    auto* multi = dynamic_cast<CSMultiButtonControl*>(widget);
    if (!multi || !multi->OpensOnPress() || !seenPopups.insert(NameOf(widget)).second) return;
    const RECT r = widget->GetScreenRect();
    const POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    Mouse(WM_MOUSEMOVE, 0, at);
    Mouse(WM_LBUTTONDOWN, MK_LBUTTON, at);
    FullFrame();
    if (!multi->isOpen) Fault(where, NameOf(widget) + ": a press at its middle does not open its list");
    if (multi->isOpen) {
      ++popupsChecked;
      const POINT origin = multi->GetPopupOrigin();
      const CSSize shape = multi->GetGridShape(), item = multi->GetItemSize();
      std::vector<DrawnItem> drawn = Drawn([&] { multi->DrawDragOverlay(); });
      std::string previous;
      for (const DrawnItem& d : drawn) {
        if (d.icon >= 0) continue;
        // The cell the text starts in.
        const int column = std::clamp(static_cast<int>(d.left - origin.x) / std::max(1, item.w), 0, shape.w - 1);
        const int row = std::clamp(static_cast<int>(d.top + 2 - origin.y) / std::max(1, item.h), 0, shape.h - 1);
        const RECT cell{origin.x + column * item.w, origin.y + row * item.h, origin.x + (column + 1) * item.w,
                        origin.y + (row + 1) * item.h};
        const RECT wide{cell.left, cell.top - item.h, cell.right, cell.bottom + item.h};  // a text line may be taller
        if (!Inside(d, wide) || !Inside(d, window))
          Fault(where, NameOf(widget) + "'s list shows \"" + d.text + "\" at " + Box(d) + " beyond its entry " +
                           Box(cell));
        if (d.text == previous) Fault(where, NameOf(widget) + "'s list shows \"" + d.text + "\" twice in a row");
        previous = d.text;
      }
    }
    // Let go where it was pressed: nothing is picked, and the menu it
    // stands in stays open. The list stays open for a click on an entry;
    // Escape closes it.
    Mouse(WM_LBUTTONUP, 0, at);
    FullFrame();
    if (multi->isOpen) Key(VK_ESCAPE);
  }

  // A panel, then each of its pages as the wheel turns a tall tab.
  void CheckPages(CSPanel* panel, const std::string& where) {
    for (int page = 0; page < 40; ++page) {
      CheckPanel(panel, where);
      if (!dynamic_cast<UI::TabPanel*>(panel) || !ScrollDown(panel)) break;
    }
  }

  void Report() {
    for (const std::string& f : faults) std::printf("caption fault: %s\n", f.c_str());
    std::printf("checked %d panels, %d controls, %d lists\n", panelsChecked, controlsChecked, popupsChecked);
    EXPECT_TRUE(faults.empty()) << faults.size() << " captions a person cannot read (listed above)";
  }

  std::set<std::string> faults;
  std::set<std::string> seenPopups;
  int panelsChecked = 0, controlsChecked = 0, popupsChecked = 0;
};

INSTANTIATE_TEST_SUITE_P(Sizes, CaptionWalk, ::testing::Values(std::pair{1152, 842}, std::pair{900, 650}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

// Each panel of the table as a person shows it (with the Window menu's
// line: its dock brings it to the front), with the side bar or strip it
// stands in, page by page.
TEST_P(CaptionWalk, EveryPanelOfTheTable) {
  const std::vector<std::string> hidden = ShowEachPanelOfTheTable([&](CSPanel* panel, const std::string& id) {
    // The side bars with the tab of every dock, this panel's in front.
    for (auto& list : manager->sidebars)
      for (UI::Sidebar* bar : list) CheckPanel(bar, id + " in front, side bar");
    CheckPages(panel, id);
  });
  for (const std::string& id : hidden) Fault(id, "cannot be shown");
  EXPECT_GT(controlsChecked, 100);
  Report();
}

// Each panel of the side bars dragged out by its tab, as a person floats
// it: it keeps its captions at the size it floats at.
TEST_P(CaptionWalk, EveryPanelFloating) {
  int floated = 0;
  const std::vector<std::string> failed = FloatEachPanel([&](CSPanel* panel, UI::Sidebar* bar, const std::string& id) {
    ++floated;
    CheckPanel(bar, id + " floating");
    CheckPages(panel, id + " floating");
  });
  for (const std::string& id : failed) Fault(id, "a drag of its tab into the view does not float it");
  EXPECT_GT(floated, 5);
  Report();
}

// The menus that open in a panel of their own, each through the button
// that opens it where a person finds one.
TEST_P(CaptionWalk, EveryMenuPanel) {
  ShowEachMenuPanel([&](CSMenuPanel* shown, const std::string& where) {
    CheckPanel(Outermost(shown), where);
    CheckPages(shown, where);
  });
  Report();
}

// Every popup menu: those of the main strip, of a view's header and of the
// tool bar, and every menu they open in turn, each opened by its button.
TEST_P(CaptionWalk, EveryPopupMenu) {
  // Opening a menu closes the popups open before, so each menu is opened
  // again from its holder, button after button.
  auto openPath = [&](CSPanel* holder, const std::vector<std::string>& path) -> CSMenuPanel* {
    CSMenuPanel* popup = nullptr;
    for (const std::string& id : path) {
      std::vector<CSPanel*> buttons;
      Controls(holder, holder, buttons);
      CSPanel* button = nullptr;
      for (CSPanel* b : buttons)
        if (b->GetControl() && b->GetControl()->id == id) button = b;
      if (!button) return nullptr;
      Click(Centre(button->GetScreenRect()));
      FullFrame();
      popup = nullptr;
      for (CSPanel* child : button->children)
        if (auto* m = dynamic_cast<CSMenuPanel*>(child); m && !m->IsHidden()) popup = m;
      if (!popup) return nullptr;
      holder = popup;
    }
    return popup;
  };
  std::set<std::string> seen;
  std::function<void(CSPanel*, std::vector<std::string>)> visit = [&](CSPanel* holder,
                                                                      std::vector<std::string> path) {
    std::vector<std::string> subs;
    CSPanel* shown = holder;
    if (!path.empty()) {
      CSMenuPanel* popup = openPath(holder, path);
      if (!popup) {
        Fault(path.back(), "its button opens no menu");
        return;
      }
      shown = popup;
    }
    std::vector<CSPanel*> buttons;
    Controls(shown, shown, buttons);
    for (CSPanel* b : buttons) {
      AppMenu* menu = b->GetControl() ? b->GetControl()->AsMenu() : nullptr;
      if (menu && menu->GetPanelKind().empty() && seen.insert(b->GetControl()->id).second)
        subs.push_back(b->GetControl()->id);
    }
    if (!path.empty()) CheckPanel(shown, path.back());
    manager->popupSet.CloseAll();
    FullFrame();
    for (const std::string& sub : subs) {
      std::vector<std::string> deeper = path;
      deeper.push_back(sub);
      visit(holder, deeper);
    }
  };
  std::vector<CSPanel*> holders = {manager->topMenuPanel, manager->toolbarPanel};
  if (CSPanel* view = GetViewLayout()->GetActiveView(0)) {
    // The mouse over a view shows its header.
    Mouse(WM_MOUSEMOVE, 0, Centre(view->GetScreenRect()));
    FullFrame();
    holders.push_back(view);
  }
  for (CSPanel* holder : holders) {
    ASSERT_NE(holder, nullptr);
    visit(holder, {});
  }
  EXPECT_GT(panelsChecked, 10);
  Report();
}

}  // namespace
