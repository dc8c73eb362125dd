// The wheel turned over an open menu stays with the menu: the view that
// lies under the menu does not zoom. Driven through the main frame on the
// running program's workspace, as a person's mouse drives it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gui/CViewLayout.h"
#include "panels/MenuPanels.h"
#include "tests/app/WorkspaceFixture.h"
#include "tools/CSView.h"
#include "tools/ToolViewAccess.h"

namespace {

class MenuWheel : public WorkspaceFixture {
 protected:
  // The popup menu a strip title opened.
  static CSMenuPanel* OpenedBy(CSPanel* title) {
    for (CSPanel* child : title->children)
      if (auto* menu = dynamic_cast<CSMenuPanel*>(child); menu && !menu->IsHidden() && menu->IsOpenPopup()) return menu;
    return nullptr;
  }
  CS3DView* View() { return As3DView(GetViewLayout()->GetActiveView(0)); }
};

TEST_F(MenuWheel, TheWheelOverAnOpenMenuLeavesTheViewBeneathAlone) {
  ASSERT_NE(View(), nullptr);
  for (const char* id : {"ACTION_MENU", "EDIT_MENU", "WINDOW_MENU"}) {
    SCOPED_TRACE(id);
    CSPanel* title = FindBound(manager->topMenuPanel, id);
    ASSERT_NE(title, nullptr);
    Click(Centre(title->GetScreenRect()));
    FullFrame();
    CSMenuPanel* menu = OpenedBy(title);
    ASSERT_NE(menu, nullptr) << "the click opened no menu";
    // A point of the menu that stands over the view.
    const RECT m = menu->GetScreenRect(), v = View()->GetRect();
    const POINT over{(std::max(m.left, v.left) + std::min(m.right, v.right)) / 2, (std::max(m.top, v.top) + m.bottom) / 2};
    ASSERT_TRUE(over.x > v.left && over.x < v.right && over.y > v.top && over.y < v.bottom) << "the menu covers no view";
    const float zoom = View()->camera.zoom;
    const CVec3 eye = View()->camera.eye;
    for (int notch : {-1, -1, 1, -1}) Wheel(over, notch);
    EXPECT_EQ(View()->camera.zoom, zoom);
    EXPECT_EQ(View()->camera.eye.x, eye.x);
    EXPECT_EQ(View()->camera.eye.y, eye.y);
    EXPECT_EQ(View()->camera.eye.z, eye.z);
    Key(VK_ESCAPE);
    EXPECT_EQ(OpenedBy(title), nullptr);
    // The same wheel over the open view zooms it.
    Wheel(over, -1);
    EXPECT_NE(View()->camera.zoom, zoom) << "the wheel over the view does not zoom it";
  }
}

}  // namespace
