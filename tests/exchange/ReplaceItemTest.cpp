// Replacing the current item, as undo of a changed item does it.
#include "MiscTestSupport.h"

namespace {

// Swaps the current item for another object, through undo and directly, and checks what the
// newcomer takes over: list position, id, name, parent and selection. Undo tests save a state,
// change or delete the item, and then send the undo command. The tree is rebuilt after items are
// added, because parent lookups use it as last rebuilt.
class ReplaceItem : public MiscFixture {};

}  // namespace

TEST_F(ReplaceItem, UndoOfAChangedItemBringsItBackInPlace) {
  Add(1, -1, "Group");
  PlainItem* item = Add(2, 1, "Leg 2");
  Add(3);
  item->value = 10;
  misc.RebuildSceneTree();
  scene.SelectOnly(item);
  Send("!UndoManager:SaveEditItem:Bend");
  ASSERT_EQ(undo.GetCount(), 1);

  item->value = 99;
  item->SetFlag(kItemLocked, true);
  item->properties.name = "Leg 2 bent";  // renamed since: the undo gives the name it had back
  // Clearing the selection shows that undo finds its item without it and selects the restored one
  // itself.
  scene.SelectOnly(nullptr);
  Send("!Misc:Edit:Undo");

  ASSERT_EQ(scene.items.size(), 3u);
  auto* restored = dynamic_cast<PlainItem*>(scene.items[1]);  // same list position
  ASSERT_NE(restored, nullptr);
  // From here the old pointer serves only as an address to compare with, as another object has
  // taken its place.
  EXPECT_NE(restored, item);
  EXPECT_EQ(restored->value, 10);
  EXPECT_EQ(restored->GetId(), 2);
  EXPECT_EQ(restored->group.GetParentId(), 1);
  EXPECT_EQ(restored->properties.name, "Leg 2");
  EXPECT_FALSE(restored->TestFlag(kItemLocked));  // the flag word as it was at the save
  EXPECT_EQ(restored->fullRebuilds, 1);
  EXPECT_EQ(scene.GetSelectedItem(), restored);
  EXPECT_EQ(scene.GetSelectionCount(), 1);
  EXPECT_EQ(misc.GetSceneTree().FindParentItem(restored), ById(1));
  EXPECT_EQ(TreeText(), "1 >2 3");
  EXPECT_EQ(undo.GetCount(), 0);
}

// The saved state belongs to id 1, which is deleted before the undo. Item 2 must neither be
// overwritten nor become selected.
TEST_F(ReplaceItem, UndoOfAnItemThatIsGoneLeavesTheSceneAlone) {
  PlainItem* item = Add(1);
  Add(2);
  misc.RebuildSceneTree();
  undo.SaveItemModify(item, "Move");
  scene.DeleteItemById(1);
  Send("!Misc:Edit:Undo");
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(scene.items[0]->GetId(), 2);
  EXPECT_FALSE(scene.HasSelection());
}

TEST_F(ReplaceItem, ReplacingNeedsACurrentItemAndANewOne) {
  PlainItem* a = Add(1);
  misc.RebuildSceneTree();
  // Refused calls leave this object with the test, so the same one can be used for the call that
  // succeeds. It starts with id 5 and ends with id 1, that of the item it replaces.
  auto* fresh = new PlainItem(5);
  EXPECT_FALSE(misc.ReplaceCurrentItem(fresh));  // nothing selected: the caller keeps it
  scene.SelectOnly(a);
  EXPECT_FALSE(misc.ReplaceCurrentItem(nullptr));
  EXPECT_FALSE(misc.ReplaceCurrentItem(a));
  // Both records are cleared so that the checks below see only what the successful replacement
  // asked for.
  probe.Clear();
  GetViewRedrawMask().Clear();
  EXPECT_TRUE(misc.ReplaceCurrentItem(fresh));
  EXPECT_EQ(scene.items[0], fresh);
  EXPECT_EQ(fresh->GetId(), 1);
  EXPECT_EQ(fresh->properties.name, "Item1");
  EXPECT_EQ(scene.GetSelectedItem(), fresh);
  EXPECT_EQ(probe.Redraw(), 7u);
  EXPECT_EQ(GetViewRedrawMask().primary, 0xFFFFFFFFu);
}

TEST_F(ReplaceItem, TheCurrentItemIsMarkedAndRebuiltForTheCurves) {
  PlainItem* a = Add(1);
  // Cleared first, so that the 1 found later must come from the marking.
  a->needsRebuild = 0;
  EXPECT_EQ(misc.MarkCurrentItemDirty(), nullptr);
  misc.RebuildCurrentItem();
  EXPECT_EQ(a->rebuilds, 0);
  scene.SelectOnly(a);
  EXPECT_EQ(misc.MarkCurrentItemDirty(), a);
  EXPECT_EQ(a->needsRebuild, 1);
  misc.RebuildCurrentItem();
  EXPECT_EQ(a->fullRebuilds, 1);
}
