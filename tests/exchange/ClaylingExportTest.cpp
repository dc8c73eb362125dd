// Sculpt-map export through the EXPORT_CLAYLINGS command: one picture per
// item beside the chosen name, names kept inside the folder and numbered
// when equal, the extension matched in any case, the Clayling mode restored.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "ExportTestSupport.h"
#include "foundation/CImageRGB.h"
#include "panels/AppCommands.h"
#include "platform/mfc/CFileDialog.h"

namespace {

class ClaylingExport : public MiscFixture {
 protected:
  ClaylingExport() {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    std::filesystem::create_directories(dir + "maps");
    CEditQuad::RegisterItemClasses();
  }
  ~ClaylingExport() override {
    CFileDialog::ClearQueuedAnswers();
    std::filesystem::remove_all(dir);
  }
  void Run(const std::string& chosen) {
    AppCommands commands;
    commands.RegisterBuiltinCommands();
    AppControl* control = commands.Find("EXPORT_CLAYLINGS");
    ASSERT_NE(control, nullptr);
    CFileDialog::QueueAnswer(chosen);
    control->Execute();
  }
  void AddCube(const std::string& name) {
    CEditQuad* cube = MakeCubeItem();
    cube->properties.name = name;
    scene.AppendItem(cube);
  }
  std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::recursive_directory_iterator(dir))
      if (entry.is_regular_file()) names.push_back(entry.path().string().substr(dir.size()));
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir = ::testing::TempDir() + "vorla_clayling_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + "/";
};

TEST_F(ClaylingExport, OneMapPerItemNamedSafelyAndNumbered) {
  for (const char* name : {"Head", "../Escape", "Head", "head", "..", ""}) AddCube(name);
  misc.OptionBytes()[OPT_CLAYLING_MODE] = 0;
  Run(dir + "maps/clayling.BMP");
  std::vector<std::string> expected{"maps/clayling.BMP",       "maps/clayling.._Escape.BMP", "maps/claylingHead.BMP",
                                    "maps/claylingHead_2.BMP", "maps/claylinghead_3.BMP",    "maps/clayling__.BMP"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(misc.OptionBytes()[OPT_CLAYLING_MODE], 0);
  // A map is a 128 x 128 24-bit picture.
  EXPECT_EQ(ReadWholeFile(dir + "maps/claylingHead.BMP").size(), 54u + 128u * 128u * 3u);
}

TEST_F(ClaylingExport, TheModeIsRestoredWhenItWasOnAndOtherExtensionsWriteNothing) {
  AddCube("A");
  misc.OptionBytes()[OPT_CLAYLING_MODE] = 1;
  Run(dir + "maps/c.bmp");
  EXPECT_EQ(misc.OptionBytes()[OPT_CLAYLING_MODE], 1);
  EXPECT_EQ(Files(), (std::vector<std::string>{"maps/cA.BMP"}));
  testing::internal::CaptureStderr();
  Run(dir + "maps/c.png");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("BMP"), std::string::npos);
  EXPECT_EQ(Files().size(), 1u);
}

TEST_F(ClaylingExport, ANameWithoutADotIsJoinedToTheItemName) {
  AddCube("Body");
  EXPECT_EQ(misc.WriteClaylingMaps(dir + "maps/plain"), (std::vector<std::string>{dir + "maps/plainBody.BMP"}));
  EXPECT_TRUE(PathExists(dir + "maps/plainBody.BMP"));
}

// The developer raster map: every item ends as a polygon mesh that draws
// itself into the map.
TEST_F(ClaylingExport, TheDeveloperMapDrawsEveryItem) {
  AddCube("A");
  misc.ExportOstraMap(dir + "maps/ostra.BMP");
  CImageRGB map;
  ASSERT_TRUE(map.LoadFile((dir + "maps/ostra.BMP").c_str()));
  ASSERT_EQ(map.width, 512);
  // The unit cube lies at pixels 256 to 356 in both directions.
  EXPECT_NE(std::memcmp(map.PixelAt(300, 300), map.PixelAt(10, 10), 3), 0);
}

}  // namespace
