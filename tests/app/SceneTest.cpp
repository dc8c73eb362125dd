// The scene document: ids, selection commands, cycling, deletion, purge,
// picking, the scene tree, autosave timing and the path rules of saves.
#include <SDL2/SDL.h>

#include "SceneTestItems.h"
#include "platform/win32/InputMessages.h"
#include "curves/CEditCurve.h"
#include "render/CBackdrop.h"
#include "render/CRecentPaths.h"
#include "tools/CToolSelect.h"
#include "tests/tools/CurrentToolScope.h"

namespace {

// Checks a scene made of small test boxes: the tests give the boxes ids and parents, drive the
// scene by command lines through the router or by direct calls, and compare the ids left in the
// scene or in the selection. Tests that send command lines register the scene first. The selection
// is compared as an ordered list, because its last entry is the active item that cycling and the
// selection queries go by. AddBox rebuilds the scene tree after each box, while an item appended
// directly is missing from it until the next rebuild. The path tests at the end need no scene.
class SceneTest : public SceneFixture {
 protected:
  void Send(const std::string& line) { router.Execute(line); }
};

TEST_F(SceneTest, NextItemIdIsOneMoreThanTheLargest) {
  struct Case {
    std::vector<int32_t> ids;
    int32_t expected;
  };
  // An empty scene, ids of -1 and an id of 0 all give 1. The order of the items does not matter:
  // 3, 7 and 7, 3 both give 8.
  const Case cases[] = {{{}, 1}, {{-1, -1}, 1}, {{3, 7}, 8}, {{7, 3}, 8}, {{0}, 1}};
  for (const Case& c : cases) {
    // Ids left from the case before would raise the largest one: with 7 still present, the last
    // case would give 8 and not 1.
    scene.DeleteAllItems();
    for (int32_t id : c.ids) AddBox(id);
    EXPECT_EQ(scene.NextItemId(), c.expected);
  }
}

TEST_F(SceneTest, SelectCommandsFollowIds) {
  scene.Register();
  AddBox(1);
  AddBox(2);
  AddBox(3);
  Send("!Scene:SelectItem:2");
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{2}));
  // An added item goes to the end of the list, so 1 is now the active item and 2 stays selected
  // before it.
  Send("!Scene:SelectAdd:1");
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{2, 1}));
  Send("!Scene:SelectAdd:9");  // unknown: nothing
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{2, 1}));
  Send("!Scene:SelectToggle:2");
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1}));
  Send("!Scene:SelectSub:1");
  EXPECT_TRUE(SelectedIds().empty());
  Send("!Scene:SelectItem:3");
  Send("!Scene:SelectItem:42");  // an unknown id clears the selection
  EXPECT_TRUE(SelectedIds().empty());
}

// Next steps to the item before the active one in scene-tree order and Prev
// to the one after it, both wrapping; recorded scripts rely on this order.
TEST_F(SceneTest, CycleStepsThroughTheTree) {
  scene.Register();
  AddBox(1);
  AddBox(2);
  AddBox(3);
  struct Case {
    int32_t active;  // 0: nothing
    const char* direction;
    int32_t expected;
  };
  // With nothing active, Next starts at the last item of the tree and Prev at the first.
  const Case cases[] = {{2, "Next", 1}, {1, "Next", 3}, {0, "Next", 3}, {2, "Prev", 3},
                        {3, "Prev", 1}, {0, "Prev", 1}};
  for (const Case& c : cases) {
    // Null clears the selection. Without that, the third case would step on from item 3, which the
    // second case left active, and end at 2.
    scene.SelectOnly(c.active ? scene.FindItemById(c.active) : nullptr);
    Send(std::string("!Scene:Cycle:") + c.direction);
    EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{c.expected})) << c.active << " " << c.direction;
  }
}

TEST_F(SceneTest, CycleFollowsGroupsParentsFirst) {
  AddBox(1);
  AddBox(2);
  AddBox(3, 1);  // a member of 1 comes right after it
  std::vector<int32_t> order;
  VisitSceneTree([&](CEditItem* item) { order.push_back(item->GetId()); });
  EXPECT_EQ(order, (std::vector<int32_t>{1, 3, 2}));
  scene.SelectOnly(scene.FindItemById(1));
  // A positive step goes down the tree, the direction the command calls Prev: from 1 to its member
  // 3, not to 2, which comes next in the item list.
  scene.Cycle(+1);
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{3}));
}

// The quad query answers for the active item (the last selected) only.
TEST_F(SceneTest, SelectedQuadIsTheActiveItemsQuad) {
  // Answers its own address as its quad: the test only compares the pointer.
  class QuadLike : public BoxItem {
   public:
    CEditQuad* AsQuad() override { return reinterpret_cast<CEditQuad*>(this); }
  };
  auto* quad = new QuadLike();
  quad->group.SetId(1);
  scene.AppendItem(quad);
  BoxItem* box = AddBox(2);
  EXPECT_EQ(scene.GetSelectedQuad(), nullptr);
  scene.SelectOnly(quad);
  EXPECT_EQ(scene.GetSelectedQuad(), reinterpret_cast<CEditQuad*>(quad));
  EXPECT_TRUE(scene.SelectedItemIsMesh());
  // The quad stays selected here, but the box is now last and thus active, so the query must
  // answer null.
  scene.AddToSelection(box);
  EXPECT_EQ(scene.GetSelectedQuad(), nullptr);
  scene.AddToSelection(quad);  // selected again: active once more
  EXPECT_EQ(scene.GetSelectedQuad(), reinterpret_cast<CEditQuad*>(quad));
}

TEST_F(SceneTest, ParentLoopsDoNotHangTheTreeWalk) {
  // Items 1 and 2 are each other's parent and 3 is its own, so none of them is a root. The walk
  // must still visit each once and come to an end.
  AddBox(1, 2);
  AddBox(2, 1);
  AddBox(3, 3);
  std::vector<int32_t> order;
  VisitSceneTree([&](CEditItem* item) { order.push_back(item->GetId()); });
  // Only the set of visited items is checked; the order within a loop is left open.
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(SceneTest, DeleteSelectedWithNothingSelectedStillRefreshes) {
  scene.Register();
  CEditItem* box = AddBox(1);
  scene.AppendItem(new BoxItem());  // not in the tree until the next rebuild
  // Forgets the frames asked for during the set-up, so that the count and the reason below come
  // from the command alone.
  probe.Clear();
  Send("!Scene:Delete:Selected");
  EXPECT_EQ(scene.items.size(), 2u);
  EXPECT_NE(misc.GetSceneTree().FindNode(box), nullptr);
  EXPECT_NE(misc.GetSceneTree().FindNode(scene.items.back()), nullptr);
  EXPECT_GE(probe.Frames(), 1);
  EXPECT_EQ(probe.Reason(), "del");
}

TEST_F(SceneTest, DeleteSelectedTakesGroupMembersAlong) {
  scene.Register();
  AddBox(1);
  AddBox(2, 1);
  AddBox(3);
  Send("!Scene:SelectItem:1");
  // Only 1 is selected; 2 goes with it because its parent id is 1.
  Send("!Scene:Delete:Selected");
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{3}));
  EXPECT_TRUE(SelectedIds().empty());
}

TEST_F(SceneTest, DeletionsLeaveUndoRecords) {
  scene.Register();
  AddBox(1);
  AddBox(2);
  AddBox(3);
  Send("!Scene:SelectItem:2");
  Send("!Scene:Delete:Selected");
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(undo.GetUndoText(), "Undo DeleteSelection");
  scene.SelectOnly(scene.FindItemById(1));
  scene.AddToSelection(scene.FindItemById(3));
  // The direct call deletes the same way but leaves its own undo text, so the two paths can be
  // told apart.
  scene.OnDeleteObject();
  EXPECT_TRUE(scene.items.empty());
  EXPECT_EQ(undo.GetUndoText(), "Undo Delete");
  // One step: both come back, each at its place.
  undo.Undo();
  // Item 2 stays away: its deletion is an earlier record, and one undo takes back only the latest.
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{1, 3}));
}

TEST_F(SceneTest, LockedItemsArePassedOverByPickAndSelectAll) {
  scene.Register();
  BoxItem* locked = AddBox(1);
  locked->SetFlag(kItemLocked, true);
  // The locked box is the nearer one (1 against 5), so picking 2 shows that the lock decided and
  // not the distance.
  locked->hitT = 1;
  BoxItem* other = AddBox(2);
  other->hitT = 5;
  scene.PickItem(SRay(CVec3(0, 0, -10), CVec3(0, 0, 1)));
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{2}));
  Send("!Scene:SelectAll:All");
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{2}));
  // Naming an item by its id still reaches a locked one.
  Send("!Scene:SelectItem:1");
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{1}));
}

TEST_F(SceneTest, PickTakesTheNearestSurfaceAndHonoursModifiers) {
  AddBox(1)->hitT = 7;
  AddBox(2)->hitT = 3;
  AddBox(3)->hitT = 3;  // equal: the first in list order wins
  AddBox(4);            // no hit
  // The selection tool's mode: 3 (Ctrl) adds, 2 (Shift) takes away.
  uint32_t& modifier = GetSelectTool()->selectMode;
  const SRay ray(CVec3(0, 0, 0), CVec3(1, 0, 0));
  scene.PickItem(ray);
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{2}));
  // A hidden item is not picked, so the same ray now finds 3 at the same distance. Item 2 stays
  // selected all the while.
  scene.FindItemById(2)->SetFlag(kItemHidden, true);
  modifier = 3;
  scene.PickItem(ray);
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{2, 3}));
  modifier = 2;
  // The ray hits 3 again, since 2 is still hidden, and so 3 is what gets taken out of the
  // selection.
  scene.PickItem(ray);
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{2}));
  modifier = 0;
  for (CEditItem* item : scene.items) static_cast<BoxItem*>(item)->hitT = -1;
  // A plain pick that hits nothing clears the selection.
  scene.PickItem(ray);
  EXPECT_TRUE(SelectedIds().empty());
}

TEST_F(SceneTest, LassoPickUsesTheDistanceToTheCentre) {
  // A lasso drag under way: a mode and more than two moves.
  GetSelectTool()->selectMode = 1;
  SelectDragMoveCount() = 3;
  // Both boxes keep a hit distance of -1, a miss, so a pick by surface would select neither. The
  // one that is off the ray comes first in the list, so list order cannot explain the result.
  BoxItem* far = AddBox(1);
  far->SetBounds(CVec3(4, 0, 0), CVec3(6, 0, 0));  // centre 5 off the ray
  BoxItem* near = AddBox(2);
  near->SetBounds(CVec3(-1, 0.04f, 9), CVec3(1, 0.06f, 11));  // centre 0.05 off
  // The ray runs along z with a direction of length 2, so the distance to a centre must not depend
  // on a unit direction.
  scene.PickItem(SRay(CVec3(0, 0, 0), CVec3(0, 0, 2)));
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{2}));
  GetSelectTool()->selectMode = 0;
}

TEST_F(SceneTest, RegionSelectTakesTheFirstItemInside) {
  AddBox(1)->SetBounds(CVec3(10, 10, 10), CVec3(12, 12, 12));
  AddBox(2)->SetBounds(CVec3(0, 0, 0), CVec3(2, 2, 2));
  AddBox(3)->SetBounds(CVec3(0, 0, 0), CVec3(1, 1, 1));
  // Box 1 spans x from 10 to 12 and fails at every point. Boxes 2 and 3 lie wholly below 5, so
  // list order decides between them.
  scene.SelectInRegion([](const CVec3& p) { return p.x < 5; });
  EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{2}));
}

TEST_F(SceneTest, DiscardableItemsGoUnlessActive) {
  BoxItem* a = AddBox(1);
  BoxItem* b = AddBox(2);
  AddBox(3);
  // Item 1 is discardable and not active, so it goes. Item 2 is discardable too but active, and 3
  // is not discardable, so both stay.
  a->discardable = b->discardable = true;
  scene.SelectOnly(b);
  scene.PurgeDeadItems();
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{2, 3}));
}

TEST_F(SceneTest, CloseEndsAnInnerEditBeforeDeselecting) {
  struct InnerEditItem : BoxItem {
    int innerEdits = 1;
    // The first call returns false (1 is above 0) and counts down to 0; the second returns true.
    // False tells CloseObject that an inner edit was ended and the item has to stay selected.
    bool CommitEdits() override { return innerEdits-- <= 0; }
  };
  auto* item = new InnerEditItem();
  item->group.SetId(1);
  scene.AppendItem(item);
  scene.SelectOnly(item);
  scene.CloseObject();
  EXPECT_EQ(scene.GetSelectedItem(), item);
  scene.CloseObject();
  EXPECT_EQ(scene.GetSelectedItem(), nullptr);
}

TEST_F(SceneTest, AddItemStoresAndSelectsAClone) {
  // This box lives on the stack, while the scene deletes the items it holds, so the scene must
  // store a clone and never this address.
  BoxItem original;
  original.group.SetId(5);
  CEditItem* stored = scene.AddItem(&original);
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored, &original);
  EXPECT_EQ(scene.items, std::vector<CEditItem*>{stored});
  EXPECT_EQ(scene.GetSelectedItem(), stored);
  // The clone keeps its id; a fresh one in this empty scene would have been 1.
  EXPECT_EQ(stored->GetId(), 5);
}

TEST_F(SceneTest, DynamicTargets) {
  // With the locate tool and no active item, "?SelectedItem" is the
  // selected backdrop.
  auto* backdrop = new CBackdrop();
  misc.GetBackdrops().push_back(backdrop);
  misc.SelectBackdrop(static_cast<uint32_t>(backdrop->GetId()));
  // The backdrop is selected already, but tool 0 is not the locate tool, so it does not answer
  // yet.
  CurrentToolScope tool(0);
  EXPECT_EQ(scene.ResolveSelectionListener(SelectionKind::Item), nullptr);
  tool.Set(43);
  EXPECT_EQ(scene.ResolveSelectionListener(SelectionKind::Item), static_cast<CSMessageListener*>(backdrop));
  misc.DeleteBackdrops();
  // The tool is still 43, so the deleted backdrop must be forgotten here, or a dangling pointer
  // would come back.
  EXPECT_EQ(scene.ResolveSelectionListener(SelectionKind::Item), nullptr);
  // The scratch curve is the one the "Misc" object made.
  ASSERT_NE(GetScratchCurve(), nullptr);
  EXPECT_EQ(scene.ResolveSelectionListener(SelectionKind::ScratchCurve),
            static_cast<CSMessageListener*>(GetScratchCurve()));
  EXPECT_EQ(scene.ResolveSelectionListener(SelectionKind::Texture), nullptr);
  EXPECT_EQ(scene.ResolveSelectionListener(SelectionKind::Multi), &scene.selection);
  BoxItem* box = AddBox(1);
  scene.SelectOnly(box);
  // An active item answers for itself even with tool 43 still current.
  EXPECT_EQ(scene.ResolveSelectionListener(SelectionKind::Item), box);
  EXPECT_EQ(scene.ResolveSelectionListener(SelectionKind::Object), box);
  EXPECT_EQ(scene.ResolveSelectionListener(SelectionKind::Curve), nullptr);
}

TEST_F(SceneTest, SwapExchangesToolPairs) {
  CurrentToolScope tools;
  // Each pair is tried in both directions; 47 and 0 have no partner and stay as they are.
  const std::pair<int, int> cases[] = {{45, 46}, {46, 45}, {50, 51}, {51, 50}, {61, 62}, {62, 61}, {47, 47}, {0, 0}};
  for (auto [from, to] : cases) {
    tools.manager.selectedTool = from;
    scene.Swap();
    EXPECT_EQ(tools.manager.selectedTool, to) << from;
  }
}

TEST_F(SceneTest, UngroupClearsParentsOfSelectedOnly) {
  AddBox(1);
  AddBox(2, 1);
  AddBox(3, 4);
  AddBox(4);
  // The link is kept in the member, not in the group: selecting 1 must find 2 by its parent id and
  // set that to -1, for no parent. Item 3 belongs to 4, which is not selected.
  scene.SelectOnly(scene.FindItemById(1));
  scene.UngroupSelected();
  EXPECT_EQ(scene.FindItemById(2)->group.GetParentId(), -1);
  EXPECT_EQ(scene.FindItemById(3)->group.GetParentId(), 4);
}

TEST_F(SceneTest, HierarchyTransformsChainParentsToChildren) {
  BoxItem* parent = AddBox(1);
  BoxItem* child = AddBox(2, 1);
  D3DXMatrixTranslation(&parent->localMatrix, 1, 0, 0);
  D3DXMatrixScaling(&child->localMatrix, 2, 2, 2);
  scene.UpdateHierarchyTransforms();
  // D3DX transforms row vectors, so the child's own matrix comes first. A point at x = 1 is scaled
  // to 2 and then moved to 3; the other order would give 4.
  D3DXMATRIX expected = child->localMatrix * parent->localMatrix;
  EXPECT_EQ(child->worldMatrix, expected);
  EXPECT_EQ(parent->worldMatrix, parent->localMatrix);
}

TEST_F(SceneTest, SceneTreeRowsSkipFoldedGroups) {
  BoxItem* group = AddBox(1);
  AddBox(2, 1);
  AddBox(3);
  // Rows of 10 from 0: 1, 2, 3.
  EXPECT_EQ(FindSceneTreeRowAt(15, 0, 10)->GetId(), 2);
  EXPECT_EQ(FindSceneTreeRowAt(10, 0, 10), nullptr);  // a border belongs to no row
  // Folding hides member 2, so 3 moves up into the row from 10 to 20, and a height of 25 lies
  // below the last row.
  group->SetFlag(kItemClosedGroup, true);
  EXPECT_EQ(FindSceneTreeRowAt(15, 0, 10)->GetId(), 3);
  EXPECT_EQ(FindSceneTreeRowAt(25, 0, 10), nullptr);
}

TEST_F(SceneTest, SceneTreeItemAtAPointOfThePanel) {
  AddBox(1);
  AddBox(2, 1);
  BoxItem* third = AddBox(3);
  scene.SelectOnly(third);
  SSceneTreePanel panel;
  panel.contains = [](const POINT& p) { return p.x >= 0 && p.x < 100; };
  panel.originY = 20;
  panel.scrollOffset = 10;
  panel.rowHeight = 10;
  // The query height is the point's y plus the scroll: 15 + 10 lies in the
  // first row (20 to 30), 22 + 10 in the second.
  ASSERT_NE(FindSceneTreeItemAt(POINT{5, 15}, panel), nullptr);
  EXPECT_EQ(FindSceneTreeItemAt(POINT{5, 15}, panel)->GetId(), 1);
  ASSERT_NE(FindSceneTreeItemAt(POINT{5, 22}, panel), nullptr);
  EXPECT_EQ(FindSceneTreeItemAt(POINT{5, 22}, panel)->GetId(), 2);
  // Item 3 was active during the queries above. The remembered item must change to 2 although the
  // next query, outside the panel, finds no row.
  scene.SelectOnly(scene.FindItemById(2));
  EXPECT_EQ(FindSceneTreeItemAt(POINT{200, 15}, panel), nullptr);  // outside the panel
  EXPECT_EQ(SceneTreeActiveItem(), scene.FindItemById(2));          // still remembered
}

TEST_F(SceneTest, EdgeFadeAlpha) {
  struct Case {
    float y;
    DWORD alpha;
  };
  // The fade is 16 wide on both sides of the band from 100 to 200. At 92 half of it is left,
  // 127.5, cut to 127; from 84 down and from 216 up nothing is left. The alpha sits in the top
  // byte of the colour.
  const Case cases[] = {{0, 0}, {84, 0}, {92, 127}, {100, 255}, {150, 255}, {200, 255}, {208, 127}, {216, 0}, {300, 0}};
  for (const Case& c : cases) EXPECT_EQ(EdgeFadeAlpha(c.y, 100, 200), c.alpha << 24) << c.y;
}

TEST_F(SceneTest, RayToLocalOnlyWhilePosing) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, 5, 0, 0);
  const SRay ray(CVec3(5, 1, 0), CVec3(0, 2, 0));
  // Posing is not switched on yet, so the ray must come back unchanged; this call has to stay
  // before OnlyOptions.
  SRay same = TransformRayToLocal(ray, m);
  EXPECT_EQ(same.origin.x, 5);
  OnlyOptions({kOptPosing});
  SRay local = TransformRayToLocal(ray, m);
  EXPECT_FLOAT_EQ(local.origin.x, 0);
  EXPECT_FLOAT_EQ(local.dir.y, 2);  // not renormalised
  D3DXMATRIX singular;
  // A matrix of zeros has no inverse, so even while posing the ray comes back as it was.
  std::memset(&singular, 0, sizeof singular);
  EXPECT_EQ(TransformRayToLocal(ray, singular).origin.x, 5);
}

TEST_F(SceneTest, AutosaveWaitsForTimeChangesAndReleasedButtons) {
  TempFolder folder;
  CRecentPaths::SetPath(0, folder.Path("lamp.vrl"));
  uint64_t now = 1000;
  // The held buttons as SDL takes them in.
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
  TrackAsyncKeyState();
  ResetAsyncKeyState();
  auto button = [](Uint32 type) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_MIDDLE;
    SDL_PushEvent(&e);
  };
  scene.lastAutosave = 1000;
  AddBox(1);
  const std::string autosave = folder.Path("_AutoSave.vrl");

  SetAutosavePending(true);
  // Exactly 300000 have passed since the last autosave at 1000, and the interval must be exceeded,
  // not just reached.
  now += 300000;  // not more than the interval
  scene.AutosaveTick(now);
  EXPECT_FALSE(std::filesystem::exists(autosave));
  // From here on, at 300001, the time would be enough, so only the held button keeps the save
  // back.
  now += 1;
  button(SDL_MOUSEBUTTONDOWN);  // never while a button is held, however long
  for (int i = 0; i < 3; ++i, now += 1000000) scene.AutosaveTick(now);
  EXPECT_FALSE(std::filesystem::exists(autosave));
  button(SDL_MOUSEBUTTONUP);
  scene.AutosaveTick(now);
  EXPECT_TRUE(std::filesystem::exists(autosave));
  EXPECT_FALSE(IsAutosavePending());
  EXPECT_EQ(scene.lastAutosave, now);
  std::filesystem::remove(autosave);
  // Long enough for another save, so it is the cleared pending mark that prevents one.
  now += 1000000;
  scene.AutosaveTick(now);  // nothing changed since
  EXPECT_FALSE(std::filesystem::exists(autosave));
  // SDL's event queue belongs to the whole process; the button events pushed above must not be
  // left for later tests.
  SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// A model without a name is autosaved all the same: a crash must not take
// work that was never saved.
TEST_F(SceneTest, AnUnnamedModelIsAutosavedInTheUserDataFolder) {
  TempFolder folder;
  // The user data folder is a setting of the whole process, so it is kept here and put back at the
  // end.
  const std::string keep = UserDataFolder();
  SetUserDataFolder(folder.Root().string());
  CRecentPaths::SetPath(0, "");
  ASSERT_EQ(CRecentPaths::GetPath(0), CScene::kDefaultPath);
  AddBox(1);
  scene.lastAutosave = 1;
  // Only 4 after the last save: unlike AutosaveTick, this call does not wait for the interval.
  scene.Autosave(5);
  EXPECT_EQ(scene.lastAutosave, 5u);
  const std::string autosave = folder.Path("_AutoSave.vrl");
  CScene reader;
  EXPECT_TRUE(reader.ReadModelFile(autosave)) << "a model file";
  EXPECT_EQ(CRecentPaths::GetPath(0), CScene::kDefaultPath) << "the model keeps having no name";
  // The routine a lost window calls writes the same file at once.
  std::filesystem::remove(autosave);
  EXPECT_EQ(scene.WriteAutosaveNow(), autosave);
  EXPECT_TRUE(std::filesystem::exists(autosave));
  SetUserDataFolder(keep);
}

TEST(ScenePaths, IncrementPath) {
  // The digits that end the name, before the extension, go up by one, and a name without any gets
  // a 1. Leading zeros are lost (009 becomes 10), and digits in a folder name do not count.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\models\\lamp12.vrl", "C:\\models\\lamp13.vrl"},
      {"lamp.vrl", "lamp1.vrl"},
      {"chair1.vrl", "chair2.vrl"},
      {"chair009.vrl", "chair10.vrl"},
      {"/a/b9/x.vrl", "/a/b9/x1.vrl"},
      {"n99999999999.vrl", "n999999999991.vrl"},  // too long for a number: kept as name
      {"7.vrl", "8.vrl"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(NextIncrementPath(in), out) << in;
}

TEST(ScenePaths, AutosavePath) {
  // The part after the last separator is replaced, but a separator closer than four characters to
  // the end is not seen. In a/b it is two from the end, so the result has no folder.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\models\\lamp.vrl", "C:\\models\\_AutoSave.vrl"},
      {"lamp.vrl", "_AutoSave.vrl"},
      {"/home/u/m/lamp.vrl", "/home/u/m/_AutoSave.vrl"},
      {"dir/.vrl", "dir/_AutoSave.vrl"},
      {"a/b/c/xyz", "a/b/c/_AutoSave.vrl"},  // a separator four from the end counts
      {"a/b", "_AutoSave.vrl"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(AutosavePathFor(in), out) << in;
}

}  // namespace
