// Group nodes: bounds of the members of selected groups, and a node has no
// geometry to convert.
#include "SceneTestItems.h"
#include "app/CEditNode.h"
#include "app/ItemFactory.h"

namespace {

// The fixture puts nodes and boxes into the scene, tied together by id and parent id. Group bounds
// depend on which group is selected at that moment, so the bounds tests build the tree first, then
// select, then ask for bounds. The other tests need no tree: they check a lone node's fixed
// answers and which ids the item factory makes.
class GroupNodeTest : public SceneFixture {
 protected:
  // The ids are set before the node enters the scene. A parent of -1 leaves the node outside every
  // group.
  CEditNode* AddNode(int32_t id, int32_t parent = -1) {
    auto* node = new CEditNode();
    node->group.SetId(id);
    node->group.SetParentId(parent);
    scene.AppendItem(node);
    return node;
  }
};

TEST_F(GroupNodeTest, BoundsAreThoseOfTheSelectedGroupsMembers) {
  CEditNode* node = AddNode(1);
  AddBox(2, 1)->SetBounds(CVec3(0, 0, 0), CVec3(1, 1, 1));
  AddBox(3, 1)->SetBounds(CVec3(2, 2, 2), CVec3(3, 3, 3));
  AddBox(4)->SetBounds(CVec3(-9, -9, -9), CVec3(9, 9, 9));  // not a member
  CEditNode* inner = AddNode(5, 1);
  inner->SetBounds(CVec3(-50, -50, -50), CVec3(50, 50, 50));  // nodes never count
  scene.SelectOnly(node);
  // The two member boxes span 0 to 3 on each axis, so the centre is 1.5. Box 4 and the inner node
  // are both symmetric about 0, so counting either would pull the centre to 0.
  const CVec3 c = node->GetCentre();
  EXPECT_FLOAT_EQ(c.x, 1.5f);
  EXPECT_FLOAT_EQ(c.z, 1.5f);
  // Six floats, the minimum corner before the maximum: b[0] is the lowest x and b[5] the highest
  // z.
  const float* b = node->GetBounds();
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[5], 3);
}

TEST_F(GroupNodeTest, NestedMembersCountButUnselectedGroupsAreEmpty) {
  CEditNode* outer = AddNode(1);
  AddNode(2, 1);
  // The box names group 2 as its parent, not the selected group 1, so it is found only by
  // following the parents upwards.
  AddBox(3, 2)->SetBounds(CVec3(5, 5, 5), CVec3(6, 6, 6));
  scene.SelectOnly(outer);
  outer->UpdateGroupBounds();
  EXPECT_EQ(outer->GetBounds()[0], 5);
  scene.SelectOnly(nullptr);
  outer->UpdateGroupBounds();
  // The 5 from the earlier update must not linger: with no group selected the minimum is left at
  // the huge value that stands for empty bounds.
  EXPECT_EQ(outer->GetBounds()[0], 1e14f);
}

TEST_F(GroupNodeTest, ClassValuesAndNoGeometry) {
  CEditNode node;
  EXPECT_EQ(node.ChunkId(), 0xED170014u);
  EXPECT_EQ(node.GetClassTag(), "EDITNODE");
  EXPECT_EQ(node.GetTypeName(), "Group");
  EXPECT_EQ(node.GetIconIndex(), 71);
  // rfind with position 0 tests for a prefix, so the name may carry a suffix after "Group".
  EXPECT_EQ(node.properties.name.rfind("Group", 0), 0u);
  EXPECT_EQ(node.ConvertToQuadMesh(), nullptr);
  EXPECT_EQ(node.GetMeshItem(), nullptr);
  EXPECT_EQ(node.GetTriangleCount(), 0);
  node.group.SetId(3);
  node.flags = 0x80;
  std::unique_ptr<CEditItem> copy(node.Clone());
  EXPECT_NE(dynamic_cast<CEditNode*>(copy.get()), nullptr);
  EXPECT_EQ(copy->GetId(), 3);
  EXPECT_EQ(copy->flags, 0x80u);
}

TEST_F(GroupNodeTest, FactoryKnowsItsIds) {
  struct Case {
    DWORD id;
    bool made;
  };
  const Case cases[] = {{kItemNode, true},   {kItemProxy, true},  {kItemLathe, true} /* registered here */,
                        {kItemSolid, false}, {0xED170005, false}, {0xED17000A, false},
                        {0xED170016, false}, {0, false},          {0xFFFFFFFF, false}};
  for (const Case& c : cases) {
    // A null result is an expected answer here, and the pointer frees the items that are made.
    std::unique_ptr<CEditBase> made(CreateEditItem(c.id));
    EXPECT_EQ(made != nullptr, c.made) << std::hex << c.id;
    if (made) EXPECT_EQ(made->ChunkId(), c.id);
  }
  RegisterItemClass(kItemSolid, [] { return new BoxItem(); });  // solids stay unread
  EXPECT_EQ(CreateEditItem(kItemSolid), nullptr);
  // Clears the entry again, so the registration does not outlast this test.
  RegisterItemClass(kItemSolid, nullptr);
}

}  // namespace
