// The model file: root chunk layout, item chunks, open, merge with
// renumbered ids, saves that never destroy the previous file, autosave and
// damaged input.
#include <fstream>

#include "ChunkBytes.h"
#include "SceneTestItems.h"
#include "app/CEditNode.h"
#include "app/CEditProxy.h"
#include "app/CTextureLibrary.h"
#include "app/CThumbnail.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/mfc/CMemFile.h"
#include "render/CRecentPaths.h"

namespace {

// A chunk with children, sizes filled in by hand from the layout.
Bytes Chunk(uint32_t id, const Bytes& body, const std::vector<Bytes>& children = {}) {
  // The size covers the 16-byte header, the body and the children, while the child offset covers
  // only header and body. A group chunk with its 8-byte body and no children therefore has 24 in
  // both fields; giving it one child of 24 bytes would raise the size to 48 and leave the offset
  // at 24.
  Bytes c;
  uint32_t size = 16 + static_cast<uint32_t>(body.b.size());
  const uint32_t childOffset = size;
  for (const Bytes& child : children) size += static_cast<uint32_t>(child.b.size());
  c.u32(id).u32(1).u32(size).u32(childOffset);
  c.b.insert(c.b.end(), body.b.begin(), body.b.end());
  for (const Bytes& child : children) c.b.insert(c.b.end(), child.b.begin(), child.b.end());
  return c;
}

// The body comes to 25 bytes: 10 characters of text, one extra byte for each of the three strings,
// and three 4-byte numbers. The damage and truncation tests below count on this 25 when they
// compute offsets, so a change here must be carried over to them.
Bytes RootBody() {
  Bytes b;
  b.str("Vorla3D4.0").str("").u32(0).u32(0).str("").u32(0);
  return b;
}

// The payload is 96 x 96 x 4 = 36864 zero bytes behind two 16-bit dimensions, which gives a body
// of 36868 bytes and a chunk of 36884.
Bytes ThumbnailChunk() {
  Bytes b;
  b.u16(96).u16(96);
  b.b.resize(b.b.size() + 36864, 0);
  return Chunk(0x66660001, b);
}

// No backdrops: the 40 3D targets, all unset (1e14), and a count of 0.
Bytes BackdropChunk() {
  Bytes b;
  b.u32(40);
  // 40 targets with three coordinates each make 120 values. They are written as a bit pattern, so
  // the comparison does not depend on how a decimal constant is rounded.
  for (int i = 0; i < 120; ++i) b.u32(0x56B5E621);
  b.u32(0);
  return Chunk(0x77770001, b);
}

// Defaults of the 32 property parameters.
const float kParamDefaults[32] = {0.1f, 0,    0.25f, 0,    0,     0.1f, 0.1f, 1,    0,    0, 1,
                                  1,    0.1f, 0.5f,  0.5f, 0.5f,  0.01f, 0.01f, 0,   1,    0.75f, 0.1f,
                                  1,    0.5f, 0,     0.5f, 0.5f,  0,    0,    0,    1,    1};

// The last 16-bit 32 is the count of the floats that follow, so it has to stay equal to the length
// of kParamDefaults. The two strings are stored with their own length, so the chunk size varies
// with the name.
Bytes PropertiesChunk(const std::string& name, uint32_t flags = 0) {
  Bytes b;
  b.u16(2).str(name).str("").u16(4).u32(32).u32(0).u32(0).u32(flags).u16(32);
  for (float f : kParamDefaults) b.f32(f);
  return Chunk(0x45010002, b);
}

// The ids are signed in memory and stored as their 32-bit pattern, so a parent of -1, meaning no
// parent, becomes FF FF FF FF in the file.
Bytes GroupChunk(int32_t id, int32_t parent) {
  Bytes b;
  b.u32(static_cast<uint32_t>(id)).u32(static_cast<uint32_t>(parent));
  return Chunk(0x3D010002, b);
}

// Layer names are the texture library's names of a new material's slots
// (here no texture file loads, so the library decides them).
Bytes MaterialChunk() {
  // A fresh material is asked for its slots at run time, because the expected names depend on what
  // the texture library holds in this process and cannot be written down as constants.
  const CMaterial fresh;
  std::string names[11];
  for (int i = 0; i < 11; ++i) names[i] = GetTextureLibrary().GetName(fresh.textureSlots[i]);
  const float grey[3] = {198 / 255.0f, 121 / 255.0f, 84 / 255.0f};
  Bytes b;
  b.u16(11);
  for (int i = 0; i < 11; ++i) b.u32(i).str(names[i]);
  b.u16(3);
  // Entry i uses grey[i] for red, green and blue alike, with a fourth component of 1. The first
  // entry is thus 198 / 255, about 0.776, three times over.
  for (int i = 0; i < 3; ++i) b.u32(i).f32(grey[i]).f32(grey[i]).f32(grey[i]).f32(1);
  return Chunk(0x45010001, b);
}

Bytes ItemChunk(uint32_t id, uint32_t flags, const std::string& name, int32_t itemId, int32_t parent,
                std::vector<Bytes> extra = {}) {
  // The item's own body is just the flags word; name, ids and material live in child chunks. Their
  // order matters because the tests compare whole files byte for byte, and what a class adds in
  // `extra` comes after the three common children.
  Bytes body;
  body.u32(flags);
  std::vector<Bytes> children = {PropertiesChunk(name), GroupChunk(itemId, parent), MaterialChunk()};
  children.insert(children.end(), extra.begin(), extra.end());
  return Chunk(id, body, children);
}

// Three 32-bit values and 16 floats make 76 bytes. The caller wraps them in a child chunk that
// carries the same id as the proxy item chunk around it.
Bytes ProxyBody(uint32_t first, int32_t target, uint32_t reserved, const float m[16]) {
  Bytes b;
  b.u32(first).u32(static_cast<uint32_t>(target)).u32(reserved);
  for (int i = 0; i < 16; ++i) b.f32(m[i]);
  return b;
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The bytes become unsigned here so that they compare directly with the hand-built Bytes vectors.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  const std::string s = ReadWholeFile(path);
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Binary mode keeps bytes that look like line ends unchanged, and opening truncates a previous
// file, so one path can be reused with shorter content. The stream closes on return, which flushes
// the data before a test reads the path.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class ModelFileTest : public SceneFixture {
 protected:
  // The tests drive the scene with command lines such as !Scene:File:Open, so it is registered
  // before a test body sends the first one.
  ModelFileTest() {
    scene.Register();
  }
  void Send(const std::string& line) { router.Execute(line); }

  // The id and name are set before the node is appended, so the scene never holds it with its
  // default id. The returned pointer is for inspection; the tests do not delete the node
  // themselves.
  CEditNode* AddNode(int32_t id, const std::string& name) {
    auto* node = new CEditNode();
    node->group.SetId(id);
    node->properties.name = name;
    scene.AppendItem(node);
    return node;
  }

  TempFolder folder;
};

TEST_F(ModelFileTest, EmptySceneWritesRootThumbnailAndBackdrop) {
  const std::string path = folder.Path("empty.vrl");
  ASSERT_TRUE(scene.WriteModelFile(path));
  // The whole file is compared, sizes included: 16 + 25 bytes of root, 36884 of thumbnail and 504
  // of backdrop give 37429.
  const Bytes expected = Chunk(0x6C726F56, RootBody(), {ThumbnailChunk(), BackdropChunk()});
  EXPECT_EQ(ReadBytes(path), expected.b);
  // "Vorl" in file order.
  EXPECT_EQ(std::string(expected.b.begin(), expected.b.begin() + 4), "Vorl");
}

TEST_F(ModelFileTest, ItemChunksMatchTheLayout) {
  CEditNode* node = AddNode(5, "G");
  node->flags = 0x80;
  BoxItem* box = AddBox(6, 5, "B");
  box->flags = 0x10001;
  // The id, target and reserved values are all different, so two fields swapped by the writer
  // would show up in the comparison.
  auto* proxy = new CEditProxy();
  proxy->properties.name = "P";
  proxy->group.SetId(7);
  proxy->targetId = 6;
  proxy->reserved = 9;
  proxy->instanceMatrix._41 = 2.5f;
  scene.AppendItem(proxy);

  CMemFile file;
  scene.WriteChunk(&file);
  float moved[16];
  std::copy(kIdentity, kIdentity + 16, moved);
  // The matrix is stored row by row, so _41, the first element of the fourth row, is index 3 * 4 +
  // 0 = 12.
  moved[12] = 2.5f;
  const Bytes expected =
      Chunk(0x6C726F56, RootBody(),
            {ThumbnailChunk(), ItemChunk(0xED170014, 0x80, "G", 5, -1), ItemChunk(0xED170001, 0x10001, "B", 6, 5),
             ItemChunk(0xED170012, 0, "P", 7, -1, {Chunk(0xED170012, ProxyBody(1, 6, 9, moved))}),
             BackdropChunk()});
  EXPECT_EQ(FileBytes(file), expected.b);
}

TEST_F(ModelFileTest, NewGroupRecordSavesAsAllOnes) {
  // A new group has id -1 and parent -1. Save writes the two 4-byte values without a chunk header,
  // hence exactly eight 0xFF bytes.
  CEditGroup group;
  CMemFile file;
  group.Save(&file);
  EXPECT_EQ(FileBytes(file), std::vector<uint8_t>(8, 0xFF));
}

// Built through bus lines, saved, reopened, compared.
TEST_F(ModelFileTest, BusBuiltSceneSurvivesSaveAndOpen) {
  BoxItem box;
  box.group.SetId(1);
  scene.AddItem(&box);
  CEditNode node;
  node.group.SetId(2);
  scene.AddItem(&node);
  scene.FindItemById(1)->group.SetParentId(2);
  // The !?SelectedObject lines act on the current selection, so each SelectItem must come before
  // the edits meant for that item.
  Send("!Scene:SelectItem:1");
  Send("!?SelectedObject:SetName:Chair");
  Send("!?SelectedObject:SetOPF:13,0.75");
  Send("!?SelectedObject:SetTMF:10,1");
  Send("!?SelectedObject:Symmetrical:1");
  Send("!Scene:SelectItem:2");
  Send("!?SelectedObject:ClosedGroup:1");
  Send("!?SelectedObject:SetMaterialName:Chair");
  CEditItem* target = scene.FindItemById(1);
  CEditItem* made = target->CreateProxy();
  made->group.SetId(3);
  static_cast<CEditProxy*>(made)->instanceMatrix._42 = -4;
  scene.AppendItem(made);

  const std::string path = folder.Path("chair.vrl");
  // The answer has to be queued before the command that shows the dialog. With nothing queued the
  // dialog counts as cancelled, which DialogCancelChangesNothing relies on.
  CFileDialog::QueueAnswer(path);
  Send("!Scene:File:Save");
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(CRecentPaths::GetPath(0), path);
  const std::vector<uint8_t> saved = ReadBytes(path);

  CFileDialog::QueueAnswer(path);
  Send("!Scene:File:Open");
  ASSERT_EQ(ItemIds(), (std::vector<int32_t>{1, 2, 3}));
  CEditItem* chair = scene.FindItemById(1);
  EXPECT_NE(chair, target);
  EXPECT_EQ(chair->properties.name, "Chair");
  EXPECT_FLOAT_EQ(chair->properties.GetParam(13), 0.75f);
  // SetTMF:10,1 switched on bit 10, and 1 << 10 is 0x400. Comparing the whole word also shows that
  // no other bit was set on the way.
  EXPECT_EQ(chair->properties.flags, 0x400u);
  EXPECT_EQ(chair->flags, kItemSymmetrical);
  EXPECT_EQ(chair->group.GetParentId(), 2);
  EXPECT_NE(dynamic_cast<BoxItem*>(chair), nullptr);
  CEditItem* group = scene.FindItemById(2);
  EXPECT_NE(dynamic_cast<CEditNode*>(group), nullptr);
  EXPECT_EQ(group->flags, kItemClosedGroup);
  EXPECT_EQ(group->properties.materialName, "Chair");
  CEditProxy* proxy = scene.FindItemById(3)->AsProxy();
  ASSERT_NE(proxy, nullptr);
  EXPECT_EQ(proxy->targetId, 1);
  EXPECT_EQ(proxy->instanceMatrix._42, -4);
  // The file stores the target as id 1, not as a pointer, so the proxy must resolve to the chair
  // made by this read and not to the item it was created from.
  EXPECT_EQ(proxy->GetTarget(), chair);
  // Item 2 was selected when the open began; the selection must not outlive the items it referred
  // to.
  EXPECT_TRUE(scene.selection.IsEmpty());

  // Writing what was read gives the same bytes.
  const std::string again = folder.Path("again.vrl");
  ASSERT_TRUE(scene.WriteModelFile(again));
  EXPECT_EQ(ReadBytes(again), saved);
}

// Items 1, 2, 3 of the file (3 a proxy of 1, 2's parent 3) into a scene
// whose largest id is 2.
TEST_F(ModelFileTest, MergeRenumbersIdsParentsAndTargets) {
  const std::string path = folder.Path("merge.vrl");
  // The new ids start at 3, so 1, 2, 3 become 3, 4, 5. B's parent 3 turns into 5 and P's target 1
  // into 3. B names a parent that comes later in the file, so its reference can be settled only
  // once P has its new id.
  const Bytes file = Chunk(0x6C726F56, RootBody(),
                           {ThumbnailChunk(), ItemChunk(0xED170001, 0, "A", 1, -1), ItemChunk(0xED170001, 0, "B", 2, 3),
                            ItemChunk(0xED170012, 0, "P", 3, -1, {Chunk(0xED170012, ProxyBody(1, 1, 0, kIdentity))})});
  WriteBytes(path, file.b);
  BoxItem* old1 = AddBox(1, -1, "old1");
  BoxItem* old2 = AddBox(2, 1, "old2");
  CFileDialog::QueueAnswer(path);
  Send("!Scene:File:Merge");
  ASSERT_EQ(ItemIds(), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(scene.items[0], old1);
  // The file also has an item 1, which became 3. A remap that touched items already in the scene
  // would have moved this parent along with it.
  EXPECT_EQ(old2->group.GetParentId(), 1);
  EXPECT_EQ(scene.FindItemById(3)->properties.name, "A");
  EXPECT_EQ(scene.FindItemById(4)->group.GetParentId(), 5);
  EXPECT_EQ(scene.FindItemById(5)->AsProxy()->targetId, 3);
  // Both marks share the flags word that is saved with the item, so they must be gone once the
  // merge is done.
  for (CEditItem* item : scene.items) EXPECT_FALSE(item->TestFlag(kItemPresentBeforeMerge | kItemParentRenumbered));
  EXPECT_EQ(CRecentPaths::GetPath(0), path);
}

// An item that refers to another item by id, as action items do.
class LinkItem : public BoxItem {
 public:
  explicit LinkItem(int32_t target) : link(target) {}
  // A call handles one old and new pair and changes the link only on a match. Chained calls are
  // not harmless: with the pairs 5 to 4 and then 4 to 5, a link of 5 would go to 4 and back to 5.
  void RemapItemId(int32_t oldId, int32_t newId) override {
    if (link == oldId) link = newId;
  }
  int32_t link;
};

// Merged items with old ids 5 and 4 (each naming the other) get 4 and 5:
// the references swap with them, and are not mapped a second time.
TEST_F(ModelFileTest, MergeRepointsEveryMergedItemsReferencesOnce) {
  AddBox(1);
  AddBox(2);
  auto* before = new LinkItem(4);
  before->group.SetId(3);
  scene.AppendItem(before);
  // The base and the marks must be set before new items are appended, since they are what
  // separates old items from merged ones. The largest id here is 3, so numbering starts at 4 and
  // follows the order of appending: 4, 5, 6.
  scene.mergeBaseId = scene.NextItemId();
  scene.MarkItemsBeforeMerge();
  auto* first = new LinkItem(4);
  first->group.SetId(5);
  auto* second = new LinkItem(5);
  second->group.SetId(4);
  auto* outside = new LinkItem(2);  // not a merged id: stays
  outside->group.SetId(-1);
  scene.AppendItem(first);
  scene.AppendItem(second);
  scene.AppendItem(outside);
  scene.RenumberMergedItems();
  // The marks are cleared last, because renumbering still needs them to leave `before` alone.
  scene.ClearMergeMarks();
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(first->link, 5);
  EXPECT_EQ(second->link, 4);
  EXPECT_EQ(outside->link, 2);
  EXPECT_EQ(before->link, 4);  // items already present are never re-pointed
}

TEST_F(ModelFileTest, ReaderSkipsSolidsUnknownChildrenAndNewerChunks) {
  const std::string path = folder.Path("mixed.vrl");
  Bytes unknown;
  unknown.u32(42);
  const Bytes file = Chunk(0x6C726F56, RootBody(),
                           {ThumbnailChunk(), ItemChunk(0xED170001, 0, "Lathe", 1, -1),
                            ItemChunk(0xED170009, 0, "Solid", 2, -1),
                            ItemChunk(0xED170014, 0, "Node", 3, -1, {Chunk(0x12345678, unknown)}),
                            Chunk(0x0BADF00D, unknown), ItemChunk(0xED170006, 0, "Unused", 4, -1)});
  WriteBytes(path, file.b);
  ASSERT_TRUE(scene.ReadModelFile(path));
  // The chunk id decides what is dropped: items 2 and 4 have complete, well-formed children and
  // are still passed over by their size. An unknown child does not cost node 3 its place, and the
  // ids that remain are not closed up.
  ASSERT_EQ(ItemIds(), (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(scene.items[1]->properties.name, "Node");
}

TEST_F(ModelFileTest, ItemVersionIsNotChecked) {
  Bytes item = ItemChunk(0xED170014, 0x80, "N", 4, -1);
  // Byte 4 is the low byte of the version field, which follows the 4-byte id.
  item.b[4] = 7;  // version 7
  const std::string path = folder.Path("v7.vrl");
  // The root holds nothing but the item, so this also shows that a file can be read without
  // thumbnail and backdrop chunks.
  WriteBytes(path, Chunk(0x6C726F56, RootBody(), {item}).b);
  ASSERT_TRUE(scene.ReadModelFile(path));
  ASSERT_EQ(ItemIds(), (std::vector<int32_t>{4}));
  EXPECT_EQ(scene.items[0]->flags, 0x80u);
}

// An open or merge that cannot read its file leaves the scene as it was.
TEST_F(ModelFileTest, FailedOpenAndMergeKeepTheScene) {
  BoxItem* a = AddBox(1, -1, "a");
  BoxItem* b = AddBox(2, -1, "b");
  // One item is selected so that a failed command which rebuilt the scene or dropped the selection
  // would be noticed.
  scene.SelectOnly(b);
  const std::string good = folder.Path("good.vrl");
  ASSERT_TRUE(scene.WriteModelFile(good));
  const std::vector<uint8_t> bytes = ReadBytes(good);

  std::vector<std::pair<std::string, std::vector<uint8_t>>> cases;
  cases.push_back({"missing", {}});
  cases.push_back({"garbage", {'h', 'e', 'l', 'l', 'o'}});
  std::vector<uint8_t> notVorl = bytes;
  notVorl[0] = 'X';
  cases.push_back({"not vorl", notVorl});
  // The root still states its full size, so the file ends 30 bytes before the point its own header
  // promises.
  cases.push_back({"cut in the last item", std::vector<uint8_t>(bytes.begin(), bytes.end() - 30)});
  cases.push_back({"cut in the header", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 10)});
  std::vector<uint8_t> overrun = bytes;
  // The index is made up of the root header (16), the root body (25) and the 8 bytes of id and
  // version that precede the size field.
  overrun[16 + 25 + 8] = 0xFF;  // the thumbnail's size runs past the root
  cases.push_back({"child overruns", overrun});

  for (const auto& [name, content] : cases) {
    const std::string path = folder.Path(name + ".vrl");
    if (name != "missing") WriteBytes(path, content);
    for (const char* command : {"!Scene:File:Open", "!Scene:File:Merge"}) {
      CFileDialog::QueueAnswer(path);
      Send(command);
      // Comparing pointers, not ids, proves that the same objects are still there and were not
      // deleted and made again.
      EXPECT_EQ(scene.items, (std::vector<CEditItem*>{a, b})) << name << " " << command;
      EXPECT_EQ(SelectedIds(), (std::vector<int32_t>{2})) << name << " " << command;
      // A failed merge must also take back the marks it put on existing items, so the flags return
      // to 0.
      EXPECT_EQ(a->flags, 0u) << name;
    }
  }
  // The sound file still opens afterwards.
  CFileDialog::QueueAnswer(good);
  Send("!Scene:File:Open");
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{1, 2}));
}

TEST_F(ModelFileTest, OpenReplacesTheSceneAndClearsUndo) {
  AddBox(9, -1, "nine");
  const std::string path = folder.Path("one.vrl");
  WriteBytes(path, Chunk(0x6C726F56, RootBody(), {ItemChunk(0xED170001, 0, "One", 1, -1)}).b);
  undo.SaveItemCreate(9);
  // This confirms that there is an undo entry to lose; otherwise the null state after the open
  // would prove nothing.
  ASSERT_EQ(undo.GetCount(), 1);
  // The changed scene is let go without saving.
  QueueMessageBoxAnswer(IDNO);
  CFileDialog::QueueAnswer(path);
  Send("!Scene:File:Open");
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{1}));
  EXPECT_EQ(undo.GetState(0), nullptr);
}

TEST_F(ModelFileTest, DialogCancelChangesNothing) {
  AddBox(1);
  CRecentPaths::SetPath(0, "kept.vrl");
  Send("!Scene:File:Open");
  Send("!Scene:File:Save");
  EXPECT_EQ(ItemIds(), (std::vector<int32_t>{1}));
  EXPECT_EQ(CRecentPaths::GetPath(0), "kept.vrl");
}

TEST_F(ModelFileTest, FailedSaveKeepsThePreviousFile) {
  const std::string path = folder.Path("keep.vrl");
  WriteWholeFile(path, "previous");
  AddBox(1);
  // Block the temporary file beside the target.
  std::filesystem::create_directory(path + ".~" + std::to_string(getpid()) + ".tmp");
  // A directory under the temporary name cannot be opened as a file, so the write fails before the
  // target is touched. The name is built as the target path, ".~", the process id and ".tmp", and
  // must match what the writer uses.
  EXPECT_FALSE(scene.WriteModelFile(path));
  EXPECT_EQ(ReadWholeFile(path), "previous");
  EXPECT_FALSE(scene.WriteModelFile(folder.Path("no/such/folder/x.vrl")));
}

TEST_F(ModelFileTest, SaveSelectedThenAutosaveAndSaveWriteEverything) {
  AddBox(1);
  // Box 2 is a child of box 1 and is not selected itself. It must still be in the saved file,
  // while the unrelated box 3 is left out.
  AddBox(2, 1);
  AddBox(3);
  scene.SelectOnly(scene.FindItemById(1));
  const std::string selected = folder.Path("sel.vrl");
  CFileDialog::QueueAnswer(selected);
  Send("!Scene:File:SaveSelected");
  CScene reader;
  ASSERT_TRUE(reader.ReadModelFile(selected));
  std::vector<int32_t> ids;
  for (CEditItem* item : reader.items) ids.push_back(item->GetId());
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2}));
  reader.DeleteAllItems();

  // Autosave runs right after a selected-only save, so three items in its file show that the
  // restriction did not carry over.
  scene.Autosave();
  ASSERT_TRUE(reader.ReadModelFile(folder.Path("_AutoSave.vrl")));
  EXPECT_EQ(reader.items.size(), 3u);
  reader.DeleteAllItems();
  EXPECT_EQ(CRecentPaths::GetPath(0), selected);  // autosave leaves the current path

  const std::string all = folder.Path("all.vrl");
  CFileDialog::QueueAnswer(all);
  Send("!Scene:File:Save");
  ASSERT_TRUE(reader.ReadModelFile(all));
  EXPECT_EQ(reader.items.size(), 3u);
}

TEST_F(ModelFileTest, SaveIncrementNeverOverwrites) {
  AddBox(1);
  CRecentPaths::SetPath(0, folder.Path("lamp.vrl"));
  WriteWholeFile(folder.Path("lamp1.vrl"), "older work");
  // Counting starts from lamp.vrl: lamp1.vrl is taken, so lamp2.vrl is written and becomes the
  // current path. The next increment continues from there to lamp3.vrl.
  Send("!Scene:File:SaveIncrement");
  EXPECT_EQ(ReadWholeFile(folder.Path("lamp1.vrl")), "older work");
  EXPECT_EQ(CRecentPaths::GetPath(0), folder.Path("lamp2.vrl"));
  EXPECT_TRUE(std::filesystem::exists(folder.Path("lamp2.vrl")));
  Send("!Scene:File:SaveIncrement");
  EXPECT_EQ(CRecentPaths::GetPath(0), folder.Path("lamp3.vrl"));
}

TEST_F(ModelFileTest, SaveIncrementOfTheDefaultPathAsksForAName) {
  AddBox(1);
  const std::string chosen = folder.Path("named.vrl");
  CFileDialog::QueueAnswer(chosen);
  Send("!Scene:File:SaveIncrement");
  EXPECT_TRUE(std::filesystem::exists(chosen));
  EXPECT_EQ(CRecentPaths::GetPath(0), chosen);
}

TEST_F(ModelFileTest, ClearEmptiesTheSceneButKeepsThePath) {
  AddBox(1);
  CRecentPaths::SetPath(0, "x.vrl");
  Send("!Scene:File:Clear");  // the default answer is Yes
  EXPECT_TRUE(scene.items.empty());
  EXPECT_EQ(CRecentPaths::GetPath(0), "x.vrl");
}

TEST_F(ModelFileTest, ExportWordsSetTheSelectedOnlyFlagAndAnimWordsReachTheClipTable) {
  Send("!Scene:File:ExportSelected");
  EXPECT_EQ(scene.selectedOnly, 1);
  // Sent while the flag is 1, so that leaving it alone can be told apart from clearing it.
  Send("!Scene:File:ExportClayling");
  EXPECT_EQ(scene.selectedOnly, 1);
  Send("!Scene:File:Export");
  EXPECT_EQ(scene.selectedOnly, 0);
  Send("!Scene:Anim:Other");
  EXPECT_TRUE(misc.GetClips().empty());
  Send("!Scene:Anim:RebuildIK");
  EXPECT_EQ(misc.GetClips().size(), 12u);
  misc.SetCurrentFrame(7);
  Send("!Scene:Anim:MarkFrame");
  EXPECT_EQ(misc.GetMarkedFrame(), 7);
}

// Every cut of a saved file either reads or leaves the scene untouched.
TEST_F(ModelFileTest, TruncatedFilesNeverCrash) {
  AddNode(1, "N");
  AddBox(2, 1, "B");
  auto* proxy = new CEditProxy();
  proxy->group.SetId(3);
  proxy->targetId = 2;
  scene.AppendItem(proxy);
  CMemFile memory;
  scene.WriteChunk(&memory);
  const std::vector<uint8_t> bytes = FileBytes(memory);
  scene.DeleteAllItems();
  BoxItem* keep = AddBox(50);
  const std::string path = folder.Path("cut.vrl");
  // The sum, 36925, is the offset of the first chunk after the thumbnail: root header and body,
  // then thumbnail header and body.
  const size_t itemsStart = 16 + 25 + 16 + 36868;
  for (size_t cut = 0; cut < bytes.size(); cut += (cut < 64 || cut >= itemsStart - 8) ? 1 : 4093) {
    WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut)));
    // The cut is always shorter than the full file, so every attempt has to be refused, including
    // the empty file at cut 0.
    ASSERT_FALSE(scene.OpenFile(path, true)) << cut;
    ASSERT_EQ(scene.items, std::vector<CEditItem*>{keep}) << cut;
  }
}

}  // namespace

namespace {

std::vector<std::string> g_defaultNames;

// A group node under another chunk id that notes the default name it was
// given before the file's name replaced it.
class NameRecorder : public CEditNode {
 public:
  // The base constructor has already chosen the default name when this body runs. Every
  // construction is recorded, including those a test makes itself, so the list must be cleared
  // just before the read of interest.
  NameRecorder() { g_defaultNames.push_back(properties.name); }
  DWORD ChunkId() const override { return kItemSketch; }
};

}  // namespace

// Items made while a file is read get the same default names as a scan of
// the shown items would give them, counting the items read so far.
TEST_F(ModelFileTest, DefaultNamesDuringAReadCountTheItemsReadSoFar) {
  // The reader makes items through this registration. It outlives the scene's contents, so the
  // test withdraws it at the end by registering nullptr.
  RegisterItemClass(kItemSketch, [] { return new NameRecorder(); });
  AddNode(1, "Group5");
  AddNode(2, "Group2");
  AddNode(3, "Group9")->SetFlag(kItemHidden, true);
  AddNode(4, "Group007");
  auto* first = new NameRecorder();
  first->group.SetId(5);
  first->properties.name = "Group40";
  scene.AppendItem(first);
  auto* second = new NameRecorder();
  second->group.SetId(6);
  second->properties.name = "Other";
  scene.AppendItem(second);
  const std::string path = folder.Path("names.vrl");
  ASSERT_TRUE(scene.WriteModelFile(path));
  scene.DeleteAllItems();

  g_defaultNames.clear();
  ASSERT_TRUE(scene.ReadModelFile(path));
  // For the first recorder the shown names give 5, 2 and 7 (from 007), and the hidden Group9 does
  // not count, hence Group8. By the second, the first has its file name Group40, hence Group41.
  // "Other" carries no number and leaves the later scan at 41.
  EXPECT_EQ(g_defaultNames, (std::vector<std::string>{"Group8", "Group41"}));
  // After the read the full scan gives the same answer.
  CEditNode after;
  EXPECT_EQ(after.properties.name, "Group41");
  RegisterItemClass(kItemSketch, nullptr);
}
