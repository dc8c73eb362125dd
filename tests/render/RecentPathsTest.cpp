// Remembered dialog paths and the switch between the two data folders.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/shell/ShellFolders.h"
#include "render/CRecentPaths.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own install and user folders under a temporary root. The slots, the two
// folder settings and the current folder belong to the whole process, so SetUp and TearDown both
// clear the slots, and TearDown puts back the rest.
class RecentPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    start = fs::current_path();
    // The process id keeps test processes running at the same time out of each other's folders.
    root = fs::temp_directory_path() / ("vorla_paths_" + std::to_string(getpid()));
    fs::create_directories(root / "install");
    fs::create_directories(root / "user");
    // An empty text forgets the stored path, so each test starts from the defaults.
    for (int slot = 0; slot < CRecentPaths::kSlots; ++slot) CRecentPaths::SetPath(slot, "");
  }
  void TearDown() override {
    // Leave the root before it is removed; otherwise the current folder would no longer exist and
    // fs::current_path() in the next SetUp would throw.
    fs::current_path(start);
    SetInstallFolder("");
    SetUserDataFolder("");
    for (int slot = 0; slot < CRecentPaths::kSlots; ++slot) CRecentPaths::SetPath(slot, "");
    fs::remove_all(root);
  }
  fs::path start, root;
};

TEST_F(RecentPaths, FreshSlotsGiveTheirDefaults) {
  const struct {
    int slot;
    const char* path;
  } cases[] = {{0, "./objects/default.vrl"}, {1, "./lights/ambient.jpg"},     {2, "./baselights/default.jpg"},
               {3, "./highlights/default.jpg"}, {4, "./maps/white.jpg"},    {5, "./maps/default.jpg"},
               {6, "./maps/defaultvorla.jpg"}, {7, "./maps/default.jpg"},   {8, "./maps/sketch.bmp"},
               {9, "./objects/default.obj"},  {10, "./scripts/script.txt"}, {11, ""}};
  for (const auto& c : cases) {
    // With nothing stored, GetPath gives the same answer as GetDefaultPath. Slot 11 has no
    // default, so both give an empty text there.
    EXPECT_EQ(CRecentPaths::GetPath(c.slot), c.path) << c.slot;
    EXPECT_EQ(GetDefaultPath(c.slot), c.path) << c.slot;
  }
  // Slots run from 0 to 11; the numbers just outside give an empty text.
  EXPECT_EQ(CRecentPaths::GetPath(-1), "");
  EXPECT_EQ(CRecentPaths::GetPath(12), "");
}

TEST_F(RecentPaths, AStoredPathIsKeptUntilAnEmptyTextForgetsIt) {
  CRecentPaths::SetPath(10, "/home/me/take.txt");
  EXPECT_EQ(CRecentPaths::GetPath(10), "/home/me/take.txt");
  EXPECT_EQ(CRecentPaths::GetPath(9), "./objects/default.obj");  // other slots untouched
  CRecentPaths::SetPath(11, "drawing.svg");
  EXPECT_EQ(CRecentPaths::GetPath(11), "drawing.svg");
  CRecentPaths::SetPath(10, "");
  EXPECT_EQ(CRecentPaths::GetPath(10), "./scripts/script.txt");
  CRecentPaths::SetPath(12, "nowhere");  // out of range: ignored
  CRecentPaths::SetPath(-1, "nowhere");
  // Had -1 been clamped to 0 instead of ignored, "nowhere" would show up here.
  EXPECT_EQ(CRecentPaths::GetPath(0), "./objects/default.vrl");
}

TEST_F(RecentPaths, FolderSwitchingMovesBetweenInstallAndUserData) {
  SetInstallFolder((root / "install").string());
  SetUserDataFolder((root / "user").string());
  EXPECT_EQ(UserDataFolder(), (root / "user").string());
  ASSERT_TRUE(ChangeToInstallFolder());
  // Compares the folders themselves, not their spelling, which may differ when the temporary path
  // goes through a symbolic link.
  EXPECT_TRUE(fs::equivalent(fs::current_path(), root / "install"));
  { std::ofstream("data.txt") << "x"; }  // a relative name lands in the current folder
  // The stream above is a temporary, so the file is already closed here.
  EXPECT_TRUE(fs::exists(root / "install" / "data.txt"));
  ASSERT_TRUE(ChangeToUserDataFolder());
  EXPECT_TRUE(fs::equivalent(fs::current_path(), root / "user"));
}

TEST_F(RecentPaths, AFailedFolderChangeIsReportedAndLeavesTheFolder) {
  // SetUp makes "install" and "user" but not "missing", so changing to it must fail.
  SetUserDataFolder((root / "missing").string());
  const fs::path before = fs::current_path();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ChangeToUserDataFolder());
  EXPECT_FALSE(ChangeToUserDataFolder());  // the second failure is not shown again
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(fs::current_path(), before);
  const std::string folder = (root / "missing").string();
  const size_t first = said.find(folder);
  ASSERT_NE(first, std::string::npos) << said;
  // Searches on from the end of the first mention, so a message repeated by the second call would
  // be found.
  EXPECT_EQ(said.find(folder, first + folder.size()), std::string::npos) << said;
  // An unset folder changes nothing and says nothing.
  SetInstallFolder("");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(ChangeToInstallFolder());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(RecentPaths, TheDocumentsFolderComesFromTheUserDirsFile) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Copied before setenv changes the environment, because the pointer from getenv may not stay
  // valid. Later, config is only tested for null, to tell an unset variable from an empty one.
  const std::string savedConfig = config ? config : "";
  const char* home = std::getenv("HOME");
  const std::string savedHome = home ? home : "";
  fs::create_directories(root / "config");
  { std::ofstream(root / "config" / "user-dirs.dirs") << "# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"; }
  setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
  // This home need not exist, as only the resulting texts are compared.
  setenv("HOME", "/home/tester", 1);
  // The comment line is skipped, the quotes are dropped and $HOME is replaced by its value.
  EXPECT_EQ(PersonalDocumentsFolder(), "/home/tester/Papers");
  EXPECT_EQ(DefaultUserDataFolder(), "/home/tester/Papers/Vorla3D");
  fs::remove(root / "config" / "user-dirs.dirs");
  // With the file gone, the answer falls back to "Documents" under HOME.
  EXPECT_EQ(PersonalDocumentsFolder(), "/home/tester/Documents");
  setenv("HOME", savedHome.c_str(), 1);
  if (config) setenv("XDG_CONFIG_HOME", savedConfig.c_str(), 1); else unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
