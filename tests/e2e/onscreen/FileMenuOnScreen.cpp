// The "File" menu in a person's hands: the real program on a virtual X
// display with its default layout. "Isometric Export" with a main view
// smaller than the window writes every picture (the main picture, "Iso.BMP"
// and the three depth pictures) in the main view's shape; "Import OBJ..."
// takes a file whose faces have corners without a vertex, and "Export..."
// writes what it imported.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "OnScreenSupport.h"

namespace {

using namespace onscreen;

constexpr const char* kCube = "SetListener:Misc\nCreate:Cube\n";

// Width and height from a BMP file's header; zeros when it is not one.
std::pair<uint32_t, uint32_t> BmpSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  unsigned char header[26] = {};
  if (!in.read(reinterpret_cast<char*>(header), sizeof header) || header[0] != 'B' || header[1] != 'M') return {0, 0};
  auto le32 = [&](int at) {
    return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
           uint32_t(header[at + 3]) << 24;
  };
  return {le32(18), le32(22)};
}

class FileMenuOnScreen : public ProgramOnScreen {
 protected:
  FileMenuOnScreen() : ProgramOnScreen("file-menu") {}
  void SetUp() override {
    ProgramOnScreen::SetUp();
    if (!HasFatalFailure()) fs::create_directories(home / "out");
  }
  // Starts the program on the script with the dialogs' answers and waits
  // for its first frames in a window wide enough for the menu strip's
  // titles in one row.
  void Start(const std::string& script, const std::vector<std::string>& answers) {
    ASSERT_NO_FATAL_FAILURE(StartOnDisplay({WriteFile(home / "start.txt", script).string()}, answers, 30s));
    ASSERT_TRUE(window.ResizeTo(1270, window.height));
    ASSERT_TRUE(window.WaitForDrawnMiddle()) << vorla.Log();
  }
};

TEST_F(FileMenuOnScreen, EveryPictureOfOneIsometricExportHasTheMainViewsShape) {
  const fs::path picture = home / "out" / "iso.bmp";
  ASSERT_NO_FATAL_FAILURE(Start(kCube, {picture.string(), (home / "exit.vrl").string()}));
  // "File" "Isometric Export": the picture's name is the dialog's answer.
  ASSERT_TRUE(window.ChooseMenu(27, 45, 205)) << vorla.Log();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(picture.string() + "Depth2.BMP"); }, 120s)) << vorla.Log();
  std::this_thread::sleep_for(1s);
  const auto main = BmpSize(picture);
  ASSERT_GT(main.first, 0u) << vorla.Log();
  // Three times the main view, which is narrower than the window.
  EXPECT_EQ(main.first % 3, 0u);
  EXPECT_LT(main.first / 3, uint32_t(window.width));
  for (const char* extra : {"Iso.BMP", "Depth0.BMP", "Depth1.BMP", "Depth2.BMP"}) {
    const auto size = BmpSize(picture.string() + extra);
    EXPECT_EQ(size, main) << extra << ": " << size.first << " x " << size.second << " beside the main picture's "
                          << main.first << " x " << main.second;
  }
}

// An OBJ file with a corner of vertex 0 and a corner that is a word: those
// corners are left out, the faces stand, and the export writes them.
TEST_F(FileMenuOnScreen, AnImportedObjWithCornersWithoutAVertexIsExportedWhole) {
  const fs::path source = home / "corners.obj", exported = home / "out" / "exported.obj";
  std::ofstream(source) << "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 0 2 3 4\nf 4 three 3 2\n";
  ASSERT_NO_FATAL_FAILURE(Start("", {source.string(), exported.string(), (home / "exit.vrl").string()}));
  // "File" "Import OBJ...", then "File" "Export...".
  ASSERT_TRUE(window.ChooseMenu(27, 45, 77)) << vorla.Log();
  std::this_thread::sleep_for(1s);
  ASSERT_TRUE(window.ChooseMenu(27, 45, 157)) << vorla.Log();
  ASSERT_TRUE(WaitFor([&] { return fs::exists(exported); }, 60s)) << vorla.Log();
  std::this_thread::sleep_for(1s);
  std::istringstream lines(Command({"assimp", "info", exported.string(), "-r"}));  // -r: faces as written
  int faces = -1;
  for (std::string line; std::getline(lines, line);)
    if (faces < 0 && line.rfind("Faces:", 0) == 0) faces = std::atoi(line.c_str() + 6);
  EXPECT_EQ(faces, 2) << "a quad and a triangle\n" << vorla.Log();
}

}  // namespace
