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
#include "platform/win32/Keys.h"
#include "panels/AppCommands.h"
#include "panels/MenuButtons.h"
#include "panels/MenuPanels.h"
#include "procedural/Action.h"
#include "procedural/CEditAction.h"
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

}  // namespace
