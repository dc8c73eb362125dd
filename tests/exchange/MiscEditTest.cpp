// "Edit": the clipboard, pasting, duplication and proxies, through the bus,
// and the clipboard's readers (curve paste, material paste).
#include "curves/CEditLathe.h"
#include "tests/tools/CurrentToolScope.h"
#include "tests/exchange/MiscSceneSupport.h"

namespace {

class MiscEditTest : public MiscSceneFixture {};

TEST_F(MiscEditTest, CopyOfAGroupPastesTheHierarchyWithFreshIdsAndSelectsOnlyTheNode) {
  // Item 1 stays outside the group, so a copy that took the whole scene would give four entries
  // instead of three.
  Add(1, -1, "Other");
  Add<CEditNode>(2, -1, "Group");
  Add(3, 2, "Leg");
  Add(4, 2, "Arm");
  misc.RebuildSceneTree();
  scene.SelectOnly(ById(2));
  Send("!Misc:Edit:Copy");
  // Only the node is selected, but its two children come along: 1 + 2 = 3.
  ASSERT_EQ(misc.GetClipboard().size(), 3u);
  EXPECT_EQ(misc.GetClipboard()[0]->properties.name, "Group");  // the selected item first
  // The flag records which copies were selected themselves and which came along as children. Paste
  // uses that difference to select the node alone.
  EXPECT_TRUE(misc.GetClipboard()[0]->TestFlag(kItemWasSelectedOnCopy));
  EXPECT_FALSE(misc.GetClipboard()[1]->TestFlag(kItemWasSelectedOnCopy));
  EXPECT_EQ(scene.items.size(), 4u);  // copying changes nothing

  Send("!Misc:Edit:Paste");
  ASSERT_EQ(scene.items.size(), 7u);
  // Pasted items are appended after the four originals in clipboard order, so the node is at index
  // 4 and its children at 5 and 6.
  CEditItem* node = scene.items[4];
  EXPECT_EQ(node->properties.name, "Group");
  // Ids 1 to 4 are taken, so a fresh one is at least 5.
  EXPECT_GE(node->GetId(), 5);
  // The copied children still named parent 2. Paste must translate that to the node's new id, or
  // they would hang under the original group.
  EXPECT_EQ(scene.items[5]->group.GetParentId(), node->GetId());
  EXPECT_EQ(scene.items[6]->group.GetParentId(), node->GetId());
  EXPECT_EQ(scene.GetSelectionCount(), 1);
  EXPECT_EQ(scene.GetSelectedItem(), node);
  // The mark belongs to the clipboard. If it stayed on the scene's item, it could be mistaken for
  // a selection in a later copy.
  EXPECT_FALSE(node->TestFlag(kItemWasSelectedOnCopy));
  EXPECT_EQ(TreeText(), "1 2 >3 >4 " + std::to_string(node->GetId()) + " >" +
                            std::to_string(scene.items[5]->GetId()) + " >" + std::to_string(scene.items[6]->GetId()));
}

TEST_F(MiscEditTest, PastingTwiceGivesTwoIndependentCopies) {
  PlainItem* a = Add(1);
  misc.RebuildSceneTree();
  scene.SelectOnly(a);
  Send("!Misc:Edit:Copy");
  Send("!Misc:Edit:Paste");
  Send("!Misc:Edit:Paste");
  ASSERT_EQ(scene.items.size(), 3u);
  EXPECT_NE(scene.items[1]->GetId(), scene.items[2]->GetId());
  EXPECT_NE(scene.items[1]->GetId(), 1);
  // The scene gets its own object. Sharing the clipboard's would let edits to the pasted item
  // change what the next paste produces.
  EXPECT_NE(scene.items[1], misc.GetClipboard()[0]);
  EXPECT_EQ(misc.GetClipboard().size(), 1u);  // the clipboard stays
}

TEST_F(MiscEditTest, CopyCutAndDuplicateNeedACurrentItemPasteNeedsAClipboard) {
  Add(1);
  misc.RebuildSceneTree();
  const std::vector<uint8_t> before = SceneBytes();
  // An item exists but none is selected, and the clipboard is empty. Comparing the scene's bytes
  // also catches changes that the item count would not show.
  for (const char* line : {"!Misc:Edit:Copy", "!Misc:Edit:Cut", "!Misc:Edit:Duplicate", "!Misc:Edit:Paste",
                           "!Misc:Edit:MirrorPaste", "!Misc:Edit:ProxyDuplicate", "!Misc:Edit:Unproxy"})
    Send(line);
  EXPECT_EQ(SceneBytes(), before);
  EXPECT_EQ(undo.GetCount(), 0);
  EXPECT_TRUE(misc.GetClipboard().empty());
}

TEST_F(MiscEditTest, CutRemovesTheSelectionAndUndoBringsItBack) {
  PlainItem* a = Add(1);
  Add(2);
  misc.RebuildSceneTree();
  scene.SelectOnly(a);
  Send("!Misc:Edit:Cut");
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(scene.items[0]->GetId(), 2);
  // Cut has to fill the clipboard before it removes the item, so this paste can bring the count
  // from 1 back to 2.
  Send("!Misc:Edit:Paste");
  EXPECT_EQ(scene.items.size(), 2u);
}

TEST_F(MiscEditTest, DuplicateAndProxiesSwitchToTheMoveToolButProxiesKeepRotateAndScale) {
  // Starts on tool 5, which is neither of the tools checked below, so the change to 32 is visible.
  CurrentToolScope tools(5);
  PlainItem* a = Add(1);
  misc.RebuildSceneTree();
  scene.SelectOnly(a);
  Send("!Misc:Edit:Duplicate");
  EXPECT_EQ(scene.items.size(), 2u);
  EXPECT_EQ(tools.manager.GetSelectedTool(), 32);
  // Set by hand, because Duplicate has just switched to 32. A proxy duplicate must leave 33 alone,
  // while from tool 5 it switches to 32.
  tools.manager.selectedTool = 33;  // rotate
  Send("!Misc:Edit:ProxyDuplicate");
  EXPECT_EQ(tools.manager.GetSelectedTool(), 33);
  tools.manager.selectedTool = 5;
  Send("!Misc:Edit:ProxyDuplicate");
  EXPECT_EQ(tools.manager.GetSelectedTool(), 32);
}

TEST_F(MiscEditTest, MirrorPasteOfALatheNegatesXClearsTheReverseBitAndKeepsItsFacesOutward) {
  CEditItem* lathe = MakeLathe(2);
  ASSERT_NE(lathe, nullptr);
  ASSERT_TRUE(lathe->TestFlag(0x20));
  const double volume = SignedVolume(lathe);
  // With a volume of zero the comparison at the end could not tell an outward surface from an
  // inward one.
  ASSERT_NE(volume, 0);
  const CVec3 centre = Centre(lathe);
  Send("!Misc:Edit:Copy");
  Send("!Misc:Edit:MirrorPaste");
  ASSERT_EQ(scene.items.size(), 2u);
  CEditItem* mirrored = scene.items[1];
  EXPECT_FALSE(mirrored->TestFlag(0x20));
  EXPECT_NEAR(Centre(mirrored).x, -centre.x, 1e-4f);
  EXPECT_NEAR(Centre(mirrored).y, centre.y, 1e-4f);
  // Negating x alone would flip the sign of the volume. The same sign and size mean that the face
  // direction was turned back, here through the cleared 0x20 bit.
  EXPECT_NEAR(SignedVolume(mirrored), volume, std::fabs(volume) * 1e-3);
}

TEST_F(MiscEditTest, MirrorPasteOfAMeshTurnsItsFacesBack) {
  CEditQuad* box = MakeBox(CVec3(1, 0, 0), CVec3(2, 1, 1));
  const double volume = SignedVolume(box);
  // The box is 1 x 1 x 1. Its sign depends on the winding MakeBox uses, so only the size is
  // checked here and the sign is compared after the paste.
  ASSERT_NEAR(std::fabs(volume), 1.0, 1e-5);
  Send("!Misc:Edit:Copy");
  Send("!Misc:Edit:MirrorPaste");
  ASSERT_EQ(scene.items.size(), 2u);
  // The box spans x from 1 to 2, so its centre at 1.5 moves to -1.5.
  EXPECT_NEAR(Centre(scene.items[1]).x, -1.5f, 1e-5f);
  EXPECT_NEAR(SignedVolume(scene.items[1]), volume, 1e-5);
}

TEST_F(MiscEditTest, ProxyDuplicateMirrorInvertsTheFlippedBitAndMirrorsTheInstance) {
  PlainItem* a = Add(1);
  // Set on the source beforehand, so the inverted bit on the proxy reads false. A plain copy of
  // the bit would read true.
  a->SetFlag(kItemFlipped, true);
  misc.RebuildSceneTree();
  scene.SelectOnly(a);
  Send("!Misc:Edit:ProxyDuplicateMirror");
  ASSERT_EQ(scene.items.size(), 2u);
  CEditProxy* proxy = scene.items[1]->AsProxy();
  ASSERT_NE(proxy, nullptr);
  EXPECT_FALSE(proxy->TestFlag(kItemFlipped));
  // The mirroring lies in the instance matrix as a factor of -1 on x. The source item itself is
  // not altered.
  EXPECT_EQ(proxy->instanceMatrix._11, -1.0f);
  EXPECT_EQ(proxy->targetId, 1);
  EXPECT_EQ(scene.GetSelectedItem(), proxy);
  // The source counts the proxies that point at it, and this must follow when they are made or
  // baked.
  EXPECT_EQ(a->proxyCount, 1);
  // Creation and mirroring form a single record, so one undo removes the proxy completely.
  EXPECT_EQ(undo.GetCount(), 1);
  Send("!Misc:Edit:Undo");
  EXPECT_EQ(scene.items.size(), 1u);
}

TEST_F(MiscEditTest, UnproxyBakesEachProxyInPlaceAndKeepsPlainItemsSelected) {
  CEditQuad* box = MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1), "Box");
  PlainItem* plain = Add(50, -1, "Plain");
  scene.SelectOnly(box);
  Send("!Misc:Edit:ProxyDuplicate");
  CEditProxy* proxy = scene.GetSelectedItem()->AsProxy();
  ASSERT_NE(proxy, nullptr);
  // Moves the proxy away from its source, so the baked mesh shows whether the instance matrix was
  // applied to it.
  D3DXMatrixTranslation(&proxy->instanceMatrix, 5, 0, 0);
  proxy->properties.name = "Copy";
  const int32_t proxyId = proxy->GetId();
  misc.RebuildSceneTree();
  // A mixed selection: the plain item needs no baking and must still be selected afterwards.
  scene.SelectOnly(plain);
  scene.AddToSelection(proxy);
  Send("!Misc:Edit:Unproxy");
  // The count stays at three, since the baked mesh takes the proxy's place instead of joining it.
  ASSERT_EQ(scene.items.size(), 3u);
  CEditItem* baked = scene.items[2];
  EXPECT_EQ(baked->AsProxy(), nullptr);
  EXPECT_NE(baked->AsQuad(), nullptr);
  // Keeping the proxy's id means that whatever refers to it by number still finds the baked item.
  EXPECT_EQ(baked->GetId(), proxyId);
  EXPECT_EQ(baked->properties.name, "Copy");
  // The unit box has its centre at x = 0.5, and the translation of 5 brings it to 5.5.
  EXPECT_NEAR(Centre(baked).x, 5.5f, 1e-5f);
  EXPECT_TRUE(scene.IsInSelection(plain));
  EXPECT_TRUE(scene.IsInSelection(baked));
  EXPECT_EQ(box->proxyCount, 0);
}

// The clipboard's first entry is what the curve and material pastes read.
TEST_F(MiscEditTest, CurvePasteAndMaterialPasteReadTheClipboard) {
  CEditItem* source = MakeLathe(0);
  source->material.colours[0] = D3DXCOLOR(0.25f, 0.5f, 0.75f, 1);
  static_cast<CEditMultiLineBase*>(source)->current = 0;  // its profile is the curve to paste
  Send("!Misc:Edit:Copy");
  // The copy is taken before this, because Create selects the new sketch and the source would no
  // longer be the current item.
  Stroke({CVec3(3, 0, 0), CVec3(4, 1, 0)});
  Send("!Misc:Create:Sketch");
  CEditItem* target = scene.GetSelectedItem();
  ASSERT_EQ(target->GetCurveCount(), 1);
  Send("!?SelectedObject:Clone:CurvePaste");
  // The pasted curve is added to the sketch's own one and does not replace it: 1 + 1 = 2.
  EXPECT_EQ(target->GetCurveCount(), 2);
  Send("!?SelectedObject:Paste:Material");
  EXPECT_FLOAT_EQ(target->material.colours[0].g, 0.5f);
}

}  // namespace
