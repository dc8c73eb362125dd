// The reader against the program's own writer: a model saved while a frame
// is on the offscreen device gives back the picture of that frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>

#include "D3DTestUtil.h"
#include "app/CSMessageRouter.h"
#include "app/CScene.h"
#include "render/CD3DApplication.h"
#include "thumbnail/CExtractImageApp.h"

namespace {

TEST(SavedModelThumbnailTest, ReaderGivesTheFrameTheWriterCaptured) {
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  IDirect3DDevice9* device = d3dtest::Device();
  if (!device) GTEST_SKIP() << "no offscreen device";
  // Top half green, bottom half red.
  const UINT size = d3dtest::kSize;
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
  D3DRECT bottom = {0, LONG(size / 2), LONG(size), LONG(size)};
  device->Clear(1, &bottom, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);

  std::string folder = (std::filesystem::temp_directory_path() / "vorla-saved-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string path = folder + "/saved.vrl";
  g_pDevice = device;
  {
    CSMessageRouter router;
    CScene scene;
    EXPECT_TRUE(scene.WriteModelFile(path));
  }
  g_pDevice = nullptr;

  const SThumbnailPicture p = CExtractImageApp::CreateThumbnail(path);
  std::filesystem::remove_all(folder);
  ASSERT_EQ(p.width, 96);
  ASSERT_EQ(p.height, 96);
  auto rgb = [&](int x, int y) {
    const uint8_t* q = &p.pixels[(size_t(y) * 96 + x) * 4];
    return std::array<int, 3>{q[2], q[1], q[0]};
  };
  EXPECT_EQ(rgb(10, 5), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(rgb(80, 90), (std::array<int, 3>{255, 0, 0}));
}

}  // namespace
