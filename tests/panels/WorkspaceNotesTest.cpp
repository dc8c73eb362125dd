// What the running program tells the person when it cannot do what was
// asked: help pages without a program to show them give their address, and
// an empty name typed for an item keeps the old name with a note on the
// status line. Input goes through the main frame and the input router.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/CEditItem.h"
#include "app/CScene.h"
#include "gui/CSWindowsGUI.h"
#include "panels/AppCommands.h"
#include "panels/GroupsPanel.h"
#include "platform/win32/Keys.h"
#include "tests/app/WorkspaceFixture.h"
#include "tests/gui/FindPanel.h"

namespace {

class WorkspaceNotes : public WorkspaceFixture {
 protected:
  void TearDown() override {
    if (!savedPath.empty()) setenv("PATH", savedPath.c_str(), 1);
    WorkspaceFixture::TearDown();
  }
  // The program finds only what lies in `folder` on its search path.
  void SearchOnlyIn(const std::filesystem::path& folder) {
    if (savedPath.empty()) savedPath = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", folder.c_str(), 1);
  }
  CEditItem* MakeLathe() {
    CreateFromScriptedProfile("Lathe");
    Frame();
    return GetScene()->GetSelectedItem();
  }

  std::string savedPath;
};

// With no opener, or one that finds no program for the address, Help
// Contents (F10) and Tutorials (the Help menu's entry) say what to open by
// hand instead of doing nothing.
TEST_F(WorkspaceNotes, HelpPagesThatCannotBeShownGiveTheirAddress) {
  const std::filesystem::path failing = folder.Root() / "failing-opener";
  std::filesystem::create_directories(failing);
  std::ofstream(failing / "xdg-open") << "#!/bin/sh\nexit 3\n";
  std::filesystem::permissions(failing / "xdg-open", std::filesystem::perms::owner_all);
  const std::filesystem::path none = folder.Root() / "no-opener";
  std::filesystem::create_directories(none);
  for (const std::filesystem::path& searched : {none, failing}) {
    SCOPED_TRACE(searched.filename().string());
    SearchOnlyIn(searched);
    ::testing::internal::CaptureStderr();
    PressChord({}, SDL_SCANCODE_F10);
    std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(CVorlaApp::kDocsAddress), std::string::npos) << said;
    EXPECT_NE(said.find("by hand"), std::string::npos) << said;

    AppControl* tutorials = GetAppCommands()->Find("TUTORIALS");
    ASSERT_NE(tutorials, nullptr);
    ::testing::internal::CaptureStderr();
    tutorials->Execute();
    said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("https://vorla3d.org/tutorials/"), std::string::npos) << said;
  }
}

// The tool bar's name field: a click starts the typing, Backspace empties
// the shown name, Return takes it.
TEST_F(WorkspaceNotes, AnEmptyNameInTheToolBarKeepsTheOldNameAndSaysWhy) {
  CEditItem* lathe = MakeLathe();
  ASSERT_NE(lathe, nullptr);
  const std::string name = lathe->properties.name;
  ASSERT_FALSE(name.empty());
  CSPanel* field = FindBound(manager->toolbarPanel, "OBJECT_NAME");
  ASSERT_NE(field, nullptr) << "the tool bar shows the name field";
  for (const UINT blank : {0u, static_cast<UINT>(VK_SPACE)}) {
    SCOPED_TRACE(blank);
    Click(Centre(field->GetScreenRect()));
    Frame();
    Key(VK_BACK);
    if (blank) Key(blank);
    ::testing::internal::CaptureStderr();
    Key(VK_RETURN);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(lathe->properties.name, name) << said;
    EXPECT_NE(AppService::CurrentStatusNote().find(name), std::string::npos) << AppService::CurrentStatusNote();
    EXPECT_NE(said.find("needs a name"), std::string::npos) << said;
  }
  // A name with letters is taken.
  Click(Centre(field->GetScreenRect()));
  Frame();
  Key(VK_BACK);
  Key('A');
  Key(VK_RETURN);
  EXPECT_EQ(lathe->properties.name, "a");
}

// The groups panel: a click on the selected item's row starts the typing.
TEST_F(WorkspaceNotes, AnEmptyNameInTheGroupsPanelKeepsTheOldName) {
  CEditItem* lathe = MakeLathe();
  ASSERT_NE(lathe, nullptr);
  const std::string name = lathe->properties.name;
  CSPanel* groups = Named("PANEL_GROUPS");
  ASSERT_NE(groups, nullptr);
  ASSERT_FALSE(groups->IsHidden()) << "the groups panel shows from the start";
  FullFrame();
  auto* tree = FindKind<CSGroupDisplay>(groups);
  ASSERT_NE(tree, nullptr);
  const RECT r = tree->GetScreenRect();
  POINT row{r.right - 12, r.top};
  while (row.y < r.bottom && tree->ItemAt(row) != lathe) ++row.y;
  ASSERT_LT(row.y, r.bottom) << "the lathe has a row";
  row.y += 2;
  Click(row);
  Frame();
  Key(VK_BACK);
  ::testing::internal::CaptureStderr();
  Key(VK_RETURN);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(lathe->properties.name, name) << said;
  EXPECT_NE(said.find("needs a name"), std::string::npos) << said;
}

}  // namespace
