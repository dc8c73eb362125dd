// One undo takes back each command that changes the scene, to the byte; and
// a session recorded with "Script" "Record" replays to the same model.
#include <filesystem>
#include <fstream>

#include "render/CEditor.h"
#include "platform/mfc/CFileDialog.h"
#include "tests/exchange/MiscSceneSupport.h"

namespace {

// Cases name items by scene list position, so the order of creation in the constructor matters: 0
// and 1 are the lathes, 2 is Box, 3 is Inner, whose parent id is Box's, and 4 is the proxy. A new
// item belongs at the end, or the positions in the cases below shift.
class MiscUndoTest : public MiscSceneFixture {
 protected:
  MiscUndoTest() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    // Two lathes and a box under a group node, and a proxy of the box.
    MakeLathe(0);
    MakeLathe(4);
    CEditQuad* box = MakeBox(CVec3(0, 3, 0), CVec3(1, 4, 1), "Box");
    CEditQuad* inner = MakeBox(CVec3(0.5f, 3.5f, 0.5f), CVec3(2, 5, 2), "Inner");
    inner->group.SetParentId(box->GetId());
    misc.RebuildSceneTree();
    scene.SelectOnly(box);
    Send("!Misc:Edit:ProxyDuplicate");
    // Drops the steps the setup made, so a count of at least 1 in a test can only come from the
    // commands it sends.
    undo.Clear();
  }
  // Replaces the selection, adding items in the order given; an empty list leaves nothing
  // selected. Each index must be below scene.items.size().
  void Select(const std::vector<size_t>& indices) {
    scene.SelectOnly(nullptr);
    for (size_t i : indices) scene.AddToSelection(scene.items[i]);
  }
};

// One Undo follows the whole list of lines, so a case with several lines must still make a single
// undo step.
struct UndoCase {
  const char* name;
  std::vector<size_t> selection;  // scene list positions
  std::vector<const char*> lines;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const UndoCase& c, std::ostream* os) { *os << c.name; }

class MiscUndoFamilyTest : public MiscUndoTest, public ::testing::WithParamInterface<UndoCase> {};

TEST_P(MiscUndoFamilyTest, OneUndoGivesBackTheModelFileByte) {
  const UndoCase& c = GetParam();
  // Merging yields a clone of the last item handed over, so the Merge case tests the undo step
  // around the merge and not any merged geometry.
  GetSceneServices().mergeItems = [](const std::vector<CEditItem*>& items, bool) -> CEditItem* {
    return items.empty() ? nullptr : items.back()->Clone();
  };
  Select(c.selection);
  misc.ClearClipboard();
  misc.CopySelectionToClipboard();
  // Taken after the selection and the copy, so that nothing these two do counts as a change made
  // by the command. The copy gives Paste and MirrorPaste something to insert.
  const std::vector<uint8_t> before = SceneBytes();
  for (const char* line : c.lines) Send(line);
  // Without this check a command that did nothing would pass, since the bytes would match after
  // the undo anyway.
  ASSERT_NE(SceneBytes(), before) << "the command changed nothing";
  ASSERT_GE(undo.GetCount(), 1);
  Send("!Misc:Edit:Undo");
  EXPECT_EQ(SceneBytes(), before);
}

// Positions are picked to suit the command: Unproxy needs the proxy at 4, WeldToParent takes Inner
// at 3 because it has a parent, and Ungroup takes Box at 2 because it has a child. The names
// become test name suffixes, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(
    Families, MiscUndoFamilyTest,
    ::testing::Values(UndoCase{"Paste", {0}, {"!Misc:Edit:Paste"}}, UndoCase{"MirrorPaste", {0, 2}, {"!Misc:Edit:MirrorPaste"}},
                      UndoCase{"Duplicate", {1}, {"!Misc:Edit:Duplicate"}}, UndoCase{"Cut", {0}, {"!Misc:Edit:Cut"}},
                      UndoCase{"ProxyDuplicate", {0, 1}, {"!Misc:Edit:ProxyDuplicateMirror"}},
                      UndoCase{"Unproxy", {4}, {"!Misc:Edit:Unproxy"}}, UndoCase{"Group", {0, 1}, {"!Misc:Group:Group"}},
                      UndoCase{"Ungroup", {2}, {"!Misc:Group:Ungroup"}}, UndoCase{"Align", {0, 1}, {"!Misc:Align:Y"}},
                      UndoCase{"Distribute", {0, 1, 2}, {"!Misc:Distribute:X"}}, UndoCase{"Mirror", {0, 2}, {"!Misc:Mirror:X"}},
                      UndoCase{"Rotate", {1}, {"!Misc:Rotate:Y"}}, UndoCase{"Convert", {0}, {"!Misc:Mesh:Convert"}},
                      UndoCase{"DynaConvert", {1}, {"!Misc:Dyna:Convert"}}, UndoCase{"Join", {0, 2}, {"!Misc:Mesh:Join"}},
                      UndoCase{"Reverse", {2}, {"!Misc:Mesh:Reverse"}}, UndoCase{"Weld", {3}, {"!Misc:Mesh:WeldToParent"}},
                      UndoCase{"Merge", {0}, {"!Misc:Merge:All"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MiscUndoTest, NumericTransformsUndoToo) {
  CEditor editor;
  // The two command lines carry no amounts, so they are set here; they must not be zero, or there
  // would be no change to undo.
  editor.translation[0] = 2;
  editor.rotation[1] = 45;
  for (const char* line : {"!Misc:Do:Transform", "!Misc:Do:Rotation"}) {
    Select({0, 2});
    const std::vector<uint8_t> before = SceneBytes();
    Send(line);
    ASSERT_NE(SceneBytes(), before) << line;
    Send("!Misc:Edit:Undo");
    EXPECT_EQ(SceneBytes(), before) << line;
  }
}

TEST_F(MiscUndoTest, CommandsThatFailLeaveTheUndoHistoryAlone) {
  const int count = undo.GetCount();
  // The count alone would stay equal if one step replaced another, so the description of the
  // states is compared as well.
  const std::string states = undo.DescribeStates();
  scene.SelectOnly(nullptr);
  for (const char* line : {"!Misc:Align:X", "!Misc:Mirror:Y", "!Misc:Mesh:Join", "!Misc:Mesh:Convert",
                           "!Misc:Mesh:WeldToParent", "!Misc:Edit:Unproxy", "!Misc:Fit:Img", "!Misc:Group:Ungroup"})
    Send(line);
  // With a lathe selected, which is no proxy and was given no parent, the second list has to fail
  // on the kind of item or on the argument, such as the axis Q, and not on an empty selection.
  Select({0});
  for (const char* line : {"!Misc:Mirror:Q", "!Misc:DynaReduce:400", "!Misc:Mesh:Reverse", "!Misc:Edit:Unproxy",
                           "!Misc:Mesh:CutFromParent", "!Misc:Action:Bake"})
    Send(line);
  EXPECT_EQ(undo.GetCount(), count);
  EXPECT_EQ(undo.DescribeStates(), states);
}

// A session of every family, recorded and replayed into an empty scene.
TEST_F(MiscUndoTest, ARecordedSessionReplaysToTheSameModel) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("misc_replay_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string script = (folder / "session.txt").string();
  scene.DeleteAllItems();
  misc.ClearClipboard();
  undo.Clear();
  const std::vector<uint8_t> empty = SceneBytes();

  // The answer must be queued before the command, which takes the script's file name from the
  // dialog; Playback below works the same way.
  CFileDialog::QueueAnswer(script);
  Send("!Misc:Script:Record");
  ASSERT_TRUE(router.IsRecording());
  // This call, ApplyProperty and Stroke are not sent as command lines here, yet the replay starts
  // from an empty scene and can only match if their effects reach the script too.
  MakeLathe(1);
  Send("!Misc:Edit:Copy");
  Send("!Misc:Edit:MirrorPaste");
  Send("!Misc:Create:Cube");
  Send("!Misc:Align:Y");
  Send("!Misc:Edit:Duplicate");
  Send("!Misc:Rotate:Z");
  Send("!Misc:Mirror:X");
  Send("!Misc:Mesh:Convert");
  Send("!Misc:Mesh:Reverse");
  Send("!Misc:Edit:ProxyDuplicate");
  Send("!Misc:Group:Group");
  misc.ApplyProperty(32956);  // glow, through the bus
  Send("!Scene:Anim:RebuildIK");
  Stroke({CVec3(0, 0, 0), CVec3(0, 1, 0)});
  Send("!Misc:Create:Bone");
  Send("!Misc:SetFrame:13");
  Send("!Misc:Edit:Unproxy");
  Send("!Misc:Frame:All");
  Send("!Misc:Script:Stop");
  ASSERT_FALSE(router.IsRecording());
  const std::vector<uint8_t> recorded = SceneBytes();
  // Makes sure the session built something, so that the final comparison is not between two nearly
  // empty scenes.
  ASSERT_GE(scene.items.size(), 6u);

  scene.DeleteAllItems();
  misc.ClearClipboard();
  undo.Clear();
  ASSERT_EQ(SceneBytes(), empty);
  CFileDialog::QueueAnswer(script);
  Send("!Misc:Script:Playback");
  int guard = 0;
  // Steps until the script is used up; the guard ends a playback that would never finish.
  while (router.PlaybackStep() && ++guard < 100000) {
  }
  EXPECT_EQ(SceneBytes(), recorded);
  std::error_code error;
  std::filesystem::remove_all(folder, error);
}

}  // namespace
