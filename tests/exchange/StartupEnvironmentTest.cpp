// The start-up environment's decisions: the installation folder comes from
// the program's own place, the user data folder from the documents or the
// home folder, and the first-run copy is marked done only once it worked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "exchange/CMisc.h"
#include "exchange/StartupEnvironment.h"
#include "platform/win32/FilePath.h"

namespace fs = std::filesystem;

namespace {

// Runs the start-up functions on small folder trees built in a new temporary folder, which the
// fixture deletes after the test. UserDataTest adds a seeded installation: Seed lays out its
// DataUser tree, Prepare copies that tree to the user folder, and a marker file written there
// decides whether a later call copies again. The last test runs the whole start-up in a child
// process, because there a failure ends the program.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so the pattern is a writable string and root is
    // taken from it only after the call.
    std::string pattern = (fs::temp_directory_path() / "vorla-startup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root = pattern;
    startFolder = fs::current_path();
  }
  void TearDown() override {
    // A test may have made a folder under root the current one, so this steps back out before the
    // tree is deleted. The error_code form below keeps a failed removal from throwing.
    fs::current_path(startFolder);
    std::error_code ec;
    fs::remove_all(root, ec);
  }
  // Puts a file at a path relative to root, making its parent folders as needed. A file already
  // there is overwritten, which is how tests turn "white v1" into "white v2".
  fs::path Write(const fs::path& relative, const std::string& text = "x") {
    const fs::path path = root / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path root;
  fs::path startFolder;
};

// --- installation folder ---

struct InstallCase {
  const char* name;
  const char* shadersAt;  // relative to the program folder; null for none
  const char* expected;   // relative to the program folder
};

class InstallFolderTest : public ScratchFolder, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(InstallFolderTest, FoundFromTheProgramsPlace) {
  const InstallCase c = GetParam();
  const fs::path program = root / "bin";
  fs::create_directories(program);
  if (c.shadersAt) Write(fs::path("bin") / c.shadersAt / "Shaders.bc");
  // A current folder that looks like an installation must not be taken.
  Write("elsewhere/Shaders.bc");
  Write("elsewhere/data/Shaders.bc");
  fs::current_path(root / "elsewhere");
  // The "." case is handled apart because program / "." gives a string ending in "bin/.", which
  // does not equal the plain folder path when compared as text.
  const std::string expected = std::string(c.expected) == "." ? program.string() : (program / c.expected).string();
  EXPECT_EQ(FindInstallFolder(program.string()), expected);
}

INSTANTIATE_TEST_SUITE_P(Layouts, InstallFolderTest,
                         ::testing::Values(InstallCase{"Installed", ".", "."},
                                           InstallCase{"BuildTree", "data", "data"},
                                           InstallCase{"Neither", nullptr, "."}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- user data folder ---

TEST_F(ScratchFolder, UserDataFolderIsDocumentsElseHome) {
  fs::create_directories(root / "home" / "Documents");
  const std::string home = (root / "home").string();
  const std::string documents = (root / "home" / "Documents").string();
  const std::string missing = (root / "home" / "Dokumente").string();
  struct Case {
    std::string documents, home, expected;
  } cases[] = {
      {documents, home, documents + "/Vorla3D"},
      {missing, home, home + "/Vorla3D"},
      {"", home, home + "/Vorla3D"},
      {missing, (root / "nobody").string(), ""},
      {"", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseUserDataFolder(c.documents, c.home), c.expected) << c.documents << " | " << c.home;
}

// --- first-run copy ---

class UserDataTest : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    install = root / "install";
    // Only the path is set. The folder does not exist yet, so the first Prepare has to make both
    // docs and Vorla3D.
    user = root / "docs" / "Vorla3D";
    Seed();
  }
  // Rebuilds the installation from nothing, so a case that deleted part of it does not affect the
  // next one.
  void Seed() {
    fs::remove_all(install);
    Write("install/DataUser/baselights/default.JPG", "light");
    Write("install/DataUser/maps/white.jpg", "white v1");
    // An empty folder, to show that folders without files are copied too.
    fs::create_directories(install / "DataUser" / "objects");
  }
  bool Prepare(std::string* error = nullptr) { return PrepareUserData(install.string(), user.string(), error); }
  fs::path Marker() const { return user / kVersionMarkerName; }

  fs::path install, user;
};

TEST_F(UserDataTest, FirstRunCopiesTheTreeThenWritesTheMarker) {
  std::string error;
  ASSERT_TRUE(Prepare(&error)) << error;
  EXPECT_EQ(Read(user / "baselights" / "default.JPG"), "light");
  EXPECT_EQ(Read(user / "maps" / "white.jpg"), "white v1");
  EXPECT_TRUE(fs::is_directory(user / "objects"));
  EXPECT_TRUE(fs::exists(Marker()));
  EXPECT_EQ(fs::file_size(Marker()), 0u);
}

TEST_F(UserDataTest, LaterRunsDoNotCopyAgain) {
  ASSERT_TRUE(Prepare());
  // The changed seed makes a second copy visible: it would turn the user's file into "white v2".
  Write("install/DataUser/maps/white.jpg", "white v2");
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Read(user / "maps" / "white.jpg"), "white v1");
}

TEST_F(UserDataTest, WithoutTheMarkerTheCopyReplacesSameNamesAndKeepsUserFiles) {
  ASSERT_TRUE(Prepare());
  Write("docs/Vorla3D/objects/mine.vrl", "my model");
  Write("install/DataUser/maps/white.jpg", "white v2");
  fs::remove(Marker());
  ASSERT_TRUE(Prepare());
  EXPECT_EQ(Read(user / "maps" / "white.jpg"), "white v2");
  EXPECT_EQ(Read(user / "objects" / "mine.vrl"), "my model");
  EXPECT_TRUE(fs::exists(Marker()));
}

TEST_F(UserDataTest, AFailedCopyLeavesNoMarkerAndTheNextStartTriesAgain) {
  // A file where the seed has a folder makes the copy fail.
  Write("docs/Vorla3D/maps", "a file");
  std::string error;
  EXPECT_FALSE(Prepare(&error));
  EXPECT_NE(error.find("cannot copy"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(Marker()));

  fs::remove(user / "maps");
  EXPECT_TRUE(Prepare(&error)) << error;
  EXPECT_TRUE(fs::exists(Marker()));
}

TEST_F(UserDataTest, FailuresAreReported) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* reason;
  } cases[] = {
      {"no DataUser", [this] { fs::remove_all(install / "DataUser"); }, "no DataUser"},
      {"base light missing after an earlier run",
       [this] {
         // An empty marker is enough to count as an earlier run. The copy is then skipped, so the
         // missing base light has to be noticed by a check that runs even without a copy.
         fs::create_directories(user);
         std::ofstream(Marker()).close();
       },
       "baselights/default.JPG"},
      {"seed without the base light", [this] { fs::remove_all(install / "DataUser" / "baselights"); },
       "baselights/default.JPG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the user folder too, since a marker left by one case would stop the copy in the next.
    fs::remove_all(root / "docs");
    Seed();
    c.arrange();
    std::string error;
    EXPECT_FALSE(Prepare(&error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(PrepareUserData(install.string(), "", &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(UserDataTest, BaseLightIsFoundWhateverTheCaseOfItsName) {
  fs::remove_all(install / "DataUser" / "baselights");
  Write("install/DataUser/BaseLights/DEFAULT.jpg", "light");
  std::string error;
  EXPECT_TRUE(Prepare(&error)) << error;
}

// --- the whole start-up, in a child process ---

TEST_F(ScratchFolder, InstallErrorExitsWithFailure) {
  // The test program's folder holds no installation, so the user data
  // cannot be seeded.
  const std::string home = (root / "home").string();
  fs::create_directories(home);
  // EXPECT_EXIT runs the block in a child process, so the setenv calls do not reach the other
  // tests. Should InitEnvironment return, exit(0) gives the wrong code and the test fails. The
  // message is matched against the child's stderr.
  EXPECT_EXIT(
      {
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        setenv("VORLA_NONINTERACTIVE", "1", 1);
        CMisc misc;
        misc.InitEnvironment();
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), "Install error. Please Reinstall");
  EXPECT_FALSE(fs::exists(fs::path(home) / "Vorla3D" / kVersionMarkerName));
}

}  // namespace
