// The action registry, the action item's inputs, chunks, rebuild order and
// bake, through the command registry and the bus as the program runs them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "../app/ChunkBytes.h"
#include "ActionTestUtil.h"
#include "app/CEditNode.h"
#include "meshitems/CEditPure.h"
#include "platform/mfc/CMemFile.h"
#include "procedural/ActionControls.h"
#include "procedural/ActionFamilies.h"

namespace {

// The bend tests use 2 / kPi, about 0.637, as their radius: a quarter turn of that radius has an
// arc length of exactly 1, since r * pi / 2 = 1.
constexpr float kPi = 3.14159265f;

// Logs every rebuild of the items it is given to.
struct LoggingAction : Action {
  // The log is borrowed, not owned, and so is this action once an item points at it. A test that
  // hands out a LoggingAction from its stack must clear those pointers before it returns, because
  // the fixture's scene outlives the test body.
  explicit LoggingAction(std::vector<std::string>* log) : Action("Log"), log(log) {}
  void Apply(CEditAction* item) override { log->push_back(item->properties.name); }
  std::vector<std::string>* log;
};

// Gives the offset of the first match at or after from, or npos when there is none. from must
// itself be a position within bytes. Passing one hit as the start of the next search is how the
// chunk tests check order.
size_t Find(const std::vector<uint8_t>& bytes, const std::vector<uint8_t>& what, size_t from = 0) {
  auto it = std::search(bytes.begin() + static_cast<long>(from), bytes.end(), what.begin(), what.end());
  return it == bytes.end() ? std::string::npos : static_cast<size_t>(it - bytes.begin());
}

std::vector<uint8_t> U32(uint32_t v) { return Bytes().u32(v).b; }

}  // namespace

// A lookup that matches nothing, including one that differs only in case or is empty, falls back
// to the Null action at index 0 instead of returning a null pointer, so callers can use the result
// directly.
TEST(ActionRegistry, FindsTypesByExactName) {
  CActionRegistry& r = CActionRegistry::Instance();
  EXPECT_EQ(r.FindByName("Bend")->registrationIndex, 4);
  EXPECT_EQ(r.FindByName("bend")->typeName, "Null");
  EXPECT_EQ(r.FindByName("")->registrationIndex, 0);
  std::vector<std::string> plain, proxies;
  for (Action* a : r.plain) plain.push_back(a->typeName);
  for (Action* a : r.proxies) proxies.push_back(a->typeName);
  EXPECT_EQ(plain, (std::vector<std::string>{"Null", "Transform", "Twist", "Taper", "Bend", "Fit to Rails", "Reduce",
                                             "Refine", "Slice Curve", "Slice Near Curve", "Slice Mesh", "Extrude"}));
  EXPECT_EQ(proxies, (std::vector<std::string>{"Proxy", "Array", "Array Rails"}));
  // The registration index has to equal the position in the full list; Bend is 4 because Null,
  // Transform, Twist and Taper come before it.
  for (size_t i = 0; i < r.all.size(); ++i) EXPECT_EQ(r.all[i]->registrationIndex, static_cast<int32_t>(i));
}

using ActionItem = ActionSceneFixture;

TEST_F(ActionItem, EveryParameterHasOneControlOfItsType) {
  struct Row {
    const char* id;
    const char* kind;
    bool checkable;
  };
  for (const Row& row : {Row{"PARAM_Length", "APPSLIDER", false}, Row{"PARAM_Refine Method", "CHOICE", false},
                         Row{"PARAM_Count A", "INT", false}, Row{"PARAM_Location", "COMMAND", false},
                         Row{"PARAM_Clamp", "", true}, Row{"PARAM_Use End?", "", true}}) {
    AppControl* c = commands->Find(row.id);
    ASSERT_NE(c, nullptr) << row.id;
    EXPECT_EQ(c->genericControl, row.kind) << row.id;
    EXPECT_EQ(c->IsCheckable(), row.checkable) << row.id;
    // substr(6) drops the "PARAM_" prefix, so "PARAM_Use End?" must show as "Use End?". The
    // parameter name, spaces and punctuation included, is both part of the control's id and its
    // label.
    EXPECT_EQ(c->GetDisplayName(), std::string(row.id).substr(6));
  }
  ChoiceCtrl* refine = commands->Find("PARAM_Refine Method")->AsChoice();
  ASSERT_NE(refine, nullptr);
  EXPECT_EQ(refine->GetChoiceCount(), 3);
  EXPECT_EQ(refine->GetChoiceText(2), "Mask");
  EXPECT_EQ(commands->Find("PARAM_Count A")->AsChoice(), nullptr);
}

// Both selected sheets leave the scene and become owned inputs, which is why one item remains in
// the list. Bend works on the first input alone, so two inputs still give a single result.
TEST_F(ActionItem, BendCommandTakesTheSelectionAndBendsTheFirst) {
  CEditQuad* column = Add(NewColumn(1, 1));
  CEditQuad* other = Add(NewActionSheet(0, 1));
  Select({column, other});
  RunCommand("BEND");
  ASSERT_EQ(scene.items.size(), 1u);
  CEditAction* item = SelectedAction();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetAction()->typeName, "Bend");
  ASSERT_EQ(item->inputs.size(), 2u);
  EXPECT_EQ(item->inputs[0].item, column);
  EXPECT_EQ(item->inputs[1].kind, kInputOwned);
  ASSERT_EQ(item->results.size(), 1u);
  const float r = 2 / kPi;
  const std::vector<CVec3> p = ResultPoints(item);
  ASSERT_EQ(p.size(), 4u);
  // The bend turns about the point (r, 0). The foot stays where it was, and the top edge ends a
  // quarter turn on, above that centre. Vertex 2 started at x = -0.5, on the outer side, so its
  // radius is r + 0.5 and it lands at (r, r + 0.5); vertex 3 is on the inner side, at r - 0.5.
  EXPECT_VEC3_NEAR(p[0], CVec3(-0.5f, 0, 0), 1e-5f);
  EXPECT_VEC3_NEAR(p[2], CVec3(r, r + 0.5f, 0), 1e-5f);
  EXPECT_VEC3_NEAR(p[3], CVec3(r, r - 0.5f, 0), 1e-5f);
  // The gizmo of "Location" was made; the input itself is untouched.
  ASSERT_EQ(item->gizmos.Count(), 1u);
  EXPECT_EQ(item->gizmos.gizmos[0]->mode, 1);
  EXPECT_FLOAT_EQ(column->GetQuadMesh()->Vertex(2)->pos.x, -0.5f);
}

// Unlike the plain commands, the proxy command leaves its input in the scene and stores its id, so
// the scene grows to two items and GetFirstInput has to look the sheet up.
TEST_F(ActionItem, ProxyCommandRefersToTheSelectionById) {
  CEditQuad* sheet = Add(NewActionSheet(0, 1));
  Select({sheet});
  RunCommand("DUPLICATE_PROXY");
  ASSERT_EQ(scene.items.size(), 2u);
  CEditAction* item = SelectedAction();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->inputs[0].kind, kInputById);
  EXPECT_EQ(item->inputs[0].id, sheet->GetId());
  EXPECT_EQ(item->GetFirstInput(), sheet);
  EXPECT_NE(item->GetId(), sheet->GetId());
}

TEST_F(ActionItem, WithNothingSelectedAnEmptyItemIsMade) {
  RunCommand("TWIST");
  CEditAction* item = SelectedAction();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->inputs.empty());
  EXPECT_TRUE(item->results.empty());
}

TEST_F(ActionItem, ActionChunkMatchesTheLayout) {
  CEditQuad* sheet = Add(NewActionSheet(0, 1));
  auto* item = Add(new CEditAction());
  item->SetAction(CActionRegistry::Instance().FindByName("Bend"));
  // One input of each kind is set up by hand, so that the expected bytes cover both the id form
  // and the owned form.
  item->inputs.resize(2);
  item->inputs[0].SetById(sheet);
  item->inputs[1].SetOwned(NewActionSheet(1, 1));
  CMemFile file;
  CActionChunker(item).WriteChunk(&file);
  Bytes body;
  // After the format number and the name come the input count and then two words per input: id and
  // kind. A reference writes its id with kind 1; an owned input has no id to refer to and writes
  // 0xFFFFFFFF with kind 2.
  body.u32(1).str("Bend").u32(2).u32(static_cast<uint32_t>(sheet->GetId())).u32(1).u32(0xFFFFFFFF).u32(2);
  EXPECT_EQ(FileBytes(file), Bytes::Chunk(0x3D01000D, 1, body).b);
}

TEST_F(ActionItem, ModelWithActionsRoundTripsToIdenticalBytesAndKeepsOwnedInputs) {
  CEditQuad* column = Add(NewColumn(2, 1));
  Select({column});
  RunCommand("TAPER");
  CEditAction* taper = SelectedAction();
  taper->params.Set("Taper", ParamValue::Float(0.25f));
  // The value is set directly in the parameter list, so the item is rebuilt here to make sure the
  // points kept for comparison include the 0.25 taper.
  taper->Rebuild(taper, true);
  const std::vector<CVec3> before = ResultPoints(taper);
  CEditQuad* sheet = Add(NewActionSheet(0, 2));
  Select({sheet});
  RunCommand("DUPLICATE_PROXY");
  CMemFile first;
  scene.WriteChunk(&first);
  const std::vector<uint8_t> written = FileBytes(first);

  scene.DeleteAllItems();
  first.SeekToBegin();
  // The test calls no rebuild after this, so the results compared below must come from the read
  // itself. The list is expected back in its written order: taper, sheet, proxy.
  ASSERT_TRUE(scene.ReadModel(&first));
  ASSERT_EQ(scene.items.size(), 3u);
  CEditAction* read = scene.items[0]->AsAction();
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->inputs.size(), 1u);
  ASSERT_NE(read->inputs[0].item, nullptr);  // the owned column came back
  EXPECT_EQ(read->inputs[0].item->AsQuad()->GetQuadMesh()->VertexCount(), 6);
  const std::vector<CVec3> after = ResultPoints(read);
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) EXPECT_VEC3_NEAR(after[i], before[i], 1e-6f);
  CEditAction* proxy = scene.items[2]->AsAction();
  ASSERT_NE(proxy, nullptr);
  // The proxy was written with an id alone; finding the sheet again shows that ids survive the
  // round trip and resolve in the freshly read scene.
  EXPECT_EQ(proxy->GetFirstInput(), scene.items[1]);

  CMemFile second;
  scene.WriteChunk(&second);
  EXPECT_EQ(FileBytes(second), written);
}

TEST_F(ActionItem, OwnedGeometryFollowsTheActionAndParameterChunksInItsOwnChunk) {
  CEditQuad* column = Add(NewColumn(1, 1));
  Select({column});
  RunCommand("BEND");
  CMemFile file;
  scene.WriteChunk(&file);
  const std::vector<uint8_t> bytes = FileBytes(file);
  const size_t action = Find(bytes, U32(0x3D01000D));
  // This search starts at the action chunk and the next one at the parameter chunk, so a hit for
  // the owned chunk proves the order as well as the presence.
  const size_t params = Find(bytes, U32(0x3D01000E), action);
  const size_t owned = Find(bytes, U32(0x3D01000F), params);
  ASSERT_NE(owned, std::string::npos);
  // Its body: format 1, one item for input 0, then the quad item's chunk.
  const std::vector<uint8_t> head = Bytes().u32(1).u32(1).u32(0).u32(0xED17000E).b;
  // The 16 bytes skipped are the chunk header; the body starts right after it.
  EXPECT_TRUE(std::equal(head.begin(), head.end(), bytes.begin() + static_cast<long>(owned + 16)));
}

TEST_F(ActionItem, UnknownTypeNameReadsAsNullWithItsInputs) {
  CEditQuad* column = Add(NewColumn(1, 1));
  Select({column});
  RunCommand("BEND");
  CMemFile file;
  scene.WriteChunk(&file);
  std::vector<uint8_t> bytes = FileBytes(file);
  const size_t name = Find(bytes, Bytes().str("Bend").b);
  ASSERT_NE(name, std::string::npos);
  // The name is stored as a length byte followed by its letters, so offset 2 is the "e". Swapping
  // one letter keeps the length, and with it every chunk size, so the name is the only thing the
  // reader can object to.
  bytes[name + 2] = 'o';  // "Bond": no such action
  scene.DeleteAllItems();
  CMemFile damaged;
  damaged.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  damaged.SeekToBegin();
  ASSERT_TRUE(scene.ReadModel(&damaged));
  CEditAction* item = scene.items.at(0)->AsAction();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->GetAction()->typeName, "Null");
  ASSERT_EQ(item->inputs.size(), 1u);
  EXPECT_NE(item->inputs[0].item, nullptr);
  EXPECT_TRUE(item->results.empty());
}

TEST_F(ActionItem, DamagedActionChunksAreRefusedWhole) {
  CEditQuad* column = Add(NewColumn(1, 1));
  Select({column});
  RunCommand("BEND");
  CMemFile file;
  scene.WriteChunk(&file);
  const std::vector<uint8_t> good = FileBytes(file);
  const size_t action = Find(good, U32(0x3D01000D));
  const size_t owned = Find(good, U32(0x3D01000F));
  // Offsets count from the chunk's id. In the action chunk, 16 header bytes, 4 for the format and
  // 5 for the stored "Bend" lead to the input count; in the owned chunk, header and format lead to
  // the item count. At 8 bytes per input, 0x10000000 inputs would claim 2 GiB, so the count has to
  // be checked against the body.
  struct Patch {
    size_t at;
    uint32_t value;
  };
  // The input count, the owned-item count, each far beyond their bodies.
  for (const Patch& patch : {Patch{action + 16 + 4 + 5, 0x10000000u}, Patch{owned + 16 + 4, 0x40000000u}}) {
    std::vector<uint8_t> bytes = good;
    std::memcpy(&bytes[patch.at], &patch.value, 4);
    // Starting from an empty scene makes the last check meaningful: an item found afterwards could
    // only have come from the refused file.
    scene.DeleteAllItems();
    CMemFile damaged;
    damaged.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    damaged.SeekToBegin();
    EXPECT_FALSE(scene.ReadModel(&damaged));
    EXPECT_TRUE(scene.items.empty());
  }
}

TEST_F(ActionItem, OwnedSlotsThatNameNoOwnedInputAreDropped) {
  CEditQuad* column = Add(NewColumn(1, 1));
  Select({column});
  RunCommand("BEND");
  CMemFile file;
  scene.WriteChunk(&file);
  std::vector<uint8_t> bytes = FileBytes(file);
  const size_t owned = Find(bytes, U32(0x3D01000F));
  const uint32_t slot = 5;  // the item has one input
  // The slot follows the header, the format and the item count, hence 16 + 8. The file still
  // reads: the input entry stays but has no item, so the action has nothing to work on and gives
  // no result.
  std::memcpy(&bytes[owned + 16 + 8], &slot, 4);
  scene.DeleteAllItems();
  CMemFile damaged;
  damaged.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  damaged.SeekToBegin();
  ASSERT_TRUE(scene.ReadModel(&damaged));
  CEditAction* item = scene.items.at(0)->AsAction();
  EXPECT_EQ(item->inputs.at(0).item, nullptr);
  EXPECT_TRUE(item->results.empty());
}

TEST_F(ActionItem, InputsThatNameNothingOrFormARingGiveNoResult) {
  auto* a = Add(new CEditAction());
  auto* b = Add(new CEditAction());
  a->SetAction(CActionRegistry::Instance().FindByName("Array"));
  b->SetAction(CActionRegistry::Instance().FindByName("Proxy"));
  a->inputs.resize(1);
  b->inputs.resize(1);
  // The ring is written straight into the fields because SetInputs refuses to build one, yet a
  // file can hold it. The rebuild must end, and both items must report no input.
  a->inputs[0].kind = b->inputs[0].kind = kInputById;
  a->inputs[0].id = b->GetId();
  b->inputs[0].id = a->GetId();
  RebuildAllActionItems();
  EXPECT_EQ(a->GetFirstInput(), nullptr);
  EXPECT_EQ(b->GetFirstInput(), nullptr);
  EXPECT_TRUE(a->results.empty());
  // No item has id 999, so this covers a reference to something that does not exist, as opposed to
  // one that leads back to itself.
  b->inputs[0].id = 999;
  b->Rebuild(b, true);
  EXPECT_EQ(b->GetFirstInput(), nullptr);
}

TEST_F(ActionItem, TakingItsOwnOutputIsRefused) {
  CEditQuad* sheet = Add(NewActionSheet(0, 1));
  auto* a = Add(new CEditAction());
  auto* b = Add(new CEditAction());
  ASSERT_TRUE(a->SetInputs({sheet}, false));
  ASSERT_TRUE(b->SetInputs({a}, false));
  // b already reads a, so letting a read b would close a loop. A refused call must leave the old
  // inputs in place, which the last check confirms.
  EXPECT_FALSE(a->SetInputs({b}, false));
  EXPECT_FALSE(a->SetInputs({a}, false));
  EXPECT_EQ(a->GetFirstInput(), sheet);
}

TEST_F(ActionItem, ChangesRebuildEveryDependentOnceInputsFirst) {
  std::vector<std::string> log;
  LoggingAction logging(&log);
  CEditQuad* sheet = Add(NewActionSheet(0, 1));
  // Listed after their dependents, so list order would be wrong.
  auto* c = Add(new CEditAction());
  auto* b = Add(new CEditAction());
  auto* a = Add(new CEditAction());
  a->properties.name = "A";
  b->properties.name = "B";
  c->properties.name = "C";
  a->SetInputs({sheet}, false);
  b->SetInputs({a}, false);
  c->SetInputs({b}, false);
  // The action pointer is set directly, after the inputs, and the log is cleared below, so that
  // entries left by the setup cannot count.
  for (CEditAction* x : {a, b, c}) x->action = &logging;

  log.clear();
  RebuildActionsUsing(sheet);
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C"}));

  // A value changed from the panel on A.
  Select({a});
  log.clear();
  float length = 2;
  commands->Find("PARAM_Length")->FloatValue(length, false);
  // Setting the value and then executing is the sequence for one edit. The two calls together must
  // rebuild each item once, so the log holds three names and not six.
  commands->Find("PARAM_Length")->Execute();
  EXPECT_EQ(log, (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(a->params.Find("Length")->kind, kParamFloat);
  // The logging action dies with this function while the items live on in the scene, so they must
  // not keep pointing at it.
  for (CEditAction* x : {a, b, c}) x->action = nullptr;
}

TEST_F(ActionItem, BakingReplacesTheItemByItsResult) {
  CEditQuad* column = Add(NewColumn(1, 1));
  Select({column});
  RunCommand("BEND");
  CEditAction* item = SelectedAction();
  // The points are copied now because baking takes the action item, and the results it holds, out
  // of the scene.
  const std::vector<CVec3> bent = ResultPoints(item);
  // These flags are put on the result on purpose: the baked item must come out with both cleared,
  // or it would enter the scene hidden.
  item->results.front()->SetFlag(kItemHidden | 0x100, true);
  router.Execute("!Misc:Action:Bake");
  ASSERT_EQ(scene.items.size(), 1u);
  CEditItem* baked = scene.items[0];
  EXPECT_EQ(baked->AsAction(), nullptr);
  EXPECT_TRUE(scene.IsInSelection(baked));
  EXPECT_FALSE(baked->TestFlag(kItemHidden | 0x100));
  EXPECT_GE(baked->GetId(), 0);
  PureMesh* mesh = CEditPure::GetMesh(baked);
  ASSERT_NE(mesh, nullptr);
  EXPECT_VEC3_NEAR(mesh->Vertex(2)->pos, bent[2], 1e-6f);
}

TEST_F(ActionItem, CloneCopiesOwnedInputsAndValues) {
  CEditQuad* column = Add(NewColumn(1, 1));
  Select({column});
  RunCommand("TWIST");
  CEditAction* item = SelectedAction();
  item->params.Set("Twist", ParamValue::Float(0.5f));
  // The clone is not added to the scene, so the test owns it and has to free it.
  std::unique_ptr<CEditItem> copy(item->Clone());
  CEditAction* a = copy->AsAction();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetAction(), item->GetAction());
  ASSERT_EQ(a->inputs.size(), 1u);
  EXPECT_NE(a->inputs[0].item, nullptr);
  // The action object is shared between the two items, but an owned input must be a separate copy;
  // with a shared one, both items would own the same object.
  EXPECT_NE(a->inputs[0].item, item->inputs[0].item);
  EXPECT_FLOAT_EQ(a->GetFloatParam("Twist"), 0.5f);
}

TEST_F(ActionItem, IsNeverPurgedAndFollowsRenumbering) {
  CEditQuad* sheet = Add(NewActionSheet(0, 1));
  auto* item = Add(new CEditAction());
  item->SetInputs({sheet}, false);
  scene.SelectOnly(nullptr);
  scene.PurgeDeadItems();
  EXPECT_EQ(scene.items.size(), 2u);
  // The old id is read before SetId overwrites it, because RemapItemId needs the old and new pair
  // to find which references to change.
  const int32_t old = sheet->GetId();
  sheet->group.SetId(40);
  item->RemapItemId(old, 40);
  EXPECT_EQ(item->GetFirstInput(), sheet);
}

TEST_F(ActionItem, MovingTheItemMovesItsGizmos) {
  CEditQuad* column = Add(NewColumn(1, 1));
  Select({column});
  RunCommand("BEND");
  CEditAction* item = SelectedAction();
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 3, 0, 0);
  // The transform has to reach the gizmo's matrix parameter, here adding 3 to the x of "Location",
  // while the owned column stays at its original coordinates.
  item->TransformGeometry(move, &move);
  EXPECT_FLOAT_EQ(item->GetMatrixParam("Location")._41, 3.0f);
  // The bend now starts at x = 3: the foot of the column moved with it.
  EXPECT_VEC3_NEAR(ResultPoints(item)[0], CVec3(-0.5f, 0, 0), 1e-5f);
  const float r = 2 / kPi;
  // With the bend centre now at (r + 3, 0), the edge at x = -0.5 lies r + 3.5 away from it. A
  // quarter turn takes its top to (r + 3, r + 3.5), about (3.64, 4.14), while the foot at y = 0
  // does not move.
  EXPECT_VEC3_NEAR(ResultPoints(item)[2], CVec3(r + 3, r + 3.5f, 0), 1e-5f);
}

// The model-file fuzzer's action seeds, sound and damaged, read as the
// program reads a file: a damaged one reads or leaves the scene as it was.
TEST_F(ActionItem, FuzzSeedsReadOrAreRefusedWhole) {
  const std::string folder = std::string(VORLA_DATA_DIR) + "/../fuzz/corpus/ModelFile/";
  struct Seed {
    const char* name;
    bool reads;
    size_t items;
  };
  // The flag says whether the read succeeds and the number how many items the scene then holds.
  // Bad names, ids, rings and slots still read; the impossible counts are refused, and their 0
  // means that the emptied scene stayed empty.
  const Seed seeds[] = {
      {"action_bend", true, 1},          {"action_rails", true, 1},        {"action_proxy", true, 2},
      {"action_array", true, 2},         {"action_array_rails", true, 2},  {"action_unknown_type", true, 1},
      {"action_missing_input", true, 2}, {"action_ring", true, 2},         {"action_owned_slot", true, 1},
      {"action_input_count", false, 0},  {"action_param_count", false, 0}, {"action_owned_count", false, 0},
  };
  for (const Seed& seed : seeds) {
    SCOPED_TRACE(seed.name);
    scene.DeleteAllItems();
    EXPECT_EQ(scene.ReadModelFile(folder + seed.name + ".vrl"), seed.reads);
    EXPECT_EQ(scene.items.size(), seed.items);
  }
  scene.DeleteAllItems();
  ASSERT_TRUE(scene.ReadModelFile(folder + "action_array.vrl"));
  ASSERT_EQ(scene.items.size(), 2u);
  // The item count alone would not show that the action ran, so two sound seeds are also checked
  // for results: six copies from the array and one from the bend.
  EXPECT_EQ(scene.items[1]->AsAction()->results.size(), 6u);
  scene.DeleteAllItems();
  ASSERT_TRUE(scene.ReadModelFile(folder + "action_bend.vrl"));
  EXPECT_EQ(scene.items[0]->AsAction()->results.size(), 1u);
}

// Adding an action is one undo step, and the input keeps its place: in the
// list and under its parent while the action holds it, and after the undo.
TEST_F(ActionItem, OneUndoTakesBackTheActionAndTheInputReturnsToItsPlace) {
  CEditNode* node = Add(new CEditNode());
  CEditQuad* before = Add(NewColumn(1, 1));
  CEditQuad* column = Add(NewColumn(1, 1));
  CEditQuad* after = Add(NewColumn(1, 1));
  column->group.SetParentId(node->GetId());
  // The parent id was changed on the item alone, so the tree is rebuilt before the command runs to
  // make the column a child of the node there too.
  misc.RebuildSceneTree();
  const int32_t id = column->GetId();
  Select({column});
  const int undoCount = undo.GetCount();
  RunCommand("BEND");
  ASSERT_EQ(scene.items.size(), 4u);
  CEditAction* action = scene.items[2]->AsAction();
  ASSERT_NE(action, nullptr) << "the action takes the input's place";
  EXPECT_EQ(action->group.GetParentId(), node->GetId());
  EXPECT_EQ(undo.GetCount(), undoCount + 1);
  undo.Undo();
  ASSERT_EQ(scene.items.size(), 4u);
  EXPECT_EQ(scene.items[0], node);
  EXPECT_EQ(scene.items[1], before);
  // The input is compared by id and type and not by pointer, so the undo is free to bring it back
  // as a new object. The neighbours that the command did not touch must still be the same objects.
  EXPECT_EQ(scene.items[2]->GetId(), id);
  EXPECT_NE(scene.items[2]->AsQuad(), nullptr);
  EXPECT_EQ(scene.items[2]->group.GetParentId(), node->GetId());
  EXPECT_EQ(scene.items[3], after);
  EXPECT_EQ(misc.GetSceneTree().FindParentItem(scene.items[2]), node);
}

TEST_F(ActionItem, LongChainsRebuildInOrderWithoutDeepCalls) {
  std::vector<std::string> log;
  LoggingAction logging(&log);
  CEditQuad* sheet = Add(NewActionSheet(0, 1));
  // Items each reading the one made before it, listed last first.
  constexpr int kCount = 300;
  // Item i reads item i - 1, and item 0 reads the sheet. Ids run down from 300 to 1 and the list
  // is filled in reverse, so neither id order nor list order gives the right rebuild order.
  std::vector<CEditAction*> chain(kCount);
  for (int i = 0; i < kCount; ++i) {
    chain[i] = new CEditAction();
    chain[i]->group.SetId(kCount - i);
    chain[i]->properties.name = std::to_string(i);
  }
  scene.items.insert(scene.items.end(), chain.rbegin(), chain.rend());
  for (int i = 0; i < kCount; ++i) {
    chain[i]->inputs.resize(1);
    chain[i]->inputs[0].kind = kInputById;
    chain[i]->inputs[0].id = i == 0 ? sheet->GetId() : chain[i - 1]->GetId();
    chain[i]->action = &logging;
  }
  // The answer needs a walk through all 300 links, from the last item back to the sheet.
  EXPECT_TRUE(CEditAction::DependsOn(chain.back(), sheet));
  RebuildActionsUsing(sheet);
  ASSERT_EQ(log.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(log.front(), "0");
  EXPECT_EQ(log.back(), std::to_string(kCount - 1));
  // As above, the stack-held action has to be detached before the fixture clears the scene.
  for (CEditAction* a : chain) a->action = nullptr;
}

TEST_F(ActionItem, OwnedActionsNestOnlySoDeepInAFile) {
  // Forty actions, each owning the next, the last owning a sheet.
  CEditItem* inner = NewActionSheet(0, 1);
  // Each pass wraps the previous item as the owned input of a new action, so only the outermost
  // one is added to the scene and the rest belong to their wrappers.
  for (int i = 0; i < 40; ++i) {
    auto* a = new CEditAction();
    a->action = CActionRegistry::Instance().FindByName("Null");
    a->inputs.resize(1);
    a->inputs[0].SetOwned(inner);
    inner = a;
  }
  Add(inner);
  CMemFile file;
  scene.WriteChunk(&file);
  scene.DeleteAllItems();
  file.SeekToBegin();
  // Nesting past the limit does not fail the read; the levels beyond it are left out.
  ASSERT_TRUE(scene.ReadModel(&file));
  int depth = 0;
  // The walk ends at the first input that is empty or not an action. Uncut, it would count 40 and
  // stop at the sheet; here it stops at the action whose owned input was not read.
  for (CEditItem* at = scene.items.at(0); at && at->AsAction(); at = at->AsAction()->inputs.at(0).item) ++depth;
  EXPECT_EQ(depth, 33);  // the item in the scene and 32 levels below it
}
