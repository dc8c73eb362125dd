#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/win32/FilePath.h"

namespace {
namespace fs = std::filesystem;

// A folder tree with mixed-case names, as files copied from Windows arrive.
class FilePathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorla-path-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    fs::create_directories(dir + "/Data/Sub");
    std::ofstream(dir + "/Data/Sub/File.TXT") << "content";
    std::ofstream(dir + "/Dup") << "mixed";
    std::ofstream(dir + "/DUP") << "upper";
    std::ofstream(dir + "/exact.txt") << "e";
  }
  void TearDown() override { fs::remove_all(dir); }

  std::string dir;
};

TEST_F(FilePathTest, SeparatorsAndCase) {
  struct Case {
    std::string given, expected;
  };
  const Case cases[] = {
      {dir + "/Data/Sub/File.TXT", dir + "/Data/Sub/File.TXT"},
      {dir + "\\Data\\Sub\\File.TXT", dir + "/Data/Sub/File.TXT"},
      {dir + "\\data\\SUB\\file.txt", dir + "/Data/Sub/File.TXT"},
      {dir + "/DATA/sub/", dir + "/Data/Sub/"},
      {dir + "//data//sub", dir + "/Data/Sub"},
      // A missing component leaves the rest as given, so a new file lands there.
      {dir + "\\data\\New\\Out.vrl", dir + "/Data/New/Out.vrl"},
      {dir + "/nothing/data/sub", dir + "/nothing/data/sub"},
      {dir + "/data/./sub/../SUB/FILE.txt", dir + "/Data/./Sub/../Sub/File.TXT"},
      // Several matches: the smallest name wins, whatever the folder order.
      {dir + "/dup", dir + "/DUP"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(NativePath(c.given), c.expected) << c.given;
}

TEST_F(FilePathTest, RelativePathsStartAtTheCurrentFolder) {
  char old[PATH_MAX];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir((dir + "/Data").c_str()), 0);
  const std::string fromData = NativePath("sub\\file.txt");
  const std::string dotted = NativePath(".\\SUB\\FILE.TXT");
  const std::string upward = NativePath("..\\data\\sub\\file.txt");
  ASSERT_EQ(chdir(old), 0);
  EXPECT_EQ(fromData, "Sub/File.TXT");
  EXPECT_EQ(dotted, "./Sub/File.TXT");
  EXPECT_EQ(upward, "../Data/Sub/File.TXT");
}

TEST_F(FilePathTest, FOpenGoesThroughThePathFunction) {
  FILE* f = NativeFOpen(dir + "\\DATA\\sub\\FILE.txt", "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  EXPECT_EQ(fread(buf, 1, sizeof buf, f), 7u);
  fclose(f);
  EXPECT_STREQ(buf, "content");

  // Writing into a folder that matches only by case creates the file there.
  f = NativeFOpen(dir + "\\data\\new.txt", "wb");
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_TRUE(fs::exists(dir + "/Data/new.txt"));
  EXPECT_EQ(NativeFOpen(dir + "/data/missing/x.txt", "rb"), nullptr);
}
// Within one listing scope a folder is listed once: a file added to it later
// is matched by case only after the scope ends.
TEST_F(FilePathTest, ListingScopeKeepsFolderListings) {
  {
    NativePathListingScope scope;
    EXPECT_EQ(NativePath(dir + "/data/sub/file.txt"), dir + "/Data/Sub/File.TXT");
    std::ofstream(dir + "/Data/Sub/Late.TXT") << "late";
    EXPECT_EQ(NativePath(dir + "/data/sub/late.txt"), dir + "/Data/Sub/late.txt");
    // An exact name needs no listing at all.
    EXPECT_EQ(NativePath(dir + "/Data/Sub/Late.TXT"), dir + "/Data/Sub/Late.TXT");
  }
  EXPECT_EQ(NativePath(dir + "/data/sub/late.txt"), dir + "/Data/Sub/Late.TXT");
}

}  // namespace
