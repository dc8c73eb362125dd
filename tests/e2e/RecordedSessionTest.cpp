// A session recorded in the running program through its widgets (an option
// picked in a menu, a name typed into the search field, values typed into
// the "Arrange" menu's fields, its "Do Transform" button) is replayed by a
// new start of the real program, which saves the same model.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <SDL.h>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "app/CVorlaApp.h"
#include "exchange/CMisc.h"
#include "gui/CGuiManager.h"
#include "gui/CSWindowsGUI.h"
#include "panels/AppControl.h"
#include "platform/mfc/CFileDialog.h"
#include "platform/win32/InputMessages.h"
#include "platform/win32/Keys.h"
#include "render/CEditor.h"
#include "tests/app/AppTestSupport.h"
#include "tests/e2e/SpawnVorla.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}


CSPanel* FindById(CSPanel* panel, const std::string& id) {
  if (!panel) return nullptr;
  if (panel->GetControl() && panel->GetControl()->id == id) return panel;
  for (CSPanel* c : panel->children)
    if (CSPanel* found = FindById(c, id)) return found;
  return nullptr;
}

POINT Centre(CSPanel* p) {
  const RECT r = p->GetScreenRect();
  return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

UINT KeyOf(char c) {
  if (c == '.') return VK_OEM_PERIOD;
  if (c == '-') return VK_OEM_MINUS;
  return static_cast<UINT>(std::toupper(static_cast<unsigned char>(c)));
}

class RecordedSession : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (HasFatalFailure()) return;
    Frame();
  }
  void Frame() {
    AppService::RequestFrame("test");
    app.IdleStep();
  }
  void Click(POINT p) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnMouseMove(0, p);
    gui->OnMouseDown(0, p);
    gui->OnMouseUp(0, p);
    Frame();
  }
  void Type(const std::string& text) {
    CSWindowsGUI* gui = GetWindowsGUI();
    gui->OnKeyDown(VK_BACK, 1, 0);
    gui->OnKeyUp(VK_BACK, 1, 0);
    for (char c : text) {
      gui->OnKeyDown(KeyOf(c), 1, 0);
      gui->OnKeyUp(KeyOf(c), 1, 0);
    }
    gui->OnKeyDown(VK_RETURN, 1, 0);
    gui->OnKeyUp(VK_RETURN, 1, 0);
    Frame();
  }
  // A key with Ctrl held, as the window passes it on.
  void CtrlKey(UINT key) {
    CSWindowsGUI* gui = GetWindowsGUI();
    HoldCtrl(true);
    gui->OnKeyDown(VK_CONTROL, 1, 0);
    gui->OnKeyDown(key, 1, 0);
    gui->OnKeyUp(key, 1, 0xC000);
    gui->OnKeyUp(VK_CONTROL, 1, 0xC000);
    HoldCtrl(false);
    Frame();
  }
  static void HoldCtrl(bool held) {
    SDL_Event e{};
    e.type = held ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = held ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = SDL_SCANCODE_LCTRL;
    TranslateInputEvent(e);
  }
  // A menu of the main strip, opened by a click; its entry.
  CSPanel* MenuEntry(const std::string& menuId, const std::string& id) {
    CSPanel* menu = FindById(GetGuiManager()->topMenuPanel, menuId);
    if (!menu) return nullptr;
    if (CSPanel* open = FindById(menu, id)) return open;
    Click(Centre(menu));
    return FindById(menu, id);
  }
};

// The real program started on a script with the save dialog's answers; it
// is ended once the file is there.
bool ReplayInNewProgram(const fs::path& home, const fs::path& script, const fs::path& saved, std::string& log) {
  e2e::VorlaRun run(home);
  const bool done = run.Saves(script, {saved, home / "exit.vrl"}, saved, 90s);
  run.Close(SIGTERM);
  log = run.Log();
  return done;
}

TEST_F(RecordedSession, TypedArrangeValuesReplayInANewProgram) {
  CSMessageRouter* router = GetMessageRouter();
  const fs::path script = home.Root() / "session.txt", first = home.Root() / "first.vrl";
  CFileDialog::QueueAnswer(script.string());
  router->StartRecording();
  ASSERT_TRUE(router->IsRecording());
  // "Options" "Draw Bezier Path": the lathe drawn next is built over the
  // smoothed path.
  CSPanel* bezier = MenuEntry("OPTIONS_MENU", "DRAW_BEZIER_PATH");
  ASSERT_NE(bezier, nullptr);
  Click(Centre(bezier));
  ASSERT_TRUE(CMisc::Option(OPT_DRAW_BEZIER_PATH));
  CreateFromScriptedProfile("Lathe");
  router->Execute("!Misc:Create:Cube");
  router->Execute("!?SelectedObject:SetName:box");
  router->Execute("!Misc:Create:Sphere");
  Frame();
  ASSERT_EQ(GetScene()->items.size(), 3u);
  CEditItem* cube = GetScene()->items[1];
  const float before[3] = {cube->GetBounds()[0], cube->GetBounds()[1], cube->GetBounds()[2]};

  // Ctrl+F puts the typing into a search field, which selects the cube by
  // its name.
  CtrlKey('F');
  Type("box");
  ASSERT_EQ(GetScene()->GetSelectedItem(), cube) << ReadFile(script);

  // Values typed into the move fields, then "Do Transform".
  for (const auto& [id, text] : {std::pair{"TRANSLATION_X", "0.3"}, std::pair{"TRANSLATION_Z", "-1.25"}}) {
    CSPanel* field = MenuEntry("ARRANGE_MENU", id);
    ASSERT_NE(field, nullptr) << id;
    Click(Centre(field));
    Type(text);
  }
  EXPECT_FLOAT_EQ(GetEditor()->translation[0], 0.3f);
  EXPECT_FLOAT_EQ(GetEditor()->translation[2], -1.25f);
  CSPanel* apply = MenuEntry("ARRANGE_MENU", "DO_TRANSFORM");
  ASSERT_NE(apply, nullptr);
  Click(Centre(apply));
  const float* after = cube->GetBounds();
  EXPECT_NEAR(after[0] - before[0], 0.3f, 1e-4f);
  EXPECT_NEAR(after[2] - before[2], -1.25f, 1e-4f);

  CFileDialog::QueueAnswer(first.string());
  router->Execute("!Scene:File:Save");
  router->StopRecording();
  ASSERT_TRUE(fs::exists(first));

  // A fresh start of the program, whose fields are 0, replays the script.
  const fs::path other = home.Root() / "replay", second = other / "second.vrl";
  std::string log;
  ASSERT_TRUE(ReplayInNewProgram(other, script, second, log)) << log << "\nscript:\n" << ReadFile(script);
  const std::string a = WithoutThumbnail(ReadFile(first)), b = WithoutThumbnail(ReadFile(second));
  size_t differ = 0;
  while (differ < a.size() && differ < b.size() && a[differ] == b[differ]) ++differ;
  EXPECT_TRUE(a == b) << "the files differ from byte " << differ << " (sizes " << a.size() << " and " << b.size()
                      << "); the script:\n" << ReadFile(script);
  const std::string recorded = ReadFile(script);
  for (const char* line : {"\nSetOption:1,1\n", "\nSearch:box\n", "\nSetTransformValue:0,0.3\n", "\nSetTransformValue:2,-1.25\n", "\nDo:Transform\n"})
    EXPECT_NE(recorded.find(line), std::string::npos) << line << " in\n" << recorded;
}

// Options switched on before the recording starts steer its lines as much
// as those switched on during it: the recording begins with them, so that a
// fresh program (its options at their defaults) builds the same model.
TEST_F(RecordedSession, OptionsSetBeforeTheRecordingReplayAsTheyWere) {
  CSMessageRouter* router = GetMessageRouter();
  const fs::path script = home.Root() / "options.txt", first = home.Root() / "first.vrl";
  ASSERT_FALSE(CMisc::Option(OPT_DRAW_BEZIER_PATH)) << "the default changed: pick another option";
  router->Execute("!Misc:SetOption:" + std::to_string(OPT_DRAW_BEZIER_PATH) + ",1");
  router->Execute("!Misc:SetOption:" + std::to_string(OPT_POSING) + ",1");
  CFileDialog::QueueAnswer(script.string());
  router->StartRecording();
  ASSERT_TRUE(router->IsRecording());
  CreateFromScriptedProfile("Lathe");
  Frame();
  ASSERT_EQ(GetScene()->items.size(), 1u);
  CFileDialog::QueueAnswer(first.string());
  router->Execute("!Scene:File:Save");
  router->StopRecording();
  ASSERT_TRUE(fs::exists(first));
  const std::string recorded = ReadFile(script);
  for (int option : {OPT_DRAW_BEZIER_PATH, OPT_POSING})
    EXPECT_NE(recorded.find("\nSetOption:" + std::to_string(option) + ",1\n"), std::string::npos) << recorded;

  const fs::path other = home.Root() / "replay", second = other / "second.vrl";
  std::string log;
  ASSERT_TRUE(ReplayInNewProgram(other, script, second, log)) << log << "\nscript:\n" << recorded;
  const std::string a = WithoutThumbnail(ReadFile(first)), b = WithoutThumbnail(ReadFile(second));
  EXPECT_TRUE(a == b) << "sizes " << a.size() << " and " << b.size() << "; the script:\n" << recorded;
  for (int option : {OPT_DRAW_BEZIER_PATH, OPT_POSING}) router->Execute("!Misc:SetOption:" + std::to_string(option) + ",0");
}

}  // namespace
