#include "panels/GroupsPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "PanelTestSupport.h"
#include "app/CModalMgr.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "tests/app/PlainTestItem.h"

namespace {

class Item : public PlainTestItem {
 public:
  CEditItem* Clone() override { return new Item(*this); }
  void Rebuild(CEditItem*, bool) override {}
};

// Items 1 to 4: 1 holds 2, 2 holds 3; 4 stands alone.
class GroupsFixture : public paneltest::BusFixture {
 protected:
  void SetUp() override {
    BusFixture::SetUp();
    for (int id = 1; id <= 4; ++id) {
      auto* item = new Item;
      item->group.SetId(id);
      item->properties.name = "Item" + std::to_string(id);
      scene.items.push_back(item);
    }
    scene.items[1]->group.SetParentId(1);
    scene.items[2]->group.SetParentId(2);
    misc.RebuildSceneTree();
    display.SetHidden(false);
    display.rect = {0, 0, 200, 300};
    row = GuiDraw::GetTextHeight();
  }
  POINT Row(int index, int x = 100) { return {x, index * row + row / 2}; }
  CEditItem* ItemOf(int id) { return scene.items[id - 1]; }

  CScene scene;
  CMisc misc;
  CModalMgr modal;
  CSGroupDisplay display;
  int row = 14;
};

TEST_F(GroupsFixture, RowsFollowTheTree) {
  EXPECT_EQ(display.ItemAt(Row(0)), ItemOf(1));
  EXPECT_EQ(display.ItemAt(Row(2)), ItemOf(3));
  EXPECT_EQ(display.ItemAt(Row(3)), ItemOf(4));
  EXPECT_EQ(display.ItemAt(Row(4)), nullptr);
  EXPECT_EQ(display.ItemAt({500, 5}), nullptr);
}

TEST_F(GroupsFixture, PressSelectsThroughTheBus) {
  paneltest::LeftDrag(display, {Row(3), Row(3)});
  EXPECT_EQ(log, (std::vector<std::string>{"Scene:SelectItem:4"}));
  log.clear();
  paneltest::LeftDrag(display, {Row(6), Row(6)});
  EXPECT_EQ(log, (std::vector<std::string>{"Scene:Select:None"}));
}

TEST_F(GroupsFixture, DragOntoEmptySpaceMovesToTheTopLevel) {
  scene.SelectOnly(ItemOf(3));
  paneltest::LeftDrag(display, {Row(2), Row(5), Row(6)});
  // The "Misc" object took the line and moved the item.
  EXPECT_EQ(ItemOf(3)->group.GetParentId(), -1);
}

TEST_F(GroupsFixture, DropOntoItselfOrItsOwnSubtreeSendsNothing) {
  scene.SelectOnly(ItemOf(1));
  paneltest::LeftDrag(display, {Row(0), Row(1), Row(2)});  // onto a grandchild
  scene.SelectOnly(ItemOf(1));
  paneltest::LeftDrag(display, {Row(0, 120), Row(0, 130), Row(0, 140)});  // onto itself
  EXPECT_EQ(ItemOf(1)->group.GetParentId(), -1);
  EXPECT_EQ(ItemOf(2)->group.GetParentId(), 1);
  EXPECT_EQ(ItemOf(3)->group.GetParentId(), 2);
  scene.SelectOnly(ItemOf(3));
  paneltest::LeftDrag(display, {Row(2), Row(3)});  // onto an unrelated item
  EXPECT_EQ(ItemOf(3)->group.GetParentId(), 4);
}

// The display changes no flag itself: each row a stroke changes is one bus
// line, after one undo record for the whole stroke; rows that are already as
// the stroke makes them send nothing.
TEST_F(GroupsFixture, EyeAndFreezeStrokesAreBusLinesAfterOneUndoRecord) {
  struct Stroke {
    int x;                   // the eye or the freeze column
    DWORD flagBefore;        // set on item 4 before the stroke
    std::vector<POINT> points;
    const char* undo;
    std::set<std::string> lines;
  };
  const Stroke strokes[] = {
      {5, 0, {Row(0, 5), Row(1, 5), Row(2, 5), Row(3, 5)}, "UndoManager:SaveItemFlags:Visibility",
       {"Scene:SetHidden:1,1", "Scene:SetHidden:2,1", "Scene:SetHidden:3,1", "Scene:SetHidden:4,1"}},
      {5, kItemHidden, {Row(3, 5), Row(3, 5)}, "UndoManager:SaveItemFlags:Visibility", {"Scene:SetHidden:4,0"}},
      {20, 0, {Row(3, 20), Row(3, 20)}, "UndoManager:SaveItemFlags:Freeze", {"Scene:SetFrozen:4,1"}},
      {20, 256, {Row(3, 20), Row(3, 20)}, "UndoManager:SaveItemFlags:Freeze", {"Scene:SetFrozen:4,0"}},
  };
  for (const Stroke& stroke : strokes) {
    log.clear();
    ItemOf(4)->flags = stroke.flagBefore;
    paneltest::LeftDrag(display, stroke.points);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), stroke.undo);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("UndoManager:", 0) == 0; }), 1);
    EXPECT_EQ(std::set<std::string>(log.begin() + 1, log.end()), stroke.lines);
    EXPECT_EQ(ItemOf(4)->flags, stroke.flagBefore) << "the display set a flag itself";
  }
  // A hiding stroke passes rows that are hidden already without a line.
  log.clear();
  for (int id = 2; id <= 4; ++id) ItemOf(id)->flags = kItemHidden;
  paneltest::LeftDrag(display, {Row(0, 5), Row(1, 5), Row(2, 5), Row(3, 5)});
  EXPECT_EQ(std::set<std::string>(log.begin(), log.end()),
            (std::set<std::string>{"UndoManager:SaveItemFlags:Visibility", "Scene:SetHidden:1,1"}));
}

TEST_F(GroupsFixture, SecondClickRenamesThroughTheBus) {
  scene.SelectOnly(ItemOf(4));
  paneltest::LeftDrag(display, {Row(3), Row(3)});
  ASSERT_EQ(modal.GetOwner(), static_cast<IModalTextOwner*>(&display));
  // The entry starts from the item's own name, not the row's decorated one;
  // leaving it unchanged renames nothing.
  EXPECT_EQ(display.GetText(), "Item4");
  display.SetText("Item4");
  EXPECT_EQ(log, (std::vector<std::string>{"Scene:SelectItem:4"}));
  display.SetText("Renamed");
  EXPECT_EQ(ItemOf(4)->properties.name, "Renamed");
  // The undo record comes first; both lines went through the router.
  EXPECT_EQ(log, (std::vector<std::string>{"Scene:SelectItem:4", "UndoManager:SaveSelection:Rename"}));
  // Without a selection nothing is renamed.
  scene.SelectOnly(nullptr);
  display.SetText("Other");
  EXPECT_EQ(ItemOf(4)->properties.name, "Renamed");
}

TEST_F(GroupsFixture, WheelScrollsBySnappedStepsAndNotAboveTheTop) {
  display.Wheel(-1, {10, 10});
  EXPECT_EQ(display.scroll, 14);
  display.Wheel(3, {10, 10});
  EXPECT_EQ(display.scroll, -2);
  // A part notch moves less than half a step and snaps back.
  display.Wheel(0.4f, {10, 10});
  EXPECT_EQ(display.scroll, 0);
}

TEST_F(GroupsFixture, RightClickTogglesTheGroup) {
  paneltest::BusFixture::log.clear();
  display.MouseDown(1, Row(0));
  display.MouseUp(Row(0));
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Scene:SelectItem:1");
}

}  // namespace
