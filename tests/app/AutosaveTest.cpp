// The autosave never destroys what it rescues: it replaces no autosave file
// that this run did not write, saves only work changed since the scene was
// opened, saved or emptied, puts work without a name (also after New Scene)
// into the user data folder, and a failed file command leaves the current
// path where it was.
#include <unistd.h>

#include <filesystem>

#include "SceneTestItems.h"
#include "app/AutosaveFiles.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/MessageBox.h"

namespace {

namespace fs = std::filesystem;

class AutosaveTest : public SceneFixture {
 protected:
  AutosaveTest() {
    scene.Register();
    m_keptUserData = UserDataFolder();
    SetUserDataFolder(userData.Root().string());
    CRecentPaths::SetPath(0, "");
    CFileDialog::ClearQueuedAnswers();
    scene.lastAutosave = 0;
    lamp = models.Path("lamp.vrl");
  }
  ~AutosaveTest() override {
    CFileDialog::ClearQueuedAnswers();
    CRecentPaths::SetPath(0, "");
    SetUserDataFolder(m_keptUserData);
  }
  void Send(const std::string& line) { router.Execute(line); }
  // What every edit command does first: an undo record.
  void Edit() {
    if (scene.items.empty()) AddBox(static_cast<int32_t>(scene.items.size()) + 1);
    undo.SaveItemCreate(1);
  }
  // The autosave check once the interval is over.
  void TickLater() {
    now += CScene::kAutosaveIntervalMs + 1;
    scene.AutosaveTick(now);
  }
  // Saves the scene as lamp.vrl through the save dialog: it has a name now.
  void SaveAsLamp() {
    if (scene.items.empty()) AddBox(1);
    CFileDialog::QueueAnswer(lamp);
    Send("!Scene:File:Save");
    ASSERT_EQ(CRecentPaths::GetPath(0), lamp);
  }
  // The autosave files of a folder, by name.
  static std::vector<std::string> AutosavesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      if (IsAutosaveFileName(entry.path().filename().string())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  static size_t ItemsIn(const std::string& path) {
    CScene reader;
    EXPECT_TRUE(reader.ReadModelFile(path)) << path;
    const size_t n = reader.items.size();
    reader.DeleteAllItems();
    return n;
  }

  TempFolder userData, models;
  std::string lamp;
  uint64_t now = 0;

 private:
  std::string m_keptUserData;
};

// Work with and without a name, where another run's autosave lies already.
class AutosaveBesideAnotherRunsTest : public AutosaveTest, public ::testing::WithParamInterface<bool> {};

TEST_P(AutosaveBesideAnotherRunsTest, TakesTheNextFreeNumberAndKeepsToIt) {
  const bool named = GetParam();
  if (named) ASSERT_NO_FATAL_FAILURE(SaveAsLamp());
  const fs::path folder = named ? models.Root() : userData.Root();
  WriteWholeFile((folder / "_AutoSave.vrl").string(), "the rescue of an earlier run");
  WriteWholeFile((folder / "_AutoSave3.vrl").string(), "and of another");

  Edit();
  TickLater();
  EXPECT_EQ(AutosavesIn(folder), (std::vector<std::string>{"_AutoSave.vrl", "_AutoSave2.vrl", "_AutoSave3.vrl"}));
  EXPECT_EQ(ItemsIn((folder / "_AutoSave2.vrl").string()), 1u);
  bool marked = false;
  EXPECT_EQ(AutosavedModelOf((folder / "_AutoSave2.vrl").string(), &marked), named ? lamp : "");
  EXPECT_TRUE(marked);
  // This run's own file is replaced by its next autosave, and by the rescue
  // when the window goes.
  AddBox(2);
  Edit();
  TickLater();
  EXPECT_EQ(ItemsIn((folder / "_AutoSave2.vrl").string()), 2u);
  EXPECT_EQ(scene.WriteAutosaveNow(), (folder / "_AutoSave2.vrl").string());
  EXPECT_EQ(AutosavesIn(folder), (std::vector<std::string>{"_AutoSave.vrl", "_AutoSave2.vrl", "_AutoSave3.vrl"}));
  EXPECT_EQ(ReadWholeFile((folder / "_AutoSave.vrl").string()), "the rescue of an earlier run");
  EXPECT_EQ(ReadWholeFile((folder / "_AutoSave3.vrl").string()), "and of another");

  // The next run keeps this one's file too.
  const std::string before = ReadWholeFile((folder / "_AutoSave2.vrl").string());
  CScene nextRun;
  if (named) nextRun.SetModelPath(lamp);
  EXPECT_EQ(nextRun.WriteAutosaveNow(), (folder / "_AutoSave4.vrl").string());
  EXPECT_EQ(ReadWholeFile((folder / "_AutoSave2.vrl").string()), before);
}

INSTANTIATE_TEST_SUITE_P(Work, AutosaveBesideAnotherRunsTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "Named" : "Unnamed"); });

// What comes between an edit and the autosave check.
struct Between {
  const char* name;
  const char* command;
  int answer;          // to the question whether to save the changed scene (0: none asked)
  bool changedAfter;   // the scene is still changed work afterwards
};

class AutosaveOfChangedWorkTest : public AutosaveTest, public ::testing::WithParamInterface<Between> {};

TEST_P(AutosaveOfChangedWorkTest, OnlyWorkChangedSinceOpenSaveOrEmptyIsAutosaved) {
  const Between& c = GetParam();
  AddBox(1);
  ASSERT_TRUE(scene.WriteModelFile(lamp));
  // Other work of an earlier run beside the lamp.
  const std::string rescue = models.Path("_AutoSave.vrl");
  WriteWholeFile(rescue, "other work");
  Edit();
  if (c.answer) QueueMessageBoxAnswer(c.answer);
  CFileDialog::QueueAnswer(lamp);
  Send(c.command);
  TickLater();
  TickLater();
  const std::vector<std::string> none;
  EXPECT_EQ(ReadWholeFile(rescue), "other work");
  if (c.changedAfter) {
    EXPECT_EQ(AutosavesIn(models.Root()), (std::vector<std::string>{"_AutoSave.vrl", "_AutoSave2.vrl"}));
    return;
  }
  EXPECT_EQ(AutosavesIn(models.Root()), (std::vector<std::string>{"_AutoSave.vrl"})) << "unchanged work autosaved";
  EXPECT_EQ(AutosavesIn(userData.Root()), none) << "unchanged work autosaved";
  // The next change is autosaved.
  Edit();
  TickLater();
  EXPECT_EQ(AutosavesIn(models.Root()).size() + AutosavesIn(userData.Root()).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Commands, AutosaveOfChangedWorkTest,
                         ::testing::Values(Between{"Open", "!Scene:File:Open", IDNO, false},
                                           Between{"Save", "!Scene:File:Save", 0, false},
                                           Between{"SaveIncrement", "!Scene:File:SaveIncrement", 0, false},
                                           Between{"NewScene", "!Scene:File:Clear", IDNO, false},
                                           Between{"Merge", "!Scene:File:Merge", IDNO, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AutosaveTest, WorkAfterNewSceneIsAutosavedInTheUserDataFolder) {
  ASSERT_NO_FATAL_FAILURE(SaveAsLamp());
  Send("!Scene:File:Clear");  // unchanged: the default answer is Yes
  ASSERT_TRUE(scene.items.empty());
  Edit();
  TickLater();
  EXPECT_EQ(AutosavesIn(userData.Root()), (std::vector<std::string>{"_AutoSave.vrl"}));
  EXPECT_EQ(AutosavesIn(models.Root()), (std::vector<std::string>{})) << "the new scene is not the lamp";
  EXPECT_EQ(AutosavedModelOf(userData.Path("_AutoSave.vrl")), "");
  // Save still proposes the last model.
  EXPECT_EQ(CRecentPaths::GetPath(0), lamp);
}

// A file command that fails leaves the current path, and so the next save
// and the autosave, where they were.
struct Failure {
  const char* name;
  const char* command;
  const char* answer;
};

class FailedFileCommandTest : public AutosaveTest, public ::testing::WithParamInterface<Failure> {};

TEST_P(FailedFileCommandTest, KeepsTheCurrentPath) {
  const Failure& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(SaveAsLamp());
  WriteWholeFile(models.Path("damaged.vrl"), "Vorl and no more");
  // Where the next number's file is written first, a folder stands.
  fs::create_directory(models.Path("lamp1.vrl.~" + std::to_string(getpid()) + ".tmp"));
  Edit();
  const bool asks = std::string(c.command) == "!Scene:File:Open";
  if (asks) QueueMessageBoxAnswer(IDNO);
  if (c.answer[0]) CFileDialog::QueueAnswer(c.answer[0] == '%' ? models.Path(c.answer + 1) : c.answer);
  Send(c.command);
  EXPECT_EQ(CRecentPaths::GetPath(0), lamp);
  EXPECT_FALSE(fs::exists(models.Path("lamp1.vrl")));
  // The autosave goes beside the lamp, not where the command failed.
  TickLater();
  EXPECT_EQ(AutosavesIn(models.Root()), (std::vector<std::string>{"_AutoSave.vrl"}));
}

INSTANTIATE_TEST_SUITE_P(Commands, FailedFileCommandTest,
                         ::testing::Values(Failure{"Save", "!Scene:File:Save", "/proc/test.vrl"},
                                           Failure{"SaveSelected", "!Scene:File:SaveSelected", "/proc/test.vrl"},
                                           Failure{"SaveIncrement", "!Scene:File:SaveIncrement", ""},
                                           Failure{"OpenMissing", "!Scene:File:Open", "%missing.vrl"},
                                           Failure{"OpenDamaged", "!Scene:File:Open", "%damaged.vrl"},
                                           Failure{"Merge", "!Scene:File:Merge", "%damaged.vrl"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
