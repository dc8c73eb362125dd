// The installation's "AppCmds.csv" and GUI definition files, read by the
// program's own loaders from data/.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "panels/AppCommands.h"
#include "panels/BuiltinCommands.h"
#include "render/CRecentPaths.h"

namespace {

// Loads the real data folder into a fresh command table for each test. The folder settings are
// global to the process, so TearDown has to undo them.
class InstalledCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // Taken before anything else so that TearDown can return to it, whatever the loaders do to the
    // working folder.
    start = std::filesystem::current_path();
    SetInstallFolder(VORLA_DATA_DIR);
    SetUserDataFolder(start.string());
    // Must follow the folder settings, since the loaders find their files through them.
    commands.BuildCommandTable();
  }
  void TearDown() override {
    std::filesystem::current_path(start);
    SetInstallFolder("");
    SetUserDataFolder("");
  }

  std::filesystem::path start;
  AppCommands commands;
};

TEST_F(InstalledCommands, TheNamedMenusExistAndDefinitionEntriesAreKnown) {
  for (const char* id : {"DOCK_LEFT", "DOCK_RIGHT", "DOCK_BOTTOM", "MENU_MAIN", "PANEL_TOOLBAR", "VIEWPORT_MENU", "VIEW_TYPES_3D", "VIEW_TYPES_LIGHT",
                         "VIEW_TYPES_TEXTURE", "MENU_ACTIVITY", "ACTION_PANEL", "SCREENSHOT_POPUP"}) {
    AppControl* c = commands.Find(id);
    ASSERT_NE(c, nullptr) << id;
    EXPECT_NE(c->AsMenu(), nullptr) << id;
  }
  // These lookups need no null check: the ASSERT in the loop has already ended the test if either
  // menu is absent.
  EXPECT_EQ(commands.Find("SCREENSHOT_POPUP")->AsMenu()->GetPanelKind(), "dialog");
  EXPECT_EQ(commands.Find("MENU_ACTIVITY")->AsMenu()->GetPanelKind(), "activity");
  // Every control a file names has a row in the descriptions file: a typo in
  // a definition file would show up here as a control without a name.
  for (const auto& [id, control] : commands.Controls())
    if (id != "-" && id != "_") EXPECT_FALSE(control->name.empty()) << id << " has no row in AppCmds.csv";
}

TEST_F(InstalledCommands, DescriptionsFollowWhatTheGuiRelyOn) {
  EXPECT_EQ(commands.Find("TRANSLATION_X")->genericControl, "NUM");
  EXPECT_EQ(commands.Find("ROTATION_CENTRE")->genericControl, "CHOICE");
  EXPECT_EQ(commands.Find("OBJECT_NAME")->genericControl, "STRING");
  EXPECT_EQ(commands.Find("OBJECT_SEARCH")->genericControl, "STRING");
  EXPECT_EQ(commands.Find("ACI_PAINT_COLOUR")->genericControl, "COLOUR");
  std::set<std::string> viewNames;
  for (const auto& [id, control] : commands.Controls()) {
    // Only plain controls whose identifier begins with EVP_ count as views; menus are passed over
    // even with that prefix.
    if (dynamic_cast<AppMenu*>(control) || id.rfind("EVP_", 0) != 0) continue;
    EXPECT_EQ(control->genericControl, "VIEW") << id;
    EXPECT_TRUE(viewNames.insert(control->name).second) << "two views are named " << control->name;
  }
  // Adding or removing an EVP_ control means changing this count as well.
  EXPECT_EQ(viewNames.size(), 23u);
  // The actions' parameter controls are named by their parameters and have
  // no row in the descriptions.
  for (const auto& [id, control] : commands.Controls())
    if (!control->name.empty() && id != "_" && id.rfind("PARAM_", 0) != 0)
      EXPECT_FALSE(control->tip.empty()) << id << " has no tip";

  const AppControl* undo = commands.Find("UNDO");
  EXPECT_EQ(undo->shortcutKey, 'Z');
  EXPECT_EQ(undo->shortcutCtrl, 1);
  EXPECT_EQ(commands.Find("DELETE")->shortcutKey, 46);
  EXPECT_EQ(commands.Find("OPEN")->shortcutCtrl, 1);
  EXPECT_EQ(commands.Find("SAVE")->shortcutKey, 'S');
  EXPECT_NE(commands.Find("FRAME_SELECTED")->shortcutKey, 0);
}

// A key is the code together with Ctrl and Shift, so S with Ctrl and S with Ctrl and Shift may
// belong to different commands. The first command met keeps the key, and a later one fails with
// both names in the message.
TEST_F(InstalledCommands, NoTwoCommandsShareAKey) {
  std::map<std::tuple<int, int, int>, std::string> owner;
  for (const auto& [id, control] : commands.Controls()) {
    // Shortcut text without a key code means the text was not understood, so a misspelt key name
    // in the table fails here.
    if (control->shortcutKey == 0) {
      EXPECT_TRUE(control->shortcutText.empty()) << id << ": \"" << control->shortcutText << "\" binds no key";
      continue;
    }
    auto key = std::make_tuple(control->shortcutKey, int(control->shortcutCtrl), int(control->shortcutShift));
    auto [it, fresh] = owner.emplace(key, id);
    EXPECT_TRUE(fresh) << id << " and " << it->second << " share " << control->shortcutText;
  }
}

TEST_F(InstalledCommands, FilesUseTheSingleByteEncoding) {
  for (const char* name : {"Subs.txt", "Panels.txt", "Docks.txt", "Menus.txt", "AppCmds.csv"}) {
    const std::string path = std::string(VORLA_DATA_DIR) + "/" + name;
    // Binary mode hands over carriage returns unchanged, so the check below can see them.
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    // c is an int so that EOF stays distinct from the byte 255.
    int c, previous = 0, line = 1;
    while ((c = std::fgetc(f)) != EOF) {
      // In the single-byte encoding a pound sign is 0xA3 alone; UTF-8 puts 0xC2 before it.
      // Remembering one previous byte is enough to tell them apart, and a lone 0xA3 passes.
      EXPECT_FALSE(previous == 0xC2 && c == 0xA3) << name << " line " << line << " holds a UTF-8 pound sign";
      EXPECT_NE(c, '\r') << name << " line " << line;
      // Counted after the checks, so a newline still belongs to the line it ends.
      line += c == '\n';
      previous = c;
    }
    std::fclose(f);
  }
}

}  // namespace
