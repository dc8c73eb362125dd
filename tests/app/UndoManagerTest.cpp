/*
 * Drives the undo history against a small scene of test items. Records enter by direct calls or by
 * router lines, and Undo restores and frees the newest one. Marker records log their label when
 * restored and the label with a ~ when destroyed, so order and lifetime can be compared as text;
 * scene records are checked by changing or deleting items after the capture and reading the scene
 * after the undo. A record that restores old content has to be made before the edit, because it
 * captures the state of that moment.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "AppTestSupport.h"
#include "tests/app/FrameProbe.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CEditNode.h"
#include "app/CEditProxy.h"
#include "app/CUndoManager.h"
#include "exchange/CMisc.h"
#include "platform/mfc/CFileDialog.h"
#include "render/CViewRedrawMask.h"

namespace {

// A record that notes when it is restored and when it dies.
class MarkerState : public CUndoState {
 public:
  MarkerState(std::vector<std::string>* log) : m_log(log) {}
  // The label is the text given to Push or Hold, so it is not known yet in the constructor.
  ~MarkerState() override { m_log->push_back("~" + label); }
  void Restore() override { m_log->push_back(label); }

 private:
  std::vector<std::string>* m_log;
};

// A marker whose edit changed what it holds, or not.
class ComparingState : public MarkerState {
 public:
  ComparingState(std::vector<std::string>* log, bool changed) : MarkerState(log), m_changed(changed) {}
  // SettleHeld goes by this answer: a held record that reports no change is dropped instead of
  // becoming a step.
  bool Unchanged() const override { return !m_changed; }

 private:
  bool m_changed;
};

// Gives null for an item of another kind.
TestItem* ItemOf(CEditItem* item) { return dynamic_cast<TestItem*>(item); }

}  // namespace

class UndoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    SetAutosavePending(false);
    GetViewRedrawMask().Clear();
    probe.Clear();
    undo.Register();
  }
  void TearDown() override { ResetProcessState(); }

  // Builds a heap item, hands it to the scene and rebuilds the tree so that the new parent link is
  // known there. A parent of -1 means none.
  TestItem* Add(int value, int32_t id, int32_t parent = -1) {
    TestItem* item = new TestItem(value);
    item->group.SetId(id);
    item->group.SetParentId(parent);
    item->properties.name = "Item" + std::to_string(id);
    scene.items.push_back(item);
    misc.RebuildSceneTree();
    return item;
  }
  // Values in list order, so one comparison checks which items exist and where they stand. It
  // works only while each item in the scene is a TestItem.
  std::vector<int> Values() const {
    std::vector<int> v;
    for (CEditItem* item : scene.items) v.push_back(ItemOf(item)->value);
    return v;
  }

  std::vector<std::string> log;  // outlives the records that write to it
  CSMessageRouter router;
  CScene scene;
  CUndoManager undo;
  CMisc misc;
  FrameProbe probe;
};

TEST_F(UndoTest, RingKeepsTheNewest24) {
  // With 24 places, L0 to L5 are overwritten and L6 to L29 remain.
  for (int i = 0; i < 30; ++i) undo.Push(new MarkerState(&log), "L" + std::to_string(i));
  EXPECT_EQ(undo.GetCount(), 24);
  // The six oldest were overwritten and freed.
  EXPECT_EQ(log, (std::vector<std::string>{"~L0", "~L1", "~L2", "~L3", "~L4", "~L5"}));
  log.clear();
  // Only 24 of these calls find a record; the last six must change nothing.
  for (int i = 0; i < 30; ++i) undo.Undo();
  std::vector<std::string> expected;
  // Each record is restored and then freed before the next one is touched, newest first.
  for (int i = 29; i >= 6; --i) {
    expected.push_back("L" + std::to_string(i));
    expected.push_back("~L" + std::to_string(i));
  }
  EXPECT_EQ(log, expected);
  EXPECT_EQ(undo.GetCount(), 0);
  EXPECT_EQ(GetViewRedrawMask().primary, 0xFFFFFFFFu);
  EXPECT_EQ(undo.GetUndoText(), "Undo not Available");
}

TEST_F(UndoTest, ClearKeepsCountAndIndex) {
  undo.Push(new MarkerState(&log), "A");
  undo.Push(new MarkerState(&log), "B");
  EXPECT_EQ(undo.GetUndoText(), "Undo B");
  // Clear frees the records but leaves the counters, so the count still says 2 while the slots are
  // empty.
  undo.Clear();
  EXPECT_EQ(undo.GetUndoText(), "Undo not Available");
  EXPECT_EQ(undo.GetCount(), 2);
  EXPECT_EQ(undo.GetIndex(), 2);
  log.clear();
  // The current slot is empty, so nothing is restored and the count does not drop.
  undo.Undo();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(undo.GetCount(), 2);
  // The next record follows the kept index and lands in slot 3, not at the start.
  undo.Push(new MarkerState(&log), "C");
  EXPECT_EQ(undo.GetIndex(), 3);
  EXPECT_NE(undo.GetState(3), nullptr);
}

TEST_F(UndoTest, PushMarksTheModelChanged) {
  // A null record takes no slot but still marks the model as changed.
  undo.Push(nullptr, "nothing");
  EXPECT_TRUE(IsAutosavePending());
  EXPECT_EQ(undo.GetCount(), 0);
  SetAutosavePending(false);
  undo.SaveItemCreate(3);
  EXPECT_TRUE(IsAutosavePending());
}

// A record held over a drag: settled at the drag's end it becomes one step
// together with what the drag pushed, when the drag changed what it holds;
// an unchanged one goes and leaves the model unmarked.
TEST_F(UndoTest, AHeldRecordIsAStepOnlyWhenTheDragChangedWhatItHolds) {
  // In the third case one undo restores both records, the pushed one first and the held one after
  // it, yet the count rises by just one.
  const struct {
    bool changed;
    bool pushedDuring;
    int steps;               // records in the ring afterwards
    const char* undoneFirst;  // restored by one undo, newest first
  } cases[] = {
      {false, false, 0, ""},
      {true, false, 1, "held"},
      {true, true, 1, "during,held"},
      {false, true, 1, "during"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.changed) + std::to_string(c.pushedDuring));
    scene.RemoveAllItems(true);
    ASSERT_FALSE(scene.HasUnsavedChanges());
    // Clear does not reset the count, so the steps are measured as a difference.
    const int before = undo.GetCount();
    log.clear();
    undo.Hold(new ComparingState(&log, c.changed), "held");
    EXPECT_FALSE(scene.HasUnsavedChanges()) << "a held record marks nothing yet";
    if (c.pushedDuring) undo.Push(new MarkerState(&log), "during");
    undo.SettleHeld();
    EXPECT_FALSE(undo.HasHeld());
    EXPECT_EQ(scene.HasUnsavedChanges(), c.changed || c.pushedDuring);
    EXPECT_EQ(undo.GetCount() - before, c.steps);
    std::vector<std::string> restored;
    undo.Undo();
    // Lines that start with ~ tell of destruction and are left out, so only restores are compared.
    for (const std::string& line : log)
      if (line[0] != '~') restored.push_back(line);
    std::string joined;
    for (const std::string& r : restored) joined += (joined.empty() ? "" : ",") + r;
    EXPECT_EQ(joined, c.undoneFirst);
  }
}

// A held record is pushed by the first change of a transform drag; an
// undo or the next hold drops one that nothing changed.
TEST_F(UndoTest, AHeldRecordIsCommittedByTheFirstChangeAndDroppedOtherwise) {
  undo.Hold(new MarkerState(&log), "first");
  undo.CommitHeld();
  // Nothing is held any more, so the second call adds no step.
  undo.CommitHeld();
  EXPECT_EQ(undo.GetUndoText(), "Undo first");
  EXPECT_EQ(undo.GetCount(), 1);
  undo.Hold(new MarkerState(&log), "second");
  // Holding a new record frees the one held before without pushing it.
  undo.Hold(new MarkerState(&log), "third");
  EXPECT_NE(std::find(log.begin(), log.end(), "~second"), log.end());
  // One call does two things: it drops the held third record and restores the pushed first one.
  undo.Undo();
  EXPECT_NE(std::find(log.begin(), log.end(), "~third"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "first"), log.end());
  EXPECT_FALSE(undo.HasHeld());
}

// Undo after a save changes the model away from the file: it is marked.
TEST_F(UndoTest, UndoAfterASaveMarksTheModelChanged) {
  TempFolder folder;
  Add(1, 1);
  undo.SaveItemCreate(1);
  // The queued answer stands in for the user's choice, so the save runs without a visible dialog.
  CFileDialog::QueueAnswer(folder.Path("saved.vrl"));
  ASSERT_TRUE(scene.SaveWithDialog());
  ASSERT_FALSE(scene.HasUnsavedChanges());
  undo.Undo();
  EXPECT_TRUE(scene.items.empty());
  EXPECT_TRUE(scene.HasUnsavedChanges());
}

TEST_F(UndoTest, DescribesAndDrawsTheSlots) {
  undo.Push(new MarkerState(&log), "First");
  undo.Push(new MarkerState(&log), "Second");
  // The index moves before a record is stored, so the first one lands in slot 1 and slot 0 stays
  // empty. Three lines here and 21 below make up the 24 slots.
  std::string expected = "NULL\nFirst\nSecond\n";
  for (int i = 3; i < 24; ++i) expected += "NULL\n";
  EXPECT_EQ(undo.DescribeStates(), expected);
  const auto lines = undo.StateLines();
  ASSERT_EQ(lines.size(), 24u);
  EXPECT_EQ(lines[0].text, "empty");
  // The top byte is the opacity: faint for an empty slot, half for an older record and full for
  // the current one.
  EXPECT_EQ(lines[0].colour, 0x40FFFFFFu);
  EXPECT_EQ(lines[1].colour, 0x80FFFFFFu);
  EXPECT_EQ(lines[2].colour, 0xFFFFFFFFu);
  EXPECT_EQ(lines[2].x, 100);
  EXPECT_EQ(lines[2].y, 128);
}

TEST_F(UndoTest, ModifyRestoresTheItemAsCaptured) {
  TestItem* a = Add(10, 1);
  Add(20, 2);
  scene.SelectOnly(a);
  router.Execute("!UndoManager:SaveEditItem:Set:Value");  // the label is the whole argument
  EXPECT_EQ(undo.GetUndoText(), "Undo Set:Value");
  a->value = 11;
  // The selection is emptied so that a selected item after the undo can only come from the
  // restore.
  scene.SelectOnly(nullptr);
  undo.Undo();
  EXPECT_EQ(Values(), (std::vector<int>{10, 20}));
  TestItem* restored = ItemOf(scene.GetSelectedItem());
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->GetId(), 1);
  EXPECT_EQ(restored->properties.name, "Item1");
  EXPECT_EQ(restored->rebuilds, 1);
  EXPECT_TRUE(probe.Redraw() & kRedrawScene);
}

TEST_F(UndoTest, ModifyOfAVanishedItemOnlyClearsTheSelection) {
  TestItem* a = Add(10, 1);
  TestItem* b = Add(20, 2);
  undo.SaveItemModify(a, "M");
  // The item is gone by the time of the undo. A modify record finds its target by id and does not
  // recreate it, so the scene keeps just the second item.
  scene.DeleteItemById(1);
  scene.SelectOnly(b);
  undo.Undo();
  EXPECT_EQ(Values(), std::vector<int>{20});
  EXPECT_EQ(scene.GetSelectedItem(), nullptr);
  EXPECT_EQ(GetViewRedrawMask().primary, 0xFFFFFFFFu);
}

TEST_F(UndoTest, CreateIsUndoneByDeletingTheItem) {
  Add(1, 1);
  Add(2, 2);
  // This record needs only the id, so it can be made after the item exists; undoing it deletes the
  // item with that id.
  undo.SaveItemCreate(2);
  EXPECT_EQ(undo.GetUndoText(), "Undo Create");
  undo.Undo();
  EXPECT_EQ(Values(), std::vector<int>{1});
}

TEST_F(UndoTest, DeleteIsUndoneWithACopySelected) {
  TestItem* a = Add(5, 4);
  // The capture has to come before the deletion, while the item can still be copied.
  undo.SaveItemDelete(a, "Delete");
  scene.DeleteItemById(4);
  ASSERT_TRUE(scene.items.empty());
  undo.Undo();
  ASSERT_EQ(Values(), std::vector<int>{5});
  EXPECT_EQ(scene.GetSelectedItem(), scene.items[0]);
  // The copy keeps the old id, by which records and parent links refer to it.
  EXPECT_EQ(scene.items[0]->GetId(), 4);
}

TEST_F(UndoTest, GroupEditRestoresTheWholeScene) {
  Add(1, 1);
  TestItem* b = Add(2, 2, 1);
  Add(3, 3);
  scene.SelectOnly(b);
  router.Execute("!UndoManager:SaveGroupEdit:Group");
  ASSERT_EQ(undo.GetCount(), 1);
  scene.DeleteItemById(1);
  // Besides the deletion, a value changes and a fourth item is added; one undo has to reverse all
  // of it.
  ItemOf(scene.items[0])->value = 99;
  Add(4, 4);
  undo.Undo();
  EXPECT_EQ(Values(), (std::vector<int>{1, 2, 3}));
  ASSERT_NE(scene.GetSelectedItem(), nullptr);
  EXPECT_EQ(scene.GetSelectedItem()->GetId(), 2);
  EXPECT_EQ(scene.GetSelectionCount(), 1);
  EXPECT_EQ(scene.items[1]->group.GetParentId(), 1);
  // Each restored item is rebuilt exactly once.
  for (CEditItem* item : scene.items) EXPECT_EQ(ItemOf(item)->rebuilds, 1);
  // The tree was rebuilt over the restored items.
  EXPECT_EQ(misc.GetSceneTree().FindParentItem(scene.items[1]), scene.items[0]);
  EXPECT_EQ(probe.Redraw() & kRedrawAll, DWORD(kRedrawAll));
}

TEST_F(UndoTest, BusPushesNeedASelectedItem) {
  Add(1, 1);
  // Nothing is selected, so the three known commands push no record and do not mark the model; the
  // unknown one is ignored too.
  for (const char* line : {"!UndoManager:SaveEditItem:x", "!UndoManager:SaveSelection:x",
                           "!UndoManager:SaveGroupEdit:x", "!UndoManager:Unknown:x"})
    router.Execute(line);
  EXPECT_EQ(undo.GetCount(), 0);
  EXPECT_FALSE(IsAutosavePending());
}

TEST_F(UndoTest, SceneGraphRestoresParents) {
  TestItem* a = Add(1, 1);
  TestItem* b = Add(2, 2, 1);
  Add(3, 3);
  // Holds an id and parent pair for each item, here 1 with -1, 2 with 1 and 3 with -1, but not the
  // items themselves. That is why item 3 stays deleted after the undo.
  undo.SaveSceneGraph("Change Parent");
  b->group.SetParentId(-1);
  a->group.SetParentId(3);
  scene.DeleteItemById(3);  // its pair is skipped
  undo.Undo();
  EXPECT_EQ(a->group.GetParentId(), -1);
  EXPECT_EQ(b->group.GetParentId(), 1);
  EXPECT_EQ(scene.items.size(), 2u);
}

TEST_F(UndoTest, SelectionDeleteBringsBackSelectedAndGroupedItems) {
  TestItem* group = Add(1, 1);
  Add(2, 2, 1);
  Add(3, 3);
  scene.SelectOnly(group);
  // Only the group is selected, but its child 2 has to be captured with it, or it could not come
  // back after both are deleted.
  undo.SaveSelectionDelete("DeleteSelection");
  scene.DeleteItemById(1);
  scene.DeleteItemById(2);
  undo.Undo();
  // Back at their places in the list, so the model file is as it was.
  EXPECT_EQ(Values(), (std::vector<int>{1, 2, 3}));
  ASSERT_NE(scene.GetSelectedItem(), nullptr);
  EXPECT_EQ(scene.GetSelectedItem()->GetId(), 1);
}

TEST_F(UndoTest, SelectionModifyRestoresEverySelectedItem) {
  TestItem* a = Add(1, 1);
  Add(2, 2);
  TestItem* c = Add(3, 3);
  scene.selection.Add(a);
  scene.selection.Add(c);
  router.Execute("!UndoManager:SaveSelection:Move");
  ASSERT_EQ(undo.GetCount(), 1);
  // The history still owns the record; the cast just checks its kind. Both items share this one
  // record, so a single undo brings the count back to 0.
  const auto* record = dynamic_cast<const CUndoSelectionModify*>(undo.GetState(undo.GetIndex()));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->records.size(), 2u);
  a->value = 100;
  c->value = 300;
  undo.Undo();
  EXPECT_EQ(Values(), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(undo.GetCount(), 0);
}

// Items that name themselves when cloned walk the scene's item cursor; the
// capture must still reach every selected item.
TEST_F(UndoTest, SelectionModifyCapturesItemsThatNameThemselves) {
  class NamedItem : public TestItem {
   public:
    // Choosing a unique name looks through the scene, and as Clone builds a new NamedItem this
    // also happens in the middle of the capture.
    explicit NamedItem(int value) : TestItem(value) { properties.SetUniqueName("Curve"); }
    CEditItem* Clone() override {
      NamedItem* copy = new NamedItem(value);
      copy->CopyBaseFrom(*this);
      return copy;
    }
  };
  std::vector<CEditItem*> made = {new CEditNode(), new CEditProxy(), new NamedItem(7), new CEditNode()};
  for (size_t i = 0; i < made.size(); ++i) {
    made[i]->group.SetId(static_cast<int32_t>(i + 1));
    scene.items.push_back(made[i]);
    scene.selection.Add(made[i]);
  }
  router.Execute("!UndoManager:SaveSelection:Move");
  const auto* record = dynamic_cast<const CUndoSelectionModify*>(undo.GetState(undo.GetIndex()));
  ASSERT_NE(record, nullptr);
  std::vector<int32_t> ids;
  // The ids must be complete and in selection order; a capture that relied on the scene's shared
  // cursor would lose its place.
  for (const CUndoEditItemModify* r : record->records) ids.push_back(r->itemId);
  EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4}));
  // _41 is the x translation of the matrix; it was 0 at the capture, so 0 after the undo proves a
  // restore.
  for (CEditItem* item : made) item->localMatrix._41 = 5;
  undo.Undo();
  ASSERT_EQ(scene.items.size(), 4u);
  for (size_t i = 0; i < scene.items.size(); ++i) {
    EXPECT_EQ(scene.items[i]->GetId(), static_cast<int32_t>(i + 1));
    EXPECT_EQ(scene.items[i]->localMatrix._41, 0) << "item " << i + 1 << " was not restored";
  }
}

// Emptying the scene (opening a file, "Clear") leaves no record that could
// bring an old item into the new scene, also when there was nothing to remove.
TEST_F(UndoTest, EmptyingTheSceneClearsTheHistory) {
  // The empty scene comes first: there the record names an id that no item has, and it must still
  // be cleared.
  for (int itemsBefore : {0, 2}) {
    for (int i = 0; i < itemsBefore; ++i) Add(i, i + 1);
    undo.SaveItemCreate(1);
    scene.RemoveAllItems(false);
    EXPECT_TRUE(scene.items.empty());
    EXPECT_EQ(undo.GetUndoText(), "Undo not Available") << itemsBefore << " items";
  }
}

TEST_F(UndoTest, TextureRecordKeepsACopy) {
  std::vector<BYTE> pixels = {1, 2, 3, 4, 5};
  // The record is only inspected and never undone, so slot 7 need not hold a texture.
  undo.SaveTexture(7, pixels.data(), 5, "Image Action");
  pixels[0] = 99;
  // The record holds its own copy of the bytes it will restore.
  const auto* record = dynamic_cast<const CUndoTextureModify*>(undo.GetState(undo.GetIndex()));
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->textureSlot, 7);
  EXPECT_EQ(record->bytes, (std::vector<BYTE>{1, 2, 3, 4, 5}));
}

TEST_F(UndoTest, RestoreThatClearsTheHistoryIsSafe) {
  class ClearingState : public CUndoState {
   public:
    explicit ClearingState(CUndoManager* m) : m_manager(m) {}
    // Clears the history from inside a running Restore. Undo must have taken the record out of its
    // slot by then, or Clear would free the record that is still executing and Undo would free it
    // again.
    void Restore() override { m_manager->Clear(); }

   private:
    CUndoManager* m_manager;
  };
  undo.Push(new ClearingState(&undo), "clears");
  undo.Undo();
  EXPECT_EQ(undo.GetUndoText(), "Undo not Available");
}
