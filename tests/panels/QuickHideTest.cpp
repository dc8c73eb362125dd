// Quick Hide Panels (Tab) in the running program, pressed through the input
// router: whatever hid the workspace, the key brings the menu strip, the
// tool bar and the toolbox back.
#include <gtest/gtest.h>

#include <string>

#include "app/CEditItem.h"
#include "app/CScene.h"
#include "gui/CSWindowsGUI.h"
#include "panels/AppControl.h"
#include "platform/win32/Keys.h"
#include "tests/app/WorkspaceFixture.h"

namespace {

class QuickHide : public WorkspaceFixture {
 protected:
  // The menu strip is drawn and its first entry takes clicks at its middle.
  bool MenuStripShown() {
    CSPanel* strip = manager->topMenuPanel;
    if (!strip || strip->IsHidden() || manager->hideAll) return false;
    CSPanel* entry = FirstEntry(strip);
    CSMessageGenerator* receiver = nullptr;
    return entry && FindGuiMouseTarget(Centre(entry->GetScreenRect()), receiver) && receiver;
  }
  static CSPanel* FirstEntry(CSPanel* panel) {
    for (CSPanel* child : panel->children) {
      if (child->IsHidden()) continue;
      if (child->GetControl()) return child;
      if (CSPanel* found = FirstEntry(child)) return found;
    }
    return nullptr;
  }
  int TableIndex(CSPanel* panel) {
    for (int i = 0; i < table->count; ++i)
      if (table->panels[i] == panel) return i;
    return -1;
  }
};

TEST_F(QuickHide, TabBringsTheWorkspaceBackWhileAFieldTakesTheTyping) {
  CreateFromScriptedProfile("Lathe");
  FullFrame();
  CEditItem* lathe = GetScene()->GetSelectedItem();
  ASSERT_NE(lathe, nullptr);
  const std::string name = lathe->properties.name;
  CSPanel* field = FindBound(manager->toolbarPanel, "OBJECT_NAME");
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(MenuStripShown());
  Key(VK_TAB);
  ASSERT_FALSE(MenuStripShown()) << "Tab hides the panels";
  Key(VK_TAB);
  ASSERT_TRUE(MenuStripShown());

  // Typing into the name field, then Tab: the typing is kept and the key
  // hides the panels; pressed again it shows them.
  Click(Centre(field->GetScreenRect()));
  FullFrame();
  Key('B');
  Key(VK_TAB);
  EXPECT_EQ(lathe->properties.name, name + "b") << "the typing was kept";
  EXPECT_FALSE(MenuStripShown());
  Key(VK_TAB);
  EXPECT_TRUE(MenuStripShown()) << "Tab did not bring the panels back";
  EXPECT_FALSE(FindBound(manager->toolbarPanel, "OBJECT_NAME")->IsHidden());
}

TEST_F(QuickHide, TabBringsBackAMenuStripHiddenOnItsOwn) {
  const int index = TableIndex(manager->topMenuPanel);
  ASSERT_GE(index, 0);
  // As a recorded script may do.
  Send("!GUIManager:HidePanel:" + std::to_string(index) + ",1");
  FullFrame();
  ASSERT_FALSE(MenuStripShown());
  Key(VK_TAB);
  EXPECT_TRUE(MenuStripShown()) << "the first Tab did not bring the menu strip back";
  // And Quick Hide goes on toggling as before.
  Key(VK_TAB);
  EXPECT_FALSE(MenuStripShown());
  Key(VK_TAB);
  EXPECT_TRUE(MenuStripShown());
}

}  // namespace
