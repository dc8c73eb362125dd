// A whole session in a person's hands: the real program on a virtual X
// display, driven with real X input (xdotool). A lathe is drawn, undone and
// drawn again (the keys that redo elsewhere change nothing), its resolution
// is changed on the object panel and undone, Select All keeps the select
// tool, the view is orbited, the lathe becomes an adaptive mesh from the
// "Mesh" menu and takes one sculpt stroke, the scene is saved with Ctrl+S and
// exported as OBJ from the "File" menu. Keys and clicks where nothing is, and
// a resize in the middle of a drag, change nothing. The session, recorded
// with "Script" "Record", replays headless to the same model file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

constexpr uint32_t kItemDyna = 0xED17000D;
constexpr uint32_t kThumbnailChunk = 0x66660001;

// The faces and vertices that assimp finds in a file; -1 when it cannot read it.
struct AssimpCount {
  int faces = -1;
  int vertices = -1;
};
AssimpCount AssimpInfo(const fs::path& file) {
  std::istringstream lines(Command({"assimp", "info", file.string()}));
  AssimpCount count;
  for (std::string line; std::getline(lines, line);) {
    if (count.faces < 0 && line.rfind("Faces:", 0) == 0) count.faces = std::atoi(line.c_str() + 6);
    if (count.vertices < 0 && line.rfind("Vertices:", 0) == 0) count.vertices = std::atoi(line.c_str() + 9);
  }
  return count;
}

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class SessionOnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("vorla-session-" + std::to_string(getpid()));
    fs::remove_all(root);
    for (const char* d : {"live/out", "replay/out", "reopen/out"}) fs::create_directories(root / d);
  }
  void TearDown() override {
    if (!HasFailure()) fs::remove_all(root);
  }
  std::string Recorded() const { return ReadFile(recorded); }
  // Waits until the recording holds `what` at least `times` times.
  bool WaitForRecorded(const std::string& what, size_t times = 1, std::chrono::milliseconds limit = 30s) {
    return WaitFor([&] { return Count(Recorded(), what) >= times; }, limit);
  }
  std::string Report(Program& p) const { return "\nrecorded:\n" + Recorded() + "\nstderr:\n" + p.Log(); }

  fs::path root;
  fs::path recorded;
};

TEST_F(SessionOnScreen, DrawUndoOrbitSculptSaveExportAndReplay) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
  const fs::path live = root / "live", out = live / "out";
  recorded = out / "session.txt";
  // The file dialogs, in the order the session opens them.
  const fs::path converted = out / "converted.vrl", sculpted = out / "sculpted.vrl", obj = out / "model.obj",
                 afterBadInput = out / "after-bad-input.vrl", onExit = out / "exit.vrl";
  Program vorla;
  ASSERT_TRUE(vorla.Start(live, {}, {recorded.string(), converted.string(), sculpted.string(), obj.string(),
                                     afterBadInput.string(), onExit.string()}));
  Window window;
  ASSERT_TRUE(window.Open(vorla)) << vorla.Log();
  ASSERT_TRUE(vorla.WaitForQuitHandler(30s)) << vorla.Log();
  ASSERT_GT(window.width, 800);
  ASSERT_GT(window.height, 600);
  // Wide enough for the menu strip's titles in one row, as the places
  // clicked below expect: a narrower window wraps the strip into two. The
  // panels' places below are those of this height.
  ASSERT_TRUE(window.ResizeTo(1270, 842));
  const int cx = window.width / 2, cy = window.height / 2;

  // The first frames are drawn: the view is no longer black.
  ASSERT_TRUE(window.WaitForDrawnMiddle()) << vorla.Log();

  // "Script" "Record Script": the recording starts (its file is the first
  // dialog answer). A busy machine may still be drawing the first frames:
  // the menu is tried again until the recording exists.
  for (int attempt = 0; attempt < 6 && !fs::exists(recorded); ++attempt) {
    if (window.ChooseMenu(1049, 1070, 61)) WaitFor([&] { return fs::exists(recorded); }, 5s);
  }
  ASSERT_TRUE(fs::exists(recorded)) << vorla.Log();

  // The select tool by its key, then the lathe tool from the toolbox down
  // the left side (first in its second row). The toolbox selects the tool
  // directly; the status strip's hint shows the change.
  window.MoveTo(cx, cy);
  window.Keys({"e"});
  ASSERT_TRUE(WaitForRecorded("SetTool:SELECT")) << Report(vorla);
  const auto hint = [&] { return window.Area(cx - 300, window.height - 9, 200, 3); };
  const std::string selectHint = hint();
  window.Click(20, 88);
  ASSERT_TRUE(WaitFor([&] { return hint() != selectHint; }, 20s)) << "the lathe tool's hint did not show";

  // A profile drawn in the main view becomes a lathe.
  const std::vector<std::pair<int, int>> stroke = {{cx - 76, cy - 221}, {cx - 36, cy - 161}, {cx + 4, cy - 91},
                                                   {cx + 14, cy - 21},  {cx - 16, cy + 49},  {cx - 56, cy + 119},
                                                   {cx - 76, cy + 159}};
  window.Drag(stroke);
  ASSERT_TRUE(WaitForRecorded("Create:Lathe")) << Report(vorla);
  EXPECT_GE(Count(Recorded(), "\n"), 10u);

  // Ctrl+Z takes it back (undo only: there is no redo); a second stroke
  // makes it again.
  window.MoveTo(cx + 150, cy);
  ASSERT_TRUE(window.WithCtrl("z", [&] { return Count(Recorded(), "Edit:Undo") >= 1; })) << Report(vorla);
  // Ctrl+Shift+Z and Ctrl+Y, redo in other programs, take nothing further
  // back: the status strip says that there is no redo.
  const std::string toolHint = hint();
  for (const char* keys : {"ctrl+shift+z", "ctrl+y"}) {
    Window::Run({"key", keys, "sleep", "0.2"});
    EXPECT_TRUE(WaitFor([&] { return hint() != toolHint; }, 20s)) << keys << ": the status strip did not change";
    // The next key puts the tool's hint back.
    Window::Run({"key", "shift", "sleep", "0.2"});
    EXPECT_TRUE(WaitFor([&] { return hint() == toolHint; }, 20s)) << keys << ": the note stayed";
  }
  EXPECT_EQ(Count(Recorded(), "Edit:Undo"), 1u) << Report(vorla);
  window.Drag(stroke);
  ASSERT_TRUE(WaitForRecorded("Create:Lathe", 2)) << Report(vorla);

  // A press on the object panel's resolution slider changes the lathe, as
  // one undo step of its own: Ctrl+Z takes back that change and leaves the
  // lathe for what follows.
  window.Click(window.width - 100, 285);
  ASSERT_TRUE(WaitForRecorded("SetVorlaResolution")) << Report(vorla);
  EXPECT_EQ(Count(Recorded(), "SaveSelection:Resolution"), 1u) << Report(vorla);
  window.MoveTo(cx + 150, cy);
  ASSERT_TRUE(window.WithCtrl("z", [&] { return Count(Recorded(), "Edit:Undo") >= 2; })) << Report(vorla);

  // Select All (Ctrl+A) with the select tool: the lathe is selected and the
  // tool stays, as its hint in the status strip shows.
  window.Keys({"e"});
  ASSERT_TRUE(WaitForRecorded("SetTool:SELECT", 2)) << Report(vorla);
  std::string selectWithItem;
  ASSERT_TRUE(WaitFor([&] { return (selectWithItem = hint()) != toolHint; }, 20s)) << "the select tool's hint did not show";
  ASSERT_TRUE(window.WithCtrl("a", [&] { return Count(Recorded(), "SelectAll:All") >= 1; })) << Report(vorla);
  EXPECT_FALSE(WaitFor([&] { return hint() != selectWithItem; }, 3s)) << "Select All changed the tool";

  // The right button orbits the view.
  window.Drag({{cx + 150, cy - 100}, {cx + 170, cy - 90}, {cx + 190, cy - 80}, {cx + 210, cy - 70}}, 3);
  ASSERT_TRUE(WaitForRecorded("END:Orbit")) << Report(vorla);

  // "Mesh" "Convert To Adaptive Subdivision Mesh", then Ctrl+S.
  ASSERT_TRUE(window.ChooseMenu(369, 450, 93)) << Report(vorla);
  ASSERT_TRUE(WaitForRecorded("Dyna:Convert")) << Report(vorla);
  window.MoveTo(cx + 150, cy);
  ASSERT_TRUE(window.WithCtrl("s", [&] { return fs::exists(converted); })) << Report(vorla);
  ASSERT_TRUE(WaitForWholeFile(converted, 30s));

  // The "Add" sculpt tool (its key) and one stroke over the mesh.
  window.Keys({"a"});
  ASSERT_TRUE(WaitForRecorded("SetTool:ADD")) << Report(vorla);
  window.Drag({{cx - 96, cy - 41}, {cx - 86, cy - 31}, {cx - 76, cy - 21}, {cx - 66, cy - 11}, {cx - 56, cy - 1},
               {cx - 46, cy + 9}, {cx - 36, cy + 19}, {cx - 26, cy + 29}});
  ASSERT_TRUE(WaitForRecorded("END:ADD")) << Report(vorla);
  window.MoveTo(cx + 150, cy);
  ASSERT_TRUE(window.WithCtrl("s", [&] { return fs::exists(sculpted); })) << Report(vorla);
  ASSERT_TRUE(WaitForWholeFile(sculpted, 30s));

  // "File" "Export...": the OBJ file is the next answer.
  ASSERT_TRUE(window.ChooseMenu(27, 45, 157)) << Report(vorla);
  ASSERT_TRUE(WaitForWholeFile(obj, 30s)) << Report(vorla);

  // Bad input, with the mesh selected and the sculpt tool held: keys that
  // mean nothing here, clicks on empty panels, on the window's edges and
  // outside the window, a click into the name field that types nothing, and
  // a resize during a drag.
  window.MoveTo(cx + 150, cy);
  window.Keys({"Escape", "Return", "Home", "End", "Insert", "F9", "q", "w", "Tab", "Tab", "BackSpace"});
  // A click where nothing is sends nothing on the bus.
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{120, 344},                 // the toolbox beside a lone tool
                                                             {window.width - 30, 28},    // a dock's empty tab strip
                                                             {window.width - 1, cy},     // the right edge
                                                             {cx, window.height - 1},    // the bottom edge
                                                             {0, window.height - 1}}) {  // a corner
    const std::string before = Recorded();
    window.Click(x, y);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(Recorded().substr(before.size()), "") << "a click at " << x << "," << y << " did something";
  }
  for (const auto& [x, y] : std::vector<std::pair<int, int>>{{window.width + 40, 100}, {100, window.height + 40}}) {
    Window::Run({"mousemove", std::to_string(x), std::to_string(y), "click", "1", "sleep", "0.2"});  // outside the window
  }
  window.Click(cx + 300, 26);  // into the name field, then away without typing
  const int width = window.width, height = window.height;
  window.Drag({{cx + 100, cy}, {cx + 120, cy + 10}, {cx + 140, cy + 20}, {cx + 160, cy + 30}}, 3, [&](size_t i) {
    if (i == 2) window.Resize(width * 3 / 4, height * 3 / 4);
  });
  window.Resize(width, height);
  ASSERT_TRUE(WaitFor([&] { return window.Measure() && window.width == width; }, 10s));
  ASSERT_TRUE(vorla.Running()) << Report(vorla);
  window.MoveTo(cx + 150, cy);
  ASSERT_TRUE(window.WithCtrl("s", [&] { return fs::exists(afterBadInput); })) << Report(vorla);
  ASSERT_TRUE(WaitForWholeFile(afterBadInput, 30s));

  // "Script" "Stop Recording"; then "Exit" (Ctrl+Q) closes the program,
  // whose question (answered Yes without a person) saves once more.
  ASSERT_TRUE(window.ChooseMenu(1049, 1070, 77)) << Report(vorla);
  ASSERT_TRUE(WaitForRecorded("Script:Stop")) << Report(vorla);
  const std::string script = Recorded();
  window.MoveTo(cx + 150, cy);
  ASSERT_TRUE(window.WithCtrl("q", [&] { return !vorla.Running(); })) << vorla.Log();
  int status = 0;
  ASSERT_TRUE(vorla.WaitForExit(60s, status)) << vorla.Log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << vorla.Log();

  // The model files: one adaptive mesh; the sculpt stroke changed it; the
  // bad input changed nothing.
  const std::vector<Chunk> beforeSculpt = ModelChunks(ReadFile(converted));
  const std::vector<Chunk> afterSculpt = ModelChunks(ReadFile(sculpted));
  const std::vector<Chunk> afterBad = ModelChunks(ReadFile(afterBadInput));
  EXPECT_EQ(ItemKinds(beforeSculpt), std::vector<uint32_t>{kItemDyna});
  EXPECT_EQ(ItemKinds(afterSculpt), std::vector<uint32_t>{kItemDyna});
  EXPECT_TRUE(ItemBytes(beforeSculpt) != ItemBytes(afterSculpt)) << "the sculpt stroke left the mesh as it was";
  ASSERT_EQ(afterBad.size(), afterSculpt.size());
  for (size_t i = 0; i < afterBad.size(); ++i)
    if (afterBad[i].id != kThumbnailChunk) {
      EXPECT_EQ(FirstDifference(afterBad[i].bytes, afterSculpt[i].bytes), "") << "chunk " << std::hex << afterBad[i].id;
    }
  EXPECT_EQ(ItemKinds(ModelChunks(ReadFile(onExit))), std::vector<uint32_t>{kItemDyna});

  // Another program reads the export.
  const AssimpCount exported = AssimpInfo(obj);
  EXPECT_GT(exported.faces, 100) << vorla.Log();
  EXPECT_GT(exported.vertices, 50);
  EXPECT_TRUE(fs::exists(out / "model.mtl"));

  // The recording holds the session.
  for (const char* line : {"SetTool:SELECT", "Create:Lathe", "Edit:Undo", "START:Orbit", "Dyna:Convert",
                           "START:ADD", "File:Save", "File:Export"})
    EXPECT_NE(script.find(line), std::string::npos) << line << "\n" << script;

  // The recording replays headless to the same files. Only the thumbnail
  // differs: it is a picture of the views as drawn at the save, and the
  // headless window has its own size and never saw the orbit (the views'
  // camera lines go to the view directly and are not recorded).
  const fs::path replayOut = root / "replay/out";
  Program replay;
  ASSERT_TRUE(replay.Start(root / "replay", {recorded.string()},
                           {(replayOut / converted.filename()).string(), (replayOut / sculpted.filename()).string(),
                            (replayOut / obj.filename()).string(), (replayOut / afterBadInput.filename()).string(),
                            (replayOut / onExit.filename()).string()},
                           true));
  ASSERT_TRUE(WaitForWholeFile(replayOut / afterBadInput.filename(), 120s)) << replay.Log();
  for (const fs::path& file : {converted, sculpted, afterBadInput}) {
    SCOPED_TRACE(file.filename().string());
    const std::vector<Chunk> a = ModelChunks(ReadFile(file));
    const std::vector<Chunk> b = ModelChunks(ReadFile(replayOut / file.filename()));
    ASSERT_FALSE(a.empty());
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].id, b[i].id);
      if (a[i].id == kThumbnailChunk)
        EXPECT_EQ(a[i].bytes.size(), b[i].bytes.size());
      else
        EXPECT_EQ(FirstDifference(a[i].bytes, b[i].bytes), "") << "chunk " << std::hex << a[i].id << " in the replay";
    }
  }
  EXPECT_EQ(FirstDifference(ReadFile(obj), ReadFile(replayOut / obj.filename())), "") << "the replayed export";
  ASSERT_TRUE(replay.Close(SIGTERM, status, 60s)) << replay.Log();

  // The saved model opens again and is saved unchanged.
  const fs::path again = root / "reopen/out/again.vrl";
  const fs::path reopenScript =
      WriteFile(root / "reopen/open-and-save.txt", "SetListener:Scene\nFile:Open\nFile:Save\n");
  Program reopen;
  ASSERT_TRUE(reopen.Start(root / "reopen", {reopenScript.string()}, {sculpted.string(), again.string()}, true));
  ASSERT_TRUE(WaitForWholeFile(again, 60s)) << reopen.Log();
  ASSERT_TRUE(reopen.WaitForQuitHandler(60s)) << reopen.Log();
  ASSERT_TRUE(reopen.Close(SIGINT, status, 60s)) << reopen.Log();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << reopen.Log();
  const std::vector<std::string> reopened = ItemBytes(ModelChunks(ReadFile(again))), sculptedItems = ItemBytes(afterSculpt);
  ASSERT_EQ(reopened.size(), sculptedItems.size()) << reopen.Log();
  for (size_t i = 0; i < reopened.size(); ++i) EXPECT_EQ(FirstDifference(reopened[i], sculptedItems[i]), "");
}

}  // namespace
