// A shown panel hides what lies behind it: the running program at the
// window sizes a person uses shows every panel in turn (each panel of the
// table in front of its dock, each floated by its tab in a side bar of its
// own, each menu panel, the Transform panel dragged over a side bar), and
// presses and drags with the left and the right button at a grid of points
// over the face of every shown panel, as the window delivers them to
// the input router. Where no control stands, nothing changes: not the
// scene, not a view's camera, not any other panel's values, and nothing
// opens.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <typeinfo>
#include <vector>

#include "app/CScene.h"
#include "gui/CGuiFrontEnd.h"
#include "gui/CSPanel.h"
#include "panels/AppControl.h"
#include "platform/win32/Keys.h"
#include "render/CD3DApplication.h"
#include "tests/panels/ObservedState.h"
#include "tests/panels/PanelWalk.h"
#include "tools/CToolManager.h"

namespace {

using paneltest::Bytes;

// The values every control shows, which its panel's widgets read.
std::string ControlValues() {
  std::string out;
  for (const auto& [id, control] : GetAppCommands()->Controls()) {
    if (control->AsMenu()) continue;
    float f = 0.0f;
    int32_t i = 0;
    bool b = false;
    std::string s;
    control->FloatValue(f, true);
    control->IntValue(i, true);
    control->BoolValue(b, true);
    control->StringValue(s, true);
    out += id + "=" + Bytes(f) + "," + std::to_string(i) + (b ? ",1," : ",0,") + s + ";";
  }
  return out;
}

class PanelClickWalk : public PanelWalk, public ::testing::WithParamInterface<std::pair<int, int>> {
 protected:
  void SetUp() override {
    PanelWalk::SetUp();
    if (HasFatalFailure()) return;
    ShowAtSize(GetParam().first, GetParam().second);
  }

  std::map<std::string, std::string> State() {
    std::map<std::string, std::string> seen = paneltest::Observe();
    seen["controls"] = ControlValues();
    seen["open"] = std::string(manager->popupSet.Empty() ? "" : "popup") + (manager->openList ? "list" : "") +
                   (manager->dragControl ? "drag" : "");
    return seen;
  }

  // Whether a control of the panel stands at the point: a shown widget that
  // takes the mouse there, inside the panel that holds it (or standing on
  // its edge, as handles and caption buttons do).
  static bool ControlAt(CSPanel* p, POINT point) {
    if (p->IsHidden()) return false;
    const bool inside = RectContains(p->GetScreenRect(), point);
    for (CSPanel* child : p->children)
      if ((inside || child->IsDetached() || child->IsOpenPopup()) && ControlAt(child, point)) return true;
    CSMessageGenerator* receiver = nullptr;
    return p->HitTestIfActive(point) && p->GetMouseHandler(receiver) && receiver;
  }

  // What a person does at a point: a press there, and a drag away, with
  // each button.
  void Gestures(POINT p) {
    const POINT away[] = {{p.x + 3, p.y + 2}, {p.x + 25, p.y + 15}, {p.x + 60, p.y + 40}};
    for (const auto& [down, up, held] : {std::tuple{WM_LBUTTONDOWN, WM_LBUTTONUP, MK_LBUTTON},
                                         std::tuple{WM_RBUTTONDOWN, WM_RBUTTONUP, MK_RBUTTON}}) {
      Mouse(WM_MOUSEMOVE, 0, p);
      Mouse(down, held, p);
      POINT last = p;
      for (POINT a : away) {
        last = {std::clamp<LONG>(a.x, 0, window.right - 1), std::clamp<LONG>(a.y, 0, window.bottom - 1)};
        Mouse(WM_MOUSEMOVE, held, last);
      }
      Mouse(up, 0, last);
    }
  }

  // The gestures over the face of each shown panel that stands in `outer`
  // (with the tabs its docks show), where no panel stands in front and no
  // control stands: at a grid of points, one of each kind of place (what
  // lies deepest under it: the panel itself, a row, a gap in a grid, a tab
  // bar), each kind once in a walk; or, given a step, at every point of a
  // grid that fine.
  void WalkFaces(CSPanel* outer, const std::string& where, int every = 0) {
    FullFrame();
    std::vector<CSPanel*> shown;
    manager->CollectPanels(shown, kCollectPanels | kCollectVisible);
    for (size_t k = 0; k < shown.size(); ++k) {
      CSPanel* panel = shown[k];
      if (Host(panel) != outer) continue;
      RECT r = panel->GetScreenRect();
      r = {std::max(r.left, window.left), std::max(r.top, window.top), std::min(r.right, window.right),
           std::min(r.bottom, window.bottom)};
      std::vector<POINT> points;
      const int step = every > 0 ? every : kStep;
      for (LONG y = r.top; y < r.bottom; y += step)
        for (LONG x = r.left; x < r.right; x += step) {
          const POINT p{x, y};
          bool covered = false;
          for (size_t j = 0; j < k && !covered; ++j)
            covered = !shown[j]->IsHidden() && RectContains(shown[j]->GetScreenRect(), p);
          if (covered || ControlAt(panel, p)) continue;
          const std::pair<CSPanel*, CSPanel*> place{panel, panel->FindPanelAt(p)};
          if (walked.insert(place).second || every > 0) points.push_back(p);
        }
      if (points.empty()) continue;
      ++panelsWalked;
      pointsWalked += static_cast<int>(points.size());
      const std::string name = PanelName(panel) + " " + Box(panel->GetScreenRect());
      const auto before = State();
      for (POINT p : points) Gestures(p);
      FullFrame();
      const std::string changed = paneltest::Changes(before, State());
      if (changed.empty()) continue;
      // Where: the first point whose gestures change something now.
      std::string at = " somewhere";
      for (POINT p : points) {
        const auto b = State();
        Gestures(p);
        if (const std::string c = paneltest::Changes(b, State()); !c.empty()) {
          at = " at (" + std::to_string(p.x) + "," + std::to_string(p.y) + ") the " + c;
          break;
        }
      }
      faults.insert(where + ": " + name + ": a press where no control stands changes" + at);
      // What went through may have changed or removed the panels shown:
      // back to a plain state, and on to the next walk.
      Key(VK_ESCAPE);
      manager->popupSet.CloseAll();
      break;
    }
  }

  // The side bar or strip a shown panel stands in; a docked tab's is its
  // dock's.
  static CSPanel* Host(CSPanel* p) {
    if (CSDockablePanel* d = p->AsDockablePanel(); d && d->placement.currentDock)
      return Outermost(d->placement.currentDock);
    return Outermost(p);
  }

  static std::string PanelName(CSPanel* p) {
    if (p->GetControl()) return p->GetControl()->id;
    return typeid(*p).name();
  }
  static std::string Box(const RECT& r) {
    return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
           std::to_string(r.bottom) + ")";
  }

  void Report() {
    for (const std::string& f : faults) std::printf("click fault: %s\n", f.c_str());
    std::printf("walked %d panel faces, %d points\n", panelsWalked, pointsWalked);
    EXPECT_TRUE(faults.empty()) << faults.size() << " panels let a press through (listed above)";
  }

  static constexpr int kStep = 4;
  std::set<std::string> faults;
  int panelsWalked = 0, pointsWalked = 0;
  // The places walked: a shown panel and what lies deepest under the point.
  std::set<std::pair<CSPanel*, CSPanel*>> walked;
};

INSTANTIATE_TEST_SUITE_P(Sizes, PanelClickWalk, ::testing::Values(std::pair{1152, 842}, std::pair{900, 650}),
                         [](const ::testing::TestParamInfo<std::pair<int, int>>& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

TEST_P(PanelClickWalk, EveryPanelOfTheTable) {
  bool first = true;
  const std::vector<std::string> hidden = ShowEachPanelOfTheTable([&](CSPanel* panel, const std::string& id) {
    // At first every shown panel; then the side bar or strip that brings
    // this one to the front.
    if (first) {
      std::vector<CSPanel*> shown;
      manager->CollectPanels(shown, kCollectPanels | kCollectVisible);
      std::set<CSPanel*> outer;
      for (CSPanel* p : shown) outer.insert(Host(p));
      for (CSPanel* p : outer) WalkFaces(p, "at start");
      first = false;
    }
    WalkFaces(Host(panel), id + " in front");
  });
  EXPECT_TRUE(hidden.empty());
  EXPECT_GT(panelsWalked, 10);
  Report();
}

TEST_P(PanelClickWalk, EveryPanelFloating) {
  int floated = 0;
  const std::vector<std::string> failed = FloatEachPanel([&](CSPanel*, UI::Sidebar* bar, const std::string& id) {
    ++floated;
    WalkFaces(bar, id + " floating");
  });
  EXPECT_TRUE(failed.empty());
  EXPECT_GT(floated, 5);
  Report();
}

TEST_P(PanelClickWalk, EveryMenuPanel) {
  ShowEachMenuPanel([&](CSMenuPanel* shown, const std::string& where) { WalkFaces(Host(shown), where); });
  EXPECT_GT(panelsWalked, 3);
  Report();
}

// The Transform panel of the Move tool dragged by its grip over the right
// side bar, where the Light panel is in front: a press on its face where no
// control stands leaves the light, and everything else, as it was.
TEST_P(PanelClickWalk, TheTransformPanelOverASideBar) {
  Send("!GUIManager:HidePanel:4,0");
  FullFrame();
  if (CSPanel* move = FindBound(Named("PANEL_TOOLBOX_A"), "MOVE")) Click(Centre(move->GetScreenRect()));
  else Send("!ToolManager:SetTool:MOVE");
  FullFrame();
  CSMenuPanel* transform = FindMenuPanel("dialog");
  ASSERT_NE(transform, nullptr);
  ASSERT_EQ(transform->GetControl()->id, "PANEL_TRANSFORM");
  ASSERT_FALSE(transform->IsHidden());
  ASSERT_NE(Right(), nullptr);
  const RECT bar = Right()->GetScreenRect();
  const POINT grip = Centre(transform->dragControl->GetScreenRect());
  Drag(grip, POINT{grip.x + (window.right - 24 - transform->GetScreenRect().right), bar.top + 60});
  FullFrame();
  const RECT over = transform->GetScreenRect();
  ASSERT_TRUE(over.left < bar.right && over.right > bar.left && over.top < bar.bottom && over.bottom > bar.top)
      << "the Transform panel lies over the side bar";
  WalkFaces(transform, "the Transform panel over the side bar", 12);
  EXPECT_GT(pointsWalked, 3);
  Report();
}

// A tab taller than its dock shows the rows that fit: a tool button
// scrolled out of sight takes no click at the place it would stand, and a
// click there picks no tool. The toolbox with the Mesh menu docked below it,
// turned to its first rows and to its last; also at 1600 x 1000.
TEST_P(PanelClickWalk, ScrolledOutToolsTakeNoClick) {
  int clicked = 0;
  for (const auto& [width, height] : {std::pair{1600, 1000}, GetParam()}) {
    SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
    ResizeWindow(width, height);
    window = {0, 0, width, height};
    // The long Mesh menu in the panel below the toolbox, where a person
    // docks it: the toolbox keeps half of the side bar.
    ShowMenuPanel(GetAppCommands()->Find("MESH_MENU")->AsMenu(), "activity");
    Send("!GUIManager:HidePanel:0,0");
    FullFrame();
    FullFrame();
    auto* toolbox = dynamic_cast<UI::TabPanel*>(Named("PANEL_TOOLBOX_A"));
    ASSERT_NE(toolbox, nullptr);
    FullFrame();
    ASSERT_FALSE(toolbox->downArrow == nullptr || toolbox->downArrow->IsHidden()) << "the toolbox is turned";
    for (int turn = 0; turn < 2; ++turn) {
      const RECT tab = toolbox->GetScreenRect();
      // The tool buttons out of sight whose place reaches into the tab,
      // where no shown control stands.
      std::vector<POINT> places;
      auto visit = [&](auto&& self, CSPanel* p, bool shown) -> void {
        shown = shown && !p->HasHiddenStyle();
        CSMessageGenerator* receiver = nullptr;
        const RECT r = p->GetScreenRect();
        const RECT in{std::max(r.left, tab.left), std::max(r.top, tab.top), std::min(r.right, tab.right),
                      std::min(r.bottom, tab.bottom)};
        if (p->GetControl() && p->GetMouseHandler(receiver) && receiver && !shown && in.left < in.right &&
            in.top < in.bottom && !ControlAt(toolbox, Centre(in)))
          places.push_back(Centre(in));
        for (CSPanel* child : p->children) self(self, child, shown);
      };
      for (CSPanel* child : toolbox->children) visit(visit, child, true);
      for (POINT p : places) {
        ++clicked;
        const auto before = State();
        Click(p);
        FullFrame();
        EXPECT_EQ(paneltest::Changes(before, State()), "") << "a click at (" << p.x << "," << p.y << ")";
      }
      // Turned to its last rows.
      for (int i = 0; i < 40 && !toolbox->downArrow->IsHidden(); ++i) Click(Centre(toolbox->downArrow->GetScreenRect()));
      FullFrame();
      ASSERT_GT(toolbox->firstRow, 0);
    }
  }
  EXPECT_GT(clicked, 0) << "the toolbox is turned: tools stand out of sight inside it";
}

}  // namespace
