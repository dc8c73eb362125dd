// A choice list of the running program works by two plain clicks, as every
// desktop list does: a click on its face opens it and it stays open; a click
// on an entry picks it (one undo step); Escape, a click outside or a second
// click on the face closes it with nothing picked. Pressing on the face,
// dragging onto an entry and letting go still picks. All through the main
// window's mouse messages at screen positions, at two window sizes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/CUndoManager.h"
#include "gui/CGuiFrontEnd.h"
#include "platform/win32/Keys.h"
#include "panels/AppCommands.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"
#include "render/CD3DApplication.h"
#include "tests/gui/FindPanel.h"
#include "tests/app/WorkspaceFixture.h"

namespace {

class ChoiceListClick : public WorkspaceFixture {
 protected:
  // A proxy of a lathe: the action panel shows its chooser of proxy kinds.
  void MakeProxy(int width, int height) {
    ResizeWindow(width, height);
    UINT w = 0, h = 0;
    GetBackBufferSize(w, h);
    ASSERT_EQ(static_cast<int>(w), width);
    ASSERT_EQ(static_cast<int>(h), height);
    CreateFromScriptedProfile("Lathe");
    Frame();
    AppControl* proxy = GetAppCommands()->Find("DUPLICATE_PROXY");
    ASSERT_NE(proxy, nullptr);
    proxy->RunPreExecute();
    proxy->Execute();
    FullFrame();
    FullFrame();
    chooser = dynamic_cast<ChoiceControl*>(FindBound(FindMenuPanel("dialog"), "ACTION_PROXY_CHOICE"));
    ASSERT_NE(chooser, nullptr) << "the action panel shows the proxy chooser";
    ASSERT_FALSE(chooser->IsHidden());
    const RECT r = chooser->GetScreenRect();
    ASSERT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height) << "the chooser is on screen";
    for (int i = 0; i < chooser->GetItemCount() && rails < 0; ++i)
      if (chooser->GetItemText(i) == "Array Rails") rails = i;
    ASSERT_GE(rails, 0);
  }
  std::string Kind() {
    CEditAction* item = GetSelectedActionItem();
    return item && item->GetAction() ? item->GetAction()->typeName : std::string();
  }
  POINT Face() { return Centre(chooser->GetScreenRect()); }
  // The middle of entry i of the open list, where a person sees it.
  POINT Entry(int i) {
    const POINT origin = chooser->GetPopupOrigin();
    const CSSize item = chooser->GetItemSize();
    return POINT{origin.x + item.w / 2, origin.y + i * item.h + item.h / 2};
  }
  bool Open() { return chooser->isOpen && manager->dragControl == chooser; }

  ChoiceControl* chooser = nullptr;
  int rails = -1;
};

const struct {
  int width, height;
} kSizes[] = {{1152, 842}, {900, 650}};

TEST_F(ChoiceListClick, AClickOpensTheListAndAClickOnAnEntryPicksIt) {
  for (const auto& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    MakeProxy(size.width, size.height);
    if (HasFatalFailure()) return;
    const std::string before = Kind();
    ASSERT_NE(before, "Array Rails");
    Click(Face());
    FullFrame();
    ASSERT_TRUE(Open()) << "a plain click leaves the list open";
    ASSERT_EQ(Kind(), before) << "opening picks nothing";
    // The pointer over an entry lights it.
    Mouse(WM_MOUSEMOVE, 0, Entry(rails));
    EXPECT_EQ(chooser->hoverIndex, rails);
    const int undoBefore = GetUndoManager()->GetCount();
    Click(Entry(rails));
    FullFrame();
    EXPECT_EQ(Kind(), "Array Rails");
    EXPECT_EQ(GetUndoManager()->GetCount(), undoBefore + 1) << "one undo step";
    EXPECT_FALSE(Open());
  }
}

TEST_F(ChoiceListClick, EscapeAClickOutsideOrOnTheFaceClosesItUnpicked) {
  const struct {
    const char* how;
    std::function<void()> close;
  } cases[] = {
      {"Escape", [this] { Key(VK_ESCAPE); }},
      {"the face", [this] { Click(Face()); }},
      // Over a view: the click only closes the list.
      {"outside", [this] { Click(Centre(manager->viewArea)); }},
      {"the right button", [this] {
         Mouse(WM_RBUTTONDOWN, MK_RBUTTON, Entry(rails));
         Mouse(WM_RBUTTONUP, 0, Entry(rails));
       }},
  };
  for (const auto& size : kSizes) {
    MakeProxy(size.width, size.height);
    if (HasFatalFailure()) return;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + ", " + c.how);
      const std::string before = Kind();
      Click(Face());
      FullFrame();
      ASSERT_TRUE(Open());
      const int undoBefore = GetUndoManager()->GetCount();
      c.close();
      FullFrame();
      EXPECT_FALSE(Open());
      EXPECT_EQ(Kind(), before);
      EXPECT_EQ(GetUndoManager()->GetCount(), undoBefore);
      // The next click on the face opens it again.
      Click(Face());
      FullFrame();
      EXPECT_TRUE(Open());
      Key(VK_ESCAPE);
    }
  }
}

TEST_F(ChoiceListClick, PressDragAndReleaseStillPicks) {
  for (const auto& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    MakeProxy(size.width, size.height);
    if (HasFatalFailure()) return;
    const int undoBefore = GetUndoManager()->GetCount();
    Drag(Face(), Entry(rails));
    EXPECT_EQ(Kind(), "Array Rails");
    EXPECT_EQ(GetUndoManager()->GetCount(), undoBefore + 1);
    EXPECT_FALSE(Open());
  }
}

// Near the window's foot the list is moved up onto the screen, over its own
// face: the release of the press that opened it lands on an entry, and
// still picks nothing, however the pointer trembles on the way; a second
// click on an entry picks it, and a drag from the face onto another entry
// picks that one.
TEST_F(ChoiceListClick, NearTheFootTheOpeningPressPicksNothing) {
  const struct {
    const char* how;
    std::vector<POINT> steps;  // from the face's middle, with the button held
  } presses[] = {
      {"a click", {}},
      {"a tremble", {{1, 0}, {1, 1}, {0, 1}, {0, 0}}},
      {"a hairpin", {{3, 0}, {-2, 0}, {0, 0}}},
  };
  for (const auto& size : {std::pair{1600, 1000}, std::pair{1152, 842}, std::pair{900, 650}}) {
    MakeProxy(size.first, size.second);
    if (HasFatalFailure()) return;
    // The action panel dragged down by its grip, until the chooser's face
    // lies just above the window's foot.
    CSMenuPanel* panel = FindMenuPanel("dialog");
    ASSERT_NE(panel, nullptr);
    const RECT grip = panel->dragControl->GetScreenRect();
    const int down = size.second - 3 - chooser->GetScreenRect().bottom;
    Drag(Centre(grip), POINT{Centre(grip).x, Centre(grip).y + down});
    FullFrame();
    const RECT face = chooser->GetScreenRect();
    // The window keeps the panel above its status strip: the chooser comes
    // as low as it may, and its list no longer fits below it.
    ASSERT_GE(face.bottom, size.second - 60) << "the chooser stands at the foot of the window";
    ASSERT_LT(chooser->GetPopupOrigin().y, face.bottom) << "the list lies over the face";
    for (const auto& press : presses) {
      SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second) + ", " + press.how);
      const std::string before = Kind();
      const POINT at = Face();
      ASSERT_GE(chooser->ItemAt(at), 0) << "an entry is drawn where the face was pressed";
      Mouse(WM_MOUSEMOVE, 0, at);
      Mouse(WM_LBUTTONDOWN, MK_LBUTTON, at);
      for (POINT step : press.steps) Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{at.x + step.x, at.y + step.y});
      Mouse(WM_LBUTTONUP, 0, at);
      FullFrame();
      EXPECT_EQ(Kind(), before) << "the press that opened the list picked";
      EXPECT_TRUE(Open()) << "the list stays open for the next click";
      Key(VK_ESCAPE);
    }
    // The next click on an entry picks it.
    Click(Face());
    FullFrame();
    ASSERT_TRUE(Open());
    Click(Entry(rails));
    FullFrame();
    EXPECT_EQ(Kind(), "Array Rails");
    EXPECT_FALSE(Open());
    // The pick built the action panel anew: its chooser is another widget.
    chooser = dynamic_cast<ChoiceControl*>(FindBound(FindMenuPanel("dialog"), "ACTION_PROXY_CHOICE"));
    ASSERT_NE(chooser, nullptr);
    // A drag from the face onto another entry picks that one.
    const int other = chooser->ItemAt(Face()) == 0 ? 1 : 0;
    const std::string name = chooser->GetItemText(other);
    Drag(Face(), Entry(other));
    EXPECT_EQ(Kind(), name);
    EXPECT_FALSE(Open());
  }
}

// Over an open list of choices, or the open grid of a texture picker, the
// tool tip is the list's own (none): never that of a control the list hides.
TEST_F(ChoiceListClick, AnOpenListHidesTheToolTipsBeneathIt) {
  MakeProxy(1152, 842);
  if (HasFatalFailure()) return;
  // The action panel dragged by its grip beside the right side bar: its
  // list reaches over the controls of the side bar's panel.
  CSMenuPanel* panel = FindMenuPanel("dialog");
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(Right(), nullptr);
  const POINT grip = Centre(panel->dragControl->GetScreenRect());
  const RECT bar = Right()->GetScreenRect();
  Drag(grip, POINT{grip.x + bar.left - 4 - panel->GetScreenRect().right, grip.y - panel->GetScreenRect().top + bar.top + 40});
  FullFrame();
  ASSERT_GT(chooser->GetListRect().right, bar.left) << "the list reaches over the side bar";
  CGuiWorkspace* workspace = GetGuiWorkspace();
  // The places of a list where, while it is closed, a control shows a tip.
  auto tipped = [&](CSMultiButtonControl* list) {
    std::vector<POINT> out;
    const POINT origin = list->GetPopupOrigin();
    const CSSize shape = list->GetGridShape(), item = list->GetItemSize();
    // Each entry's middle and its two ends.
    for (int i = 0; i < list->GetItemCount(); ++i)
      for (int x : {2, item.w / 2, item.w - 3}) {
        const POINT p{origin.x + (i % shape.w) * item.w + x, origin.y + (i / shape.w) * item.h + item.h / 2};
        std::string tip;
        if (!RectContains(list->GetScreenRect(), p) && workspace->GetToolTipAt(p, tip) && !tip.empty())
          out.push_back(p);
      }
    return out;
  };
  const struct {
    const char* what;
    CSMultiButtonControl* list;
    std::function<void()> open, close;
  } cases[] = {
      {"the proxy chooser", chooser, [&] { Click(Face()); }, [&] { Key(VK_ESCAPE); }},
      {"the texture picker", FindKind<CSMultiImageMapButton>(Named("PANEL_OBJECT_PROPERTIES")),
       [&] {
         // The grid opens at the first step of the held button.
         CSMultiButtonControl* picker = FindKind<CSMultiImageMapButton>(Named("PANEL_OBJECT_PROPERTIES"));
         const POINT at = Centre(picker->GetScreenRect());
         Mouse(WM_MOUSEMOVE, 0, at);
         Mouse(WM_LBUTTONDOWN, MK_LBUTTON, at);
         Mouse(WM_MOUSEMOVE, MK_LBUTTON, POINT{at.x + 1, at.y});
       },
       [&] {
         CSMultiButtonControl* picker = FindKind<CSMultiImageMapButton>(Named("PANEL_OBJECT_PROPERTIES"));
         Mouse(WM_LBUTTONUP, 0, Centre(picker->GetScreenRect()));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(c.list, nullptr);
    // The object panel in front of its dock, for the texture picker.
    Send("!GUIManager:HidePanel:2,0");
    FullFrame();
    const std::vector<POINT> points = tipped(c.list);
    ASSERT_FALSE(points.empty()) << "the list opens over controls that have tool tips";
    c.open();
    FullFrame();
    ASSERT_TRUE(c.list->isOpen);
    for (POINT p : points) {
      std::string tip;
      const bool shown = workspace->GetToolTipAt(p, tip);
      EXPECT_TRUE(!shown || tip.empty()) << "at (" << p.x << "," << p.y << ") the tip \"" << tip
                                         << "\" of a control beneath the list";
    }
    c.close();
    FullFrame();
    EXPECT_FALSE(c.list->isOpen);
    std::string tip;
    EXPECT_TRUE(workspace->GetToolTipAt(points.front(), tip) && !tip.empty()) << "closed, the tips show again";
  }
}

}  // namespace
