// Every way of replacing or emptying the scene in the running program asks
// first whether to save changed work: Cancel keeps the scene, a save that
// does not happen keeps it too, Yes saves it before it goes, No lets it go.
// An unchanged scene is not asked about, and a merge (which keeps the scene)
// never asks.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "exchange/CMisc.h"
#include "panels/AppCommands.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/MessageBox.h"
#include "tests/app/AppTestSupport.h"

namespace {

class ReplaceSceneQuestionTest : public RunningAppTest {
 public:
  // Ctrl and the key, as a person presses them in the main window.
  void CtrlKey(SDL_Scancode key) { PressChord({SDL_SCANCODE_LCTRL}, key); }
  std::string ModelPath() const { return model; }

 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
    scene = GetScene();
    ASSERT_NE(scene, nullptr);
    // A model on disk to open: one cube.
    model = home.Path("cube.vrl");
    Send("!Misc:Create:Cube");
    ASSERT_EQ(scene->items.size(), 1u);
    cubeKind = scene->items[0]->ChunkId();
    CFileDialog::QueueAnswer(model);
    Send("!Scene:File:Save");
    ASSERT_TRUE(std::filesystem::exists(model));
    scene->RemoveAllItems(false);
  }
  void Send(const std::string& line) { GetMessageRouter()->Execute(line); }
  // The person's work: a lathe drawn since the last save.
  CEditItem* DrawLathe() {
    CreateFromScriptedProfile("Lathe");
    return scene->items.empty() ? nullptr : scene->items.back();
  }
  // The item chunks under the root of a model file, counted from its bytes
  // (the item classes other tests leave registered do not matter).
  static size_t ItemsIn(const std::string& path) {
    const std::string b = ReadWholeFile(path);
    auto u32 = [&b](size_t at) {
      return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8 |
             static_cast<uint32_t>(static_cast<uint8_t>(b[at + 2])) << 16 |
             static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
    };
    if (b.size() < 16 || b.compare(0, 4, "Vorl") != 0) return 0;
    size_t items = 0;
    for (size_t at = u32(12); at + 16 <= b.size();) {
      const uint32_t size = u32(at + 8);
      if (size < 16) break;
      if ((u32(at) >> 16) == 0xED17) ++items;
      at += size;
    }
    return items;
  }

  CScene* scene = nullptr;
  std::string model;
  DWORD cubeKind = 0;
};

// How a person replaces or empties the scene, and what the scene holds when
// the way went through: the opened cube, or nothing.
struct Way {
  const char* name;
  std::function<void(ReplaceSceneQuestionTest&)> run;
  bool opensTheCube;
  bool hasOpenDialog;
};

class ReplaceSceneWays : public ReplaceSceneQuestionTest, public ::testing::WithParamInterface<Way> {
 protected:
  // Runs the way; the open dialog (when the way has one) picks the cube.
  // What the program said on standard error (the questions, unanswered dialogs).
  std::string Run(bool answerOpenDialog = true) {
    if (answerOpenDialog && GetParam().hasOpenDialog) CFileDialog::QueueAnswer(model);
    ::testing::internal::CaptureStderr();
    GetParam().run(*this);
    return ::testing::internal::GetCapturedStderr();
  }
  void ExpectWentThrough() {
    if (GetParam().opensTheCube) {
      ASSERT_EQ(scene->items.size(), 1u);
      EXPECT_EQ(scene->items[0]->ChunkId(), cubeKind) << "the cube was not opened";
    } else {
      EXPECT_TRUE(scene->items.empty());
    }
  }
  static bool Asked(const std::string& said) { return said.find(CScene::kSaveQuestion) != std::string::npos; }
};

TEST_P(ReplaceSceneWays, CancelKeepsTheChangedScene) {
  CEditItem* lathe = DrawLathe();
  ASSERT_NE(lathe, nullptr);
  QueueMessageBoxAnswer(IDCANCEL);
  const std::string said = Run();
  ASSERT_EQ(scene->items.size(), 1u) << "the scene was replaced without a question\n" << said;
  EXPECT_EQ(scene->items[0], lathe);
  EXPECT_TRUE(Asked(said)) << said;
}

TEST_P(ReplaceSceneWays, YesWhoseSaveIsCancelledKeepsTheScene) {
  CEditItem* lathe = DrawLathe();
  QueueMessageBoxAnswer(IDYES);
  // No answer for the save dialog: the person cancels it.
  const std::string said = Run(false);
  ASSERT_EQ(scene->items.size(), 1u) << said;
  EXPECT_EQ(scene->items[0], lathe);
  EXPECT_TRUE(Asked(said)) << said;
  EXPECT_NE(said.find("Save dialog: no answer given"), std::string::npos) << said;
}

TEST_P(ReplaceSceneWays, YesSavesTheWorkBeforeItGoes) {
  ASSERT_NE(DrawLathe(), nullptr);
  const std::string kept = home.Path("kept.vrl");
  QueueMessageBoxAnswer(IDYES);
  CFileDialog::QueueAnswer(kept);
  const std::string said = Run();
  EXPECT_EQ(ItemsIn(kept), 1u) << "the lathe was not saved first\n" << said;
  ExpectWentThrough();
}

TEST_P(ReplaceSceneWays, NoLetsTheWorkGoAndAnUnchangedSceneIsNotAskedAbout) {
  ASSERT_NE(DrawLathe(), nullptr);
  QueueMessageBoxAnswer(IDNO);
  std::string said = Run();
  EXPECT_TRUE(Asked(said)) << said;
  ExpectWentThrough();
  // What was just opened holds no changes.
  scene->RemoveAllItems(false);
  CFileDialog::QueueAnswer(model);
  Send("!Scene:File:Open");
  ASSERT_EQ(scene->items.size(), 1u);
  said = Run();
  EXPECT_FALSE(Asked(said)) << said;
  ExpectWentThrough();
}

AppControl* Command(const char* id) {
  AppCommands* commands = GetAppCommands();
  return commands ? commands->Find(id) : nullptr;
}

void Execute(const char* id) {
  AppControl* control = Command(id);
  ASSERT_NE(control, nullptr) << id;
  control->Execute();
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ReplaceSceneWays,
    ::testing::Values(
        Way{"CtrlO", [](ReplaceSceneQuestionTest& t) { t.CtrlKey(SDL_SCANCODE_O); }, true,
            true},
        // The File menu's entry and the tool bar's button run the command.
        Way{"OpenCommand", [](ReplaceSceneQuestionTest&) { Execute("OPEN"); }, true, true},
        Way{"CtrlN", [](ReplaceSceneQuestionTest& t) { t.CtrlKey(SDL_SCANCODE_N); }, false,
            false},
        Way{"ResetAndPlayScript", [](ReplaceSceneQuestionTest&) { Execute("PLAY_SCRIPT"); }, false, false},
        Way{"ModelFileOpener",
            [](ReplaceSceneQuestionTest& t) { GetMisc()->OpenFileByExtension(t.ModelPath()); }, true,
            false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReplaceSceneQuestionTest, MergeKeepsTheSceneAndAsksNothing) {
  CEditItem* lathe = DrawLathe();
  QueueMessageBoxAnswer(IDCANCEL);
  CFileDialog::QueueAnswer(model);
  PressChord({SDL_SCANCODE_LCTRL}, SDL_SCANCODE_M);
  ASSERT_EQ(scene->items.size(), 2u) << "the merge was asked about and cancelled";
  EXPECT_EQ(scene->items[0], lathe);
  // The merged scene is changed work: opening now asks, and the Cancel
  // still queued keeps it.
  CFileDialog::QueueAnswer(model);
  Send("!Scene:File:Open");
  EXPECT_EQ(scene->items.size(), 2u);
}

}  // namespace
