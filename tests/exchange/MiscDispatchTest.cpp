// The "Misc" listener as scripts reach it: "!Misc:" lines through the router.
#include <cstdio>
#include <filesystem>

#include "MiscTestSupport.h"
#include "curves/CEditBezier.h"
#include "curves/CEditCurve.h"
#include "platform/mfc/CFileDialog.h"

namespace {

// An undo record that logs its restore.
class MarkState : public CUndoState {
 public:
  // The log is borrowed. Only Restore writes through it, so a record still in the undo manager may
  // be destroyed after the test's local log is gone.
  explicit MarkState(std::vector<std::string>* log) : m_log(log) {}
  void Restore() override { m_log->push_back("restored"); }

 private:
  std::vector<std::string>* m_log;
};

class MiscDispatch : public MiscFixture {
 protected:
  // The hook list is static, and the hooks added here capture a test's locals by reference. Left
  // in the list, they would be called by later tests with dangling references.
  ~MiscDispatch() override { CMisc::GetMessageHooks().clear(); }
};

}  // namespace

TEST_F(MiscDispatch, TheListenerIsPublishedAndRegisteredAsMisc) {
  EXPECT_EQ(GetMisc(), &misc);
  EXPECT_EQ(misc.GetName(), "Misc");
  EXPECT_EQ(router.FindListener("Misc"), &misc);
  // The static accessor and the object must give the same bytes, since code without a CMisc at
  // hand reads the options that way.
  EXPECT_EQ(CMisc::Options(), misc.OptionBytes());
}

TEST_F(MiscDispatch, TheScratchCurveIsMadeHiddenOnceAndIsTheScenesTarget) {
  CEditCurve* scratch = GetScratchCurve();
  ASSERT_NE(scratch, nullptr);
  EXPECT_TRUE(scratch->IsHidden());
  {
    // A second listener is built and destroyed inside this scope. Its constructor must find the
    // existing scratch curve, and its destructor must not delete it.
    CMisc second;
    EXPECT_EQ(GetScratchCurve(), scratch);
  }
  EXPECT_EQ(GetScratchCurve(), scratch);  // outlives the objects
  ASSERT_NE(GetScratchBezierObject(), nullptr);
  EXPECT_EQ(GetScratchBezierObject()->points.GetCount(), 0);
  // Hiding follows the drawing bracket: Prepare shows the curve, CleanUp hides it again.
  Send("!?ScratchCurve:Drawing:Prepare");
  EXPECT_FALSE(scratch->IsHidden());
  Send("!?ScratchCurve:Drawing:CleanUp");
  EXPECT_TRUE(scratch->IsHidden());
}

TEST_F(MiscDispatch, UndoPopsTheUndoManager) {
  std::vector<std::string> log;
  undo.Push(new MarkState(&log), "Move");
  Send("!Misc:Edit:Undo");
  EXPECT_EQ(log, std::vector<std::string>{"restored"});
  EXPECT_EQ(undo.GetCount(), 0);
}

TEST_F(MiscDispatch, HooksRunFirstInOrderAndTheFirstTrueHidesTheTable) {
  std::vector<std::string> seen;
  std::vector<std::string> log;
  undo.Push(new MarkState(&log), "Move");
  // Hooks get the command and its argument already split, so "Edit:Undo" arrives as "Edit" and
  // "Undo". Returning false passes the message on to the next hook.
  CMisc::GetMessageHooks().push_back([&](CMisc* m, const std::string& c, const std::string& a) {
    EXPECT_EQ(m, &misc);
    seen.push_back("first " + c + ":" + a);
    return false;
  });
  // Returning true for "Edit" alone lets the same pair of hooks show both a swallowed message and
  // one that passes.
  CMisc::GetMessageHooks().push_back([&](CMisc*, const std::string& c, const std::string&) {
    seen.push_back("second " + c);
    return c == "Edit";
  });
  Send("!Misc:Edit:Undo");
  EXPECT_EQ(seen, (std::vector<std::string>{"first Edit:Undo", "second Edit"}));
  EXPECT_TRUE(log.empty());  // consumed by the hook
  // The record is still waiting, so the built-in undo did not run behind the hook's back.
  EXPECT_EQ(undo.GetCount(), 1);
  // A message the hooks pass on reaches the table.
  Send("!Misc:SetRotationAxis:0,0,1");
  EXPECT_EQ(misc.GetRotationAxis(), CVec3(0, 0, 1));
}

TEST_F(MiscDispatch, VectorAndPairArgumentsAreCheckedBeforeTheyAreStored) {
  struct Case {
    const char* line;
    bool stored;
  } cases[] = {
      {"1,2,3", true},     {"-1.5,0,2e3", true}, {"1,2", false},      {"1,2,3,4", false}, {"a,b,c", false},
      {"1,,3", false},     {"", false},          {"nan,0,0", false},  {"inf,0,0", false}, {"1e39,0,0", false},
      {"1,2,3x", false},
  };
  // The four commands share one argument rule, so the same table is run against each.
  for (const char* command : {"SetRotationAxis", "SetTransformCentre", "SetWidgitCentre", "LocateSource"}) {
    // Reads back the value that the current command stores, so that a single loop can serve four
    // different getters.
    const auto read = [&]() -> CVec3 {
      const std::string c = command;
      if (c == "SetRotationAxis") return misc.GetRotationAxis();
      if (c == "SetTransformCentre") return misc.GetTransformCentre();
      if (c == "SetWidgitCentre") return misc.GetWidgitCentre();
      return misc.GetLocateSource();
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(command) + ":" + k.line);
      // Storing 9,9,9 first gives a known value before each line. Without it, a refused line could
      // not be told from one that stored what was already there.
      Send(std::string("!Misc:") + command + ":9,9,9");
      ASSERT_EQ(read(), CVec3(9, 9, 9));
      Send(std::string("!Misc:") + command + ":" + k.line);
      if (k.stored) EXPECT_NE(read(), CVec3(9, 9, 9));
      else EXPECT_EQ(read(), CVec3(9, 9, 9));
    }
  }
  Send("!Misc:SetRotationAxis:-1.5,0,2e3");
  // Checks the parsed numbers exactly, including a negative one and an exponent: 2e3 is 2000. In
  // the table above, 1e39 is refused because it exceeds a float's range of about 3.4e38.
  EXPECT_EQ(misc.GetRotationAxis(), CVec3(-1.5f, 0, 2000));

  Send("!Misc:SetWidgitParams:3,-4");
  EXPECT_EQ(misc.GetWidgitParam(0), 3);
  EXPECT_EQ(misc.GetWidgitParam(1), -4);
  // A pair is stored whole or not at all. "x,1" and "99999999999,1" have a good second half, yet
  // neither parameter may change. The long number does not fit in 32 bits.
  for (const char* bad : {"5", "1,2,3", "x,1", "99999999999,1", ""}) {
    Send(std::string("!Misc:SetWidgitParams:") + bad);
    EXPECT_EQ(misc.GetWidgitParam(0), 3) << bad;
    EXPECT_EQ(misc.GetWidgitParam(1), -4) << bad;
  }
}

TEST_F(MiscDispatch, RedrawingRowsRunOnlyForTheirOwnArguments) {
  // Rows that end in a full redraw show whether the table accepted the line.
  struct Case {
    const char* line;
    bool accepted;
  } cases[] = {
      {"Rotate:X", true},       {"Rotate:x", false},    {"Rotate:W", false},      {"Mirror:Z", true},
      {"Mirror:x", false},      {"Distribute:Y", true}, {"Distribute:", false},   {"SetFrame:12", true},
      {"SetFrame:-1", false},   {"SetFrame:abc", false}, {"SetFrame:4294967296", false},
      {"Merge:All", true},      {"Merge:all", false},   {"Fit:Img", true},        {"Fit:Image", false},
      {"Action:Bake", true},    {"Action:Other", false}, {"Image:Inflate", true}, {"Image:Deflate", false},
      {"Cols:Other", false},    {"Leap:Test", false},   {"Rays:Test", false},     {"END:AddPoint", false},
      {"START:AddPoint", false}, {"NoSuchCommand:X", false}, {"rotate:X", false},
  };
  // The probe is cleared for each line, since a redraw left from an accepted line would make the
  // next refused one look accepted. SetFrame:4294967296 is 2^32, which would wrap to frame 0 if
  // cut to 32 bits.
  for (const Case& k : cases) {
    probe.Clear();
    Send(std::string("!Misc:") + k.line);
    EXPECT_EQ((probe.Redraw() != 0), k.accepted) << k.line;
    if (k.accepted) {
      EXPECT_EQ(probe.Redraw(), 7u) << k.line;
    }
  }
}

TEST_F(MiscDispatch, ScriptCommandsDriveTheRoutersRecording) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "misc_dispatch_record.txt";
  CFileDialog::ClearQueuedAnswers();
  // Record asks for its file through the dialog, so the answer has to be queued before the command
  // is sent.
  CFileDialog::QueueAnswer(path.string());
  Send("!Misc:Script:Record");
  EXPECT_TRUE(router.IsRecording());
  Send("!Misc:Script:stop");  // case-sensitive: still recording
  EXPECT_TRUE(router.IsRecording());
  Send("!Misc:Script:Stop");
  EXPECT_FALSE(router.IsRecording());
  CFileDialog::ClearQueuedAnswers();
  // Removed only after Stop has ended the recording to it.
  std::filesystem::remove(path);
}

TEST_F(MiscDispatch, UnknownCommandsAndArgumentsChangeNothing) {
  PlainItem* a = Add(1);
  misc.RebuildSceneTree();
  // A selected item gives the commands something to act on, so an unchanged scene means they were
  // refused and not merely idle.
  scene.SelectOnly(a);
  const std::string before = TreeText();
  // Mixes wrong case, empty arguments, unknown words of real commands and a wholly unknown
  // command. The tree text catches changes of parent that the item count would miss.
  for (const char* line : {"!Misc:Group:group", "!Misc:Group:", "!Misc:SetParent:", "!Misc:Create:Teapot",
                           "!Misc:Edit:Redo", "!Misc:Backdrop:Explode", "!Misc:Whatever:1"}) {
    Send(line);
    EXPECT_EQ(scene.items.size(), 1u) << line;
    EXPECT_EQ(TreeText(), before) << line;
  }
}

TEST(MiscRoutines, FileExistsOpensTheFileForReading) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "misc_file_exists.bin";
  // A file left by an earlier run would make the first check fail.
  std::filesystem::remove(path);
  EXPECT_FALSE(FileExists(path.string()));
  { std::FILE* f = std::fopen(path.string().c_str(), "wb"); ASSERT_NE(f, nullptr); std::fclose(f); }
  // The file has no content, so existence must not be judged by size or by reading a byte.
  EXPECT_TRUE(FileExists(path.string()));
  std::filesystem::remove(path);
  EXPECT_FALSE(FileExists(std::filesystem::temp_directory_path().string() + "/no/such/dir/file"));
  // On Linux fopen can open a folder for reading, so a successful open is not enough to answer
  // true.
  EXPECT_FALSE(FileExists(std::filesystem::temp_directory_path().string()));  // a folder is no file
}

TEST(MiscRoutines, FillIndexRangeAppendsTheHalfOpenRange) {
  std::vector<int32_t> v = {7};
  FillIndexRange(v, 3, 6);
  EXPECT_EQ(v, (std::vector<int32_t>{7, 3, 4, 5}));
  // An empty range and a reversed one both append nothing. A count taken as last minus first
  // without a check would go negative for 9, 2.
  FillIndexRange(v, 5, 5);
  FillIndexRange(v, 9, 2);
  EXPECT_EQ(v.size(), 4u);
}
