// The one scene tree: rebuilt from parent ids, walked by the scene, asked for
// group membership, and changed by the group and parent commands.
#include <filesystem>

#include "MiscTestSupport.h"

namespace {

class SceneTree : public MiscFixture {};

}  // namespace

TEST_F(SceneTree, AChildListedBeforeItsParentEndsUpUnderIt) {
  Add(3, 2);  // child of 2, listed first
  Add(1);
  Add(2, 1);
  Add(4, 3);
  Add(5, 99);  // parent missing: top level
  Add(6, 6);   // names itself: top level
  misc.RebuildSceneTree();
  EXPECT_EQ(TreeText(), "1 >2 >>3 >>>4 5 6");
  EXPECT_EQ(misc.GetSceneTree().FindParentItem(ById(3)), ById(2));
  EXPECT_EQ(misc.GetSceneTree().FindParentItem(ById(1)), nullptr);
  EXPECT_EQ(misc.GetSceneTree().FindNode(ById(4))->item, ById(4));
  PlainItem outside;
  EXPECT_EQ(misc.GetSceneTree().FindNode(&outside), nullptr);
  EXPECT_EQ(misc.GetSceneTree().FindParentItem(&outside), nullptr);
}

TEST_F(SceneTree, AParentLoopFromADamagedFileStillGivesATree) {
  Add(1, 2);
  Add(2, 1);
  Add(3, 1);
  misc.RebuildSceneTree();
  // Every item appears once; none is lost.
  EXPECT_EQ(TreeText(), "2 >1 >>3");
}

TEST_F(SceneTree, TheScenesWalksFollowTheSameTree) {
  PlainItem* a = Add(1);
  Add(2, 1);
  Add(3);
  misc.RebuildSceneTree();
  // The scene walks the tree as last rebuilt; a change shows after a rebuild.
  a->group.SetParentId(3);
  EXPECT_EQ(TreeText(), "1 >2 3");
  misc.RebuildSceneTree();
  EXPECT_EQ(TreeText(), "3 >1 >>2");
  std::vector<int32_t> visited;
  VisitSceneTree([&](CEditItem* item) { visited.push_back(item->GetId()); });
  EXPECT_EQ(visited, (std::vector<int32_t>{3, 1, 2}));
  // Selecting everything takes the tree's order.
  Send("!Scene:SelectAll:All");
  std::vector<int32_t> selected;
  for (CEditItem* item : scene.selection.Items()) selected.push_back(item->GetId());
  EXPECT_EQ(selected, (std::vector<int32_t>{3, 1, 2}));
}

TEST_F(SceneTree, GroupMembershipIsStrictlyBelowASelectedItem) {
  PlainItem* group = Add(1);
  PlainItem* child = Add(2, 1);
  PlainItem* grandchild = Add(3, 2);
  PlainItem* other = Add(4);
  misc.RebuildSceneTree();
  scene.SelectOnly(group);
  EXPECT_FALSE(misc.FindInSceneTree(group));
  EXPECT_TRUE(misc.FindInSceneTree(child));
  EXPECT_TRUE(grandchild->IsInSelectedGroup());
  EXPECT_FALSE(other->IsInSelectedGroup());
  scene.SelectOnly(child);
  EXPECT_FALSE(group->IsInSelectedGroup());
  EXPECT_TRUE(grandchild->IsInSelectedGroup());
}

TEST_F(SceneTree, ProxiesAreCountedOnTheirTarget) {
  PlainItem* target = Add(1);
  PlainItem* lonely = Add(2);
  CEditProxy* p1 = Add<CEditProxy>(3);
  CEditProxy* p2 = Add<CEditProxy>(4);
  CEditProxy* broken = Add<CEditProxy>(5);
  p1->targetId = 1;
  p2->targetId = 1;
  broken->targetId = 42;  // names no item
  misc.RebuildSceneTree();
  EXPECT_EQ(target->proxyCount, 2);
  EXPECT_EQ(lonely->proxyCount, 0);
  // Counts are recomputed, not accumulated.
  p2->targetId = 2;
  misc.RebuildSceneTree();
  EXPECT_EQ(target->proxyCount, 1);
  EXPECT_EQ(lonely->proxyCount, 1);
}

TEST_F(SceneTree, GroupingPutsTheNodeWhereTheItemsWere) {
  Add(1);  // P
  PlainItem* a = Add(2, 1);
  PlainItem* b = Add(3, 1);
  misc.RebuildSceneTree();
  scene.SelectOnly(a);
  scene.AddToSelection(b);
  probe.Clear();
  Send("!Misc:Group:Group");
  ASSERT_EQ(scene.items.size(), 4u);
  CEditItem* node = scene.items.back();
  EXPECT_NE(dynamic_cast<CEditNode*>(node), nullptr);
  EXPECT_EQ(node->GetId(), 4);
  EXPECT_EQ(node->group.GetParentId(), 1);
  EXPECT_EQ(a->group.GetParentId(), 4);
  EXPECT_EQ(b->group.GetParentId(), 4);
  EXPECT_EQ(scene.GetSelectionCount(), 1);
  EXPECT_EQ(scene.GetSelectedItem(), node);
  EXPECT_EQ(TreeText(), "1 >4 >>2 >>3");
  EXPECT_EQ(probe.Redraw(), 7u);
  EXPECT_GE(probe.Frames(), 1);

  // Ungrouping lifts the node's members to the top; the node stays.
  Send("!Misc:Group:Ungroup");
  EXPECT_EQ(a->group.GetParentId(), -1);
  EXPECT_EQ(b->group.GetParentId(), -1);
  EXPECT_EQ(TreeText(), "1 >4 2 3");
}

TEST_F(SceneTree, GroupingAnItemWithItsSelectedParentMakesNoLoop) {
  PlainItem* parent = Add(1);
  PlainItem* child = Add(2, 1);
  misc.RebuildSceneTree();
  scene.SelectOnly(parent);
  scene.AddToSelection(child);  // the current item; its parent is being grouped too
  Send("!Misc:Group:Group");
  CEditItem* node = scene.items.back();
  EXPECT_EQ(node->group.GetParentId(), -1);
  EXPECT_EQ(TreeText(), "3 >1 >2");
  EXPECT_EQ(parent->group.GetParentId(), 3);
  EXPECT_EQ(child->group.GetParentId(), 3);
}

TEST_F(SceneTree, GroupingWithoutACurrentItemDoesNothing) {
  Add(1);
  misc.RebuildSceneTree();
  Send("!Misc:Group:Group");
  EXPECT_EQ(scene.items.size(), 1u);
}

TEST_F(SceneTree, SetParentRefusesTheItemItselfAndItsDescendants) {
  PlainItem* a = Add(1);
  Add(2, 1);
  Add(3, 2);
  PlainItem* other = Add(4);
  misc.RebuildSceneTree();
  scene.SelectOnly(a);
  struct Case {
    const char* argument;
    int32_t parentAfter;
  } cases[] = {
      {"1", -1},   // itself
      {"2", -1},   // its child
      {"3", -1},   // its grandchild
      {"x", -1},   // not a number
      {"-2", -1},  // no such id form
      {"4", 4},    // another item
      {"77", 77},  // any id, as stored in files
      {"-1", -1},  // back to the top level
  };
  for (const Case& k : cases) {
    Send(std::string("!Misc:SetParent:") + k.argument);
    EXPECT_EQ(a->group.GetParentId(), k.parentAfter) << k.argument;
  }
  // The tree never loses the subtree.
  EXPECT_EQ(TreeText(), "1 >2 >>3 4");
  // Re-parenting the other way is fine.
  scene.SelectOnly(other);
  Send("!Misc:SetParent:3");
  EXPECT_EQ(other->group.GetParentId(), 3);
  EXPECT_EQ(TreeText(), "1 >2 >>3 >>>4");
  EXPECT_FALSE(misc.SetParentOfCurrent(4));  // itself, directly
}

TEST_F(SceneTree, HidingAGroupHidesItsSubtreeAndAPlainItemAlone) {
  CEditNode* node = Add<CEditNode>(1);
  PlainItem* member = Add(2, 1);
  PlainItem* deep = Add(3, 2);
  PlainItem* closed = Add(4);
  PlainItem* inClosed = Add(5, 4);
  closed->SetFlag(kItemClosedGroup, true);
  misc.RebuildSceneTree();
  SetHiddenRecursive(member, true);
  EXPECT_TRUE(member->TestFlag(kItemHidden));
  EXPECT_FALSE(deep->TestFlag(kItemHidden));
  SetHiddenRecursive(node, true);
  EXPECT_TRUE(node->TestFlag(kItemHidden));
  EXPECT_TRUE(deep->TestFlag(kItemHidden));
  SetHiddenRecursive(node, false);
  EXPECT_FALSE(member->TestFlag(kItemHidden));
  SetHiddenRecursive(closed, true);
  EXPECT_TRUE(inClosed->TestFlag(kItemHidden));
  std::vector<int32_t> subtree;
  VisitSceneSubtree(ById(2), [&](CEditItem* item) { subtree.push_back(item->GetId()); });
  EXPECT_EQ(subtree, (std::vector<int32_t>{2, 3}));
}

TEST_F(SceneTree, UsedLayersIgnoreLayersAboveThirtyOne) {
  Add(1)->SetLayer(0);
  Add(2)->SetLayer(5);
  Add(3)->SetLayer(31);
  Add(4)->SetLayer(200);
  BYTE used[32];
  std::fill_n(used, 32, 9);
  GetUsedLayerFlags(used);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(used[i], (i == 0 || i == 5 || i == 31) ? 1 : 0) << i;
}

TEST_F(SceneTree, EmptyingTheSceneForgetsTheNodes) {
  Add(1);
  Add(2, 1);
  misc.RebuildSceneTree();
  scene.RemoveAllItems(true);
  EXPECT_TRUE(misc.GetSceneTree().children.empty());
  EXPECT_EQ(TreeText(), "");
}

TEST_F(SceneTree, AMergedFileJoinsTheTreeUnderItsNewIds) {
  // Groups of nodes (the item kind every build reads back).
  Add<CEditNode>(1);
  Add<CEditNode>(2, 1);
  misc.RebuildSceneTree();
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "misc_tree_merge.vrl";
  ASSERT_TRUE(scene.WriteModelFile(path.string()));
  // Merging the same file again: the copies are renumbered 3 and 4, and the
  // tree shows them under their new ids, not the ids the file held.
  ASSERT_TRUE(scene.OpenFile(path.string(), false));
  std::filesystem::remove(path);
  ASSERT_EQ(scene.items.size(), 4u);
  EXPECT_EQ(scene.items[3]->group.GetParentId(), 3);
  EXPECT_EQ(TreeText(), "1 >2 3 >4");
}
