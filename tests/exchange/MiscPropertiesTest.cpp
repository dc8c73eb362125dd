// Property switches, the search by name and opening a file by its extension.
#include <filesystem>

#include "app/CUndoManager.h"
#include "platform/mfc/CFileDialog.h"
#include "tests/exchange/MiscSceneSupport.h"

namespace {

// Calls the misc object directly to switch property bits, select by name, reload maps and open
// files. Files go into a temporary folder that the constructor makes and the destructor removes.
// File dialogs are answered from a queue that a test fills beforehand, and an unanswered one
// counts as cancelled.
class MiscPropertiesTest : public MiscSceneFixture {
 protected:
  MiscPropertiesTest() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    // The process id keeps test programs that run side by side out of each other's folder.
    folder = std::filesystem::temp_directory_path() / ("misc_props_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
  }
  ~MiscPropertiesTest() override {
    // With an error object the removal reports failure instead of throwing, which would end the
    // program from inside a destructor.
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    // The pending autosave is kept outside the fixture, so it is reset here and does not reach the
    // next test.
    SetAutosavePending(false);
  }
  std::string Path(const std::string& name) const { return (folder / name).string(); }
  std::vector<std::string> SelectedNames() {
    std::vector<std::string> names;
    for (CEditItem* item : scene.selection.Items()) names.push_back(item->properties.name);
    return names;
  }
  std::filesystem::path folder;
};

// One switch: its command id, the flag word it lives in and its bit there.
struct PropertyCase {
  UINT id;
  bool itemFlag;  // else a property flag
  DWORD mask;
};

TEST_F(MiscPropertiesTest, EachSwitchTurnsItsBitOnAndOffForEverySelectedItem) {
  // The word matters as much as the bit: 33014 and 32956 both use 0x2, the first in the item's
  // flags and the second in its property flags.
  const PropertyCase cases[] = {
      {32911, true, 0x40},     {32956, false, 1u << 1}, {32957, false, 1u << 0},  {32958, false, 1u << 2},
      {32959, false, 1u << 5}, {33013, false, 1u << 4}, {33014, true, 0x2},       {33015, true, 0x1},
      {33016, false, 1u << 6}, {33017, false, 1u << 7}, {33018, false, 1u << 8},  {33019, false, 1u << 9},
      {33020, false, 1u << 10}, {33021, false, 1u << 11}, {33022, false, 1u << 12},
  };
  CEditItem* a = MakeLathe(0);
  CEditItem* b = MakeLathe(3);
  for (const PropertyCase& c : cases) {
    SCOPED_TRACE(c.id);
    // Starts both items with the bit off, whatever the lathe was created with, so the first call
    // must switch on and the second off.
    for (CEditItem* item : {a, b}) {
      item->flags &= ~c.mask;
      item->properties.flags = 0;
    }
    scene.SelectOnly(a);
    scene.AddToSelection(b);
    auto state = [&](CEditItem* item) { return c.itemFlag ? item->TestFlag(c.mask) : (item->properties.flags & c.mask) != 0; };
    EXPECT_TRUE(misc.IsPropertyEnabled(c.id));
    EXPECT_FALSE(misc.GetPropertyState(c.id));
    misc.ApplyProperty(c.id);
    EXPECT_TRUE(state(a));
    EXPECT_TRUE(state(b));
    EXPECT_TRUE(misc.GetPropertyState(c.id));
    misc.ApplyProperty(c.id);
    EXPECT_FALSE(state(a));
    EXPECT_FALSE(state(b));
  }
}

TEST_F(MiscPropertiesTest, SwitchesNeedACurrentItemAndAKnownId) {
  PlainItem* a = Add(1);
  misc.RebuildSceneTree();
  EXPECT_FALSE(misc.IsPropertyEnabled(32956));
  misc.ApplyProperty(32956);
  EXPECT_EQ(a->properties.flags, 0u);
  scene.SelectOnly(a);
  misc.ApplyProperty(12345);
  EXPECT_FALSE(misc.GetPropertyState(12345));
  EXPECT_EQ(a->properties.flags, 0u);
  // 0x43 is 0x40, 0x2 and 0x1 together, the three bits that the switches above can set in the
  // item's own flags.
  EXPECT_EQ(a->flags & 0x43u, 0u);
}

TEST_F(MiscPropertiesTest, SearchWithAFullStopFindsPrefixesAndWithoutOnlyTheName) {
  // Ids count up from 1 as the list grows; the hidden item's 20 stays clear of them.
  for (const char* name : {"Box", "Box1", "Boxes", "Ball", "ABox"}) Add(static_cast<int32_t>(scene.items.size() + 1), -1, name);
  CEditItem* hidden = Add(20, -1, "Box2");
  hidden->SetFlag(kItemHidden, true);
  misc.RebuildSceneTree();
  EXPECT_TRUE(misc.SearchObjects("Box."));
  // The stop also accepts nothing after the prefix, so Box itself is found, while ABox shows that
  // the match starts at the beginning of the name.
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Box", "Box1", "Boxes"}));
  EXPECT_EQ(misc.GetSearchPattern(), "Box.");
  EXPECT_TRUE(misc.SearchObjects("Box"));
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Box"}));
  EXPECT_TRUE(misc.SearchObjects("B(all|ox1)"));
  // The pattern has to cover the whole name, and the result follows scene order: Box1 comes before
  // Ball although the pattern names them the other way round.
  EXPECT_EQ(SelectedNames(), (std::vector<std::string>{"Box1", "Ball"}));
  EXPECT_FALSE(misc.SearchObjects("Box2"));  // hidden
  EXPECT_TRUE(SelectedNames().empty());
}

TEST_F(MiscPropertiesTest, AnInvalidOrEmptyPatternSelectsNothing) {
  PlainItem* a = Add(1, -1, "Box");
  misc.RebuildSceneTree();
  for (const char* pattern : {"(", "[", "Box)", ""}) {
    // Selected anew for each pattern, so that an empty selection afterwards proves the failed
    // search cleared it.
    scene.SelectOnly(a);
    EXPECT_FALSE(misc.SearchObjects(pattern)) << pattern;
    EXPECT_FALSE(scene.HasSelection()) << pattern;
  }
}

TEST_F(MiscPropertiesTest, ReloadingMapsRebuildsTheCurrentItemAndRedrawsEverything) {
  PlainItem* a = Add(1);
  misc.RebuildSceneTree();
  misc.ReloadMaps();
  // Without a current item there is nothing to rebuild, yet the redraw is still requested.
  EXPECT_EQ(a->fullRebuilds, 0);
  EXPECT_EQ(probe.Redraw(), 7u);
  scene.SelectOnly(a);
  misc.ReloadMaps();
  EXPECT_EQ(a->fullRebuilds, 1);
}

TEST_F(MiscPropertiesTest, AnUnknownExtensionKeepsTheScene) {
  MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1));
  scene.MarkChanged();
  EXPECT_FALSE(misc.OpenFileByExtension(Path("notes.doc")));
  EXPECT_EQ(scene.items.size(), 1u);
}

TEST_F(MiscPropertiesTest, AModelInUpperCaseIsReadAndAFailedSaveKeepsTheModifiedScene) {
  MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1), "Saved");
  // The extension is written in capitals, so opening the file later also tests that its case is
  // ignored.
  ASSERT_TRUE(scene.WriteModelFile(Path("model.VRL")));
  scene.DeleteAllItems();
  // A different name tells the scene in memory from the one in the file, as the geometry is
  // identical.
  MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1), "Unsaved");
  // Changed: the save is offered first (Yes); a save dialog that is
  // cancelled keeps everything.
  scene.MarkChanged();
  EXPECT_FALSE(misc.OpenFileByExtension(Path("model.VRL")));
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(scene.items[0]->properties.name, "Unsaved");
  // With a place to save to, the scene is saved and the model read.
  CFileDialog::QueueAnswer(Path("kept.vrl"));
  EXPECT_TRUE(misc.OpenFileByExtension(Path("model.VRL")));
  ASSERT_EQ(scene.items.size(), 1u);
  EXPECT_EQ(scene.items[0]->properties.name, "Saved");
  EXPECT_TRUE(std::filesystem::exists(Path("kept.vrl")));
}

}  // namespace
