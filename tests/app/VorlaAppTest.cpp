// The application object without a device: frame requests and the idle pass,
// the exit question, a failed device reset, the command line, and the TGA
// capture file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <chrono>

#include "app/AppServices.h"
#include "app/CMainFrame.h"
#include "app/CPlayback.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CVorlaApp.h"
#include "exchange/CMisc.h"
#include "platform/mfc/CFileDialog.h"
#include "render/CEditor.h"
#include "render/CRecentPaths.h"
#include "tests/app/AppTestSupport.h"

namespace {

// Drives the application object through its idle passes, closing, device failure, start-up and
// picture writing, with no window shown or process ended. A subclass replaces device recreation
// and process end with counters and preset results, and the shared fixture owns one such object
// and a temporary folder. Tests change process-wide state such as the scene, loop state, replay
// state and queued dialog answers, then call the application and compare frame counts, files or
// status text. Because that state outlives an object, the fixture resets it before each test, and
// tests that need a frame baseline settle the first frames first.
class TestApp : public CVorlaApp {
 public:
  using CVorlaApp::HandleResetFailure;
  // Stands in for the device work and answers whatever the test chose, so both outcomes of a
  // failed reset can be reached; the count shows that one attempt was made.
  HRESULT RecreateDeviceAfterFailedReset() override {
    ++recreations;
    return recreateResult;
  }
  // Records the exit code and returns, so the test process survives and the checks after the call
  // still run.
  void EndProcess(int code) override { endedWith = code; }

  // Failure is the default; a test that wants the device back must set S_OK before calling
  // HandleResetFailure.
  HRESULT recreateResult = E_FAIL;
  int recreations = 0;
  // Starts at 1, a value the failure path does not use (it ends with -1), so 1 afterwards means
  // the end was not reached.
  int endedWith = 1;
};

class VorlaAppTest : public ::testing::Test {
 protected:
  // Runs after `folder` and `app` are constructed. The user data folder is pointed at the
  // temporary folder, which is why tests find unnamed autosaves directly under its root.
  void SetUp() override {
    ResetProcessState();
    CFileDialog::ClearQueuedAnswers();
    GetAppLoopState() = SAppLoopState();
    SetUserDataFolder(folder.Root().string());
    CRecentPaths::SetPath(0, "");
  }
  void TearDown() override {
    CFileDialog::ClearQueuedAnswers();
    CRecentPaths::SetPath(0, "");
  }
  void AddItems(int n) {
    for (int i = 0; i < n; ++i) GetScene()->AppendItem(new TestItem(i));
  }
  // The first frames: the tool manager's first frame step shows the selected
  // tool's menus and asks for one more frame. Answers the frames drawn.
  int Settle() {
    // The limit of ten passes keeps an application that asks for a frame in every pass from
    // hanging the test.
    for (int i = 0; i < 10 && app.IsRedrawRequested(); ++i) app.IdleStep();
    // One more pass with nothing pending; the count returned is then a stable baseline, and tests
    // expect exactly `settled + 1` after one request.
    app.IdleStep();
    return app.FramesDrawn();
  }
  // A file shorter than `n` gives a shorter string, so a cut or empty file fails the comparison
  // and does not throw.
  static std::string Head(const std::string& path, size_t n) {
    std::string bytes = ReadWholeFile(path);
    return bytes.substr(0, n);
  }

  // Declared before `app`, so it is destroyed after it and outlives the application object.
  TempFolder folder;
  TestApp app;
};

TEST_F(VorlaAppTest, ManyRequestsBeforeAnIdlePassGiveOneFrame) {
  EXPECT_TRUE(app.IsRedrawRequested());  // the first idle pass draws
  app.IdleStep();
  const int first = app.FramesDrawn();
  EXPECT_EQ(first, 1);
  // Ten requests, together with the one the first frame makes itself, must fold into a single
  // frame: the count goes from 1 to 2, not to 12.
  for (int i = 0; i < 10; ++i) AppService::RequestFrame("AddItem");
  EXPECT_FALSE(app.IdleStep());
  EXPECT_EQ(app.FramesDrawn(), 2);
  EXPECT_FALSE(app.IdleStep());
  EXPECT_EQ(app.FramesDrawn(), 2) << "nothing asked, nothing drawn";
}

TEST_F(VorlaAppTest, AnIdleFrameIsDrawnOnceAndAsksForMoreIdle) {
  const int settled = Settle();
  app.RequestIdleFrame();
  EXPECT_TRUE(GetAppLoopState().moreIdleWanted);
  app.IdleStep();
  EXPECT_EQ(app.FramesDrawn(), settled + 1);
  EXPECT_FALSE(app.IsIdleFrameRequested());
  app.IdleStep();
  EXPECT_EQ(app.FramesDrawn(), settled + 1);
}

TEST_F(VorlaAppTest, ASelectedItemRebuildRebuildsTheCurrentItemAndDraws) {
  const int settled = Settle();
  auto* item = new TestItem(1);
  GetScene()->AppendItem(item);
  GetScene()->SelectOnly(item);
  RequestSelectedItemRebuild();
  app.IdleStep();
  EXPECT_EQ(item->rebuilds, 1);
  EXPECT_EQ(app.FramesDrawn(), settled + 1);
  // The idle pass must have consumed the request; one left standing would rebuild the item again
  // in the next pass.
  EXPECT_FALSE(TakeSelectedItemRebuildRequest());
}

// Each of the two script lines takes one pass that answers true, and the third pass finds the end
// and answers false. The frame count stays 0 through the replay and reaches 1 in the fourth pass.
TEST_F(VorlaAppTest, WhileReplayingTheIdlePassStepsTheScriptAndDrawsNothing) {
  const std::string script = folder.Path("s.txt");
  WriteWholeFile(script, "// a comment\n// another\n");
  ASSERT_TRUE(GetMessageRouter()->StartPlayback(script));
  AppService::RequestFrame("Idle");
  EXPECT_TRUE(app.IdleStep());
  EXPECT_TRUE(app.IdleStep());
  EXPECT_EQ(app.FramesDrawn(), 0);
  EXPECT_FALSE(app.IdleStep()) << "the script ended";
  EXPECT_FALSE(GetReplayState().replaying);
  app.IdleStep();
  EXPECT_EQ(app.FramesDrawn(), 1);
}

// At namespace scope so that the clock lambda can read it without a capture. Time moves only where
// the test adds to it.
uint64_t g_timerNow = 0;

// The compatibility option runs the idle pass on a timer of the main window
// while it is on, and only then.
TEST_F(VorlaAppTest, TheCompatibilityOptionIdlesOnAMainWindowTimer) {
  ASSERT_TRUE(app.InitInstance());
  // Installed before the option is switched on, so the timer is started and checked against the
  // same clock.
  CMainFrame::SetTimerClock([] { return g_timerNow; });
  CMisc* misc = GetMisc();
  ASSERT_NE(misc, nullptr);
  misc->ToggleOption(OPT_WINE_COMPATIBILITY_MODE);
  EXPECT_NE(misc->GetOptionTimer(), UINT_PTR(0));
  // Taken as a baseline because start-up may already have run idle passes.
  const int before = GetAppLoopState().idlePasses;
  g_timerNow += 50;
  EXPECT_TRUE(app.GetMainFrame()->FireTimers());
  EXPECT_EQ(GetAppLoopState().idlePasses, before + 1);
  misc->ToggleOption(OPT_WINE_COMPATIBILITY_MODE);
  EXPECT_EQ(misc->GetOptionTimer(), UINT_PTR(0));
  // Twenty times the step that fired the timer before, so a timer still alive would surely be due.
  g_timerNow += 1000;
  EXPECT_FALSE(app.GetMainFrame()->FireTimers()) << "the timer was killed";
  EXPECT_EQ(GetAppLoopState().idlePasses, before + 1);
  // The clock is static and would otherwise stay in force for later tests.
  CMainFrame::SetTimerClock(nullptr);
}

// Counts the frames a whole replay draws for a given script header and playback speed. The last
// row gives 3 frames for 4 data lines, one fewer than the lines, as the first row gives 4 for 5;
// at speed 50, sixty lines give a single frame.
TEST_F(VorlaAppTest, AReplayDrawsFramesByScriptSpeed) {
  struct Case {
    const char* header;
    float playSpeed;
    int dataLines;
    int frames;
  } cases[] = {
      {"", 1.0f, 5, 4},                 // after every data line but the first
      {"ScriptSpeed:1\n", 1.0f, 6, 2},  // every second line
      {"ScriptSpeed:0\n", 50.0f, 60, 1},
      {"ScriptSpeed:0\n", 0.1f, 4, 3},
  };
  const std::string path = folder.Path("paced.txt");
  for (const Case& c : cases) {
    // The accumulator is shared process state; a remainder from the previous case would shift the
    // line at which the next frame falls.
    GetReplayState().redrawAccumulator = 0;
    GetPlayback().speed = c.playSpeed;
    // The header must come first and the listener before the data. The second case becomes
    // "ScriptSpeed:1", "SetListener:Misc", then "D:0" to "D:5".
    std::string script = std::string(c.header) + "SetListener:Misc\n";
    for (int i = 0; i < c.dataLines; ++i) script += "D:" + std::to_string(i) + "\n";
    WriteWholeFile(path, script);
    ASSERT_TRUE(GetMessageRouter()->StartPlayback(path));
    const int before = app.FramesDrawn();
    // The longest script has 62 lines, so 1000 passes are ample, and a replay that never ends
    // fails the next check without hanging.
    for (int i = 0; i < 1000 && GetReplayState().replaying; ++i) app.IdleStep();
    EXPECT_FALSE(GetReplayState().replaying);
    // Compared as a difference because one application object serves all the cases and its count
    // keeps growing.
    EXPECT_EQ(app.FramesDrawn() - before, c.frames) << c.header << c.playSpeed;
  }
}

// The exit question is answered Yes without a user; the save dialog takes
// the queued answer, or is cancelled when there is none.
struct ExitCase {
  const char* name;
  const char* answer;  // nullptr: the save dialog is cancelled
  // Both the expected answer of SaveAllModified and whether the scene is emptied.
  bool closes;
};

class VorlaAppExitTest : public VorlaAppTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(VorlaAppExitTest, TheProgramClosesOnlyWhenTheSaveSucceeded) {
  const ExitCase& c = GetParam();
  AddItems(3);
  std::string path;
  if (c.answer) {
    // An answer starting with '/' is used as it stands, so the unwritable case names a folder that
    // does not exist; "model.vrl" goes into the temporary folder.
    path = std::string(c.answer).find('/') == 0 ? c.answer : folder.Path(c.answer);
    CFileDialog::QueueAnswer(path);
  }
  EXPECT_EQ(app.SaveAllModified(), c.closes);
  if (c.closes) {
    EXPECT_TRUE(GetScene()->items.empty());
    EXPECT_EQ(Head(path, 4), "Vorl");
  } else {
    EXPECT_EQ(GetScene()->items.size(), 3u) << "a failed save must keep the scene";
  }
}

// The lambda turns each case's name into part of the test name, so names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, VorlaAppExitTest,
                         ::testing::Values(ExitCase{"Saved", "model.vrl", true},
                                           ExitCase{"Cancelled", nullptr, false},
                                           ExitCase{"Unwritable", "/nonexistent-folder/x/model.vrl", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// InitInstance is not called and no dialog answer is queued, so closing has to succeed without a
// question.
TEST_F(VorlaAppTest, ClosingAsksNothingBeforeTheDeviceAndTheSceneStart) {
  app.RequestClose();
  EXPECT_TRUE(app.IsClosing());
}

TEST_F(VorlaAppTest, ARecreatedDeviceAfterAFailedResetKeepsRunning) {
  app.recreateResult = S_OK;
  app.HandleResetFailure();
  EXPECT_EQ(app.recreations, 1);
  EXPECT_EQ(app.endedWith, 1) << "the process goes on";
}

// Leaves the recreate result at E_FAIL, so the one attempt fails and the end with -1 follows the
// autosave.
TEST_F(VorlaAppTest, WhenTheDeviceCannotBeMadeAgainTheSceneIsSavedBeforeTheEnd) {
  AddItems(2);
  app.HandleResetFailure();
  EXPECT_EQ(app.recreations, 1);
  EXPECT_EQ(app.endedWith, -1);
  // The model has no name: its autosave lies in the user data folder.
  const std::string saved = folder.Path("_AutoSave.vrl");
  EXPECT_EQ(Head(saved, 4), "Vorl");
}

// At start the program says where an autosave lies that is newer than the
// model it belongs to: on standard error and in the status bar.
struct AutosaveNoteCase {
  const char* name;
  const char* model;     // the command line's model file, none for an unnamed start
  bool autosave;         // an autosave is there
  // Used only when the case has both a model and an autosave; the unnamed cases ignore it.
  int autosaveAgeSec;    // how much older than the model the autosave is (negative: newer)
  bool said;
};

class VorlaAppAutosaveNoteTest : public VorlaAppTest, public ::testing::WithParamInterface<AutosaveNoteCase> {};

TEST_P(VorlaAppAutosaveNoteTest, TheStartSaysWhereNewerWorkLies) {
  const AutosaveNoteCase& c = GetParam();
  namespace fs = std::filesystem;
  AppService::SetStatusNote("");
  std::vector<std::string> args;
  // The place for unnamed work; with a model it is replaced below by the same file name beside
  // that model.
  std::string autosave = folder.Path("_AutoSave.vrl");
  if (c.model) {
    fs::create_directories(folder.Root() / "models");
    const std::string model = (folder.Root() / "models" / c.model).string();
    AddItems(1);
    ASSERT_TRUE(GetScene()->WriteModelFile(model));
    GetScene()->RemoveAllItems(true);
    args.push_back(model);
    autosave = (folder.Root() / "models" / "_AutoSave.vrl").string();
  }
  if (c.autosave) {
    WriteWholeFile(autosave, "Vorl");
    if (c.model) {
      const fs::path model = folder.Root() / "models" / c.model;
      // Sets the times apart explicitly, so the outcome does not hang on how fast the files were
      // written. An age of -60 dates the autosave a minute after the model and must be reported;
      // 60 dates it a minute before and must not.
      fs::last_write_time(autosave, fs::last_write_time(model) - std::chrono::seconds(c.autosaveAgeSec));
    }
  }
  app.SetCommandLine(args);
  ::testing::internal::CaptureStderr();
  app.OpenCommandLine();
  const std::string said = ::testing::internal::GetCapturedStderr();
  if (c.said) {
    // Standard error puts the path in quotes; the status note is searched for the bare path.
    EXPECT_NE(said.find("\"" + autosave + "\""), std::string::npos) << said;
    EXPECT_NE(AppService::StatusNote().find(autosave), std::string::npos) << AppService::StatusNote();
  } else {
    EXPECT_EQ(said.find("_AutoSave.vrl"), std::string::npos) << said;
    EXPECT_EQ(AppService::StatusNote(), "");
  }
  // Opening a model or saving the scene puts the note away.
  AppService::SetStatusNote("x");
  AddItems(1);
  ASSERT_TRUE(GetScene()->WriteModelFile(folder.Path("later.vrl")));
  EXPECT_EQ(AppService::StatusNote(), "");
  AppService::SetStatusNote("");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VorlaAppAutosaveNoteTest,
    ::testing::Values(AutosaveNoteCase{"UnnamedWithAutosave", nullptr, true, 0, true},
                      AutosaveNoteCase{"UnnamedWithout", nullptr, false, 0, false},
                      AutosaveNoteCase{"ModelWithNewerAutosave", "lamp.vrl", true, -60, true},
                      AutosaveNoteCase{"ModelWithOlderAutosave", "lamp.vrl", true, 60, false},
                      AutosaveNoteCase{"ModelWithout", "lamp.vrl", false, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every start, with a model or without, names every autosave newer than its
// model in the user data folder and beside the models used lately; the
// recent models are known from earlier runs.
TEST_F(VorlaAppTest, EveryStartNamesTheNewerAutosavesOfTheRememberedFolders) {
  namespace fs = std::filesystem;
  CScene* scene = GetScene();
  fs::create_directories(folder.Root() / "first");
  fs::create_directories(folder.Root() / "lamp");
  const std::string first = folder.Path("first/first.vrl"), lamp = folder.Path("lamp/lamp.vrl");
  // Both models are dated an hour back, so an autosave written now is clearly newer than either.
  const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // An earlier run: first.vrl saved, then worked on and rescued beside it;
  // the lamp's autosave is older than the lamp; unnamed work twice.
  AddItems(1);
  for (const std::string& model : {first, lamp}) {
    ASSERT_TRUE(scene->WriteModelFile(model));
    fs::last_write_time(model, hourAgo);
    // The model path decides where the autosave goes, so it is set before WriteAutosaveNow and
    // puts the file beside that model.
    scene->SetModelPath(model);
    ASSERT_FALSE(scene->WriteAutosaveNow().empty());
  }
  // Makes the lamp's autosave one minute older than lamp.vrl, so neither start may name it.
  fs::last_write_time(folder.Path("lamp/_AutoSave.vrl"), hourAgo - std::chrono::minutes(1));
  scene->RemoveAllItems(true);
  AddItems(1);
  // With the scene emptied the new work has no model name, so its autosave must land in the user
  // data folder.
  ASSERT_EQ(scene->WriteAutosaveNow(), folder.Path("_AutoSave.vrl"));
  WriteWholeFile(folder.Path("_AutoSave2.vrl"), "Vorl");
  // Shares the beginning of the autosave name but is a picture; the "_i1" check below makes sure
  // it is not listed.
  WriteWholeFile(folder.Path("_AutoSave_i1.BMP"), "BM");
  scene->RemoveAllItems(true);
  CRecentPaths::SetPath(0, "");

  const std::vector<std::string> named = {folder.Path("_AutoSave.vrl"), folder.Path("_AutoSave2.vrl"),
                                          folder.Path("first/_AutoSave.vrl")};
  // The second start expects the same three paths as the first, so reporting an autosave must not
  // use it up.
  for (bool withModel : {false, true}) {
    AppService::SetStatusNote("");
    app.SetCommandLine(withModel ? std::vector<std::string>{lamp} : std::vector<std::string>{});
    ::testing::internal::CaptureStderr();
    app.OpenCommandLine();
    const std::string said = ::testing::internal::GetCapturedStderr();
    for (const std::string& path : named) {
      EXPECT_NE(said.find("\"" + path + "\""), std::string::npos) << path << " with a model: " << withModel << "\n" << said;
      EXPECT_NE(AppService::StatusNote().find(path), std::string::npos) << path << "\n" << AppService::StatusNote();
    }
    EXPECT_NE(said.find("Work newer than \"first.vrl\""), std::string::npos) << said;
    EXPECT_EQ(said.find("lamp/_AutoSave"), std::string::npos) << "older than its model\n" << said;
    EXPECT_EQ(said.find("_i1"), std::string::npos) << said;
  }
  AppService::SetStatusNote("");
}

// Command-line words that cannot be opened start an empty scene.
struct CommandLineCase {
  const char* name;
  // A leading '%' stands for the temporary folder: "%a.vrl" becomes the path of a.vrl inside it.
  std::vector<std::string> args;
  const char* fileBytes;  // written to the named file first when not null
};

class VorlaAppCommandLineTest : public VorlaAppTest, public ::testing::WithParamInterface<CommandLineCase> {};

TEST_P(VorlaAppCommandLineTest, BadInputStartsAnEmptyScene) {
  const CommandLineCase& c = GetParam();
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(a.find('%') == 0 ? folder.Path(a.substr(1)) : a);
  // A null pointer writes nothing, while an empty string makes an empty file; that separates a
  // missing model from an empty one. The case without words has null here, so `args[0]` is not
  // touched.
  if (c.fileBytes) WriteWholeFile(args[0], c.fileBytes);
  // Fills the scene first, so finding it empty proves that the start cleared it.
  AddItems(2);
  app.SetCommandLine(args);
  app.OpenCommandLine();
  EXPECT_TRUE(GetScene()->items.empty());
  EXPECT_FALSE(GetReplayState().replaying);
  EXPECT_TRUE(app.IsRedrawRequested());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VorlaAppCommandLineTest,
    ::testing::Values(CommandLineCase{"Nothing", {}, nullptr},
                      CommandLineCase{"UnknownOption", {"--frobnicate"}, nullptr},
                      CommandLineCase{"TwoWords", {"%a.vrl", "%b.vrl"}, nullptr},
                      CommandLineCase{"ShortWord", {"abc"}, nullptr},
                      CommandLineCase{"MissingModel", {"%missing.vrl"}, nullptr},
                      CommandLineCase{"MissingScript", {"%missing.txt"}, nullptr},
                      CommandLineCase{"OtherType", {"%notes.doc"}, "hello"},
                      CommandLineCase{"NotAModel", {"%text.vrl"}, "this is not a model file"},
                      CommandLineCase{"CutModel", {"%cut.VRL"}, "Vorl\x01\x00\x00\x00\xff\xff\x00"},
                      CommandLineCase{"EmptyModel", {"%empty.vrl"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(VorlaAppTest, AScriptOnTheCommandLineStartsTheReplay) {
  // The upper-case extension checks that a script is recognised whatever the case of its letters.
  const std::string script = folder.Path("Build.TXT");
  WriteWholeFile(script, "// nothing\n");
  app.SetCommandLine({script});
  app.OpenCommandLine();
  // No idle pass has run yet, so the script is started but none of its passes has been made.
  EXPECT_TRUE(GetReplayState().replaying);
}

TEST(WriteTga32Test, HeaderRowsBottomUpAndFooter) {
  TempFolder folder;
  const std::string path = folder.Path("shot.tga");
  // Two rows of two pixels: row 0 = 1..8, row 1 = 9..16.
  BYTE pixels[16];
  // Every byte differs, so a swapped row, pixel or channel shows up in the comparison.
  for (int i = 0; i < 16; ++i) pixels[i] = static_cast<BYTE>(i + 1);
  ASSERT_TRUE(WriteTga32(path, pixels, 2, 2));
  // The lengths are given because the data holds zero bytes, at which a plain C string would stop.
  // The 18-byte header, 16 pixel bytes and 26-byte footer make 60 bytes; row 1 (9 to 16) comes
  // before row 0, and the bytes within a row keep their order.
  const std::string expected = std::string("\0\0\x02\0\0\0\0\x20\0\0\0\0\x02\0\x02\0\x20\x08", 18) +
                               std::string("\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x01\x02\x03\x04\x05\x06\x07\x08", 16) +
                               std::string("\0\0\0\0\0\0\0\0TRUEVISION-XFILE.\0", 26);
  EXPECT_EQ(ReadWholeFile(path), expected);
}

TEST(WriteTga32Test, AFileThatCannotBeMadeIsReportedAndTheProgramGoesOn) {
  BYTE pixel[4] = {0, 0, 0, 0};
  EXPECT_FALSE(WriteTga32("/nonexistent-folder/shot.tga", pixel, 1, 1));
}

}  // namespace
