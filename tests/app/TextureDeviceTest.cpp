// The texture library and the blend states on the Direct3D stand-in, headless.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "D3DTestUtil.h"

#include "ChunkBytes.h"
#include "app/AppServices.h"
#include "render/CRecentPaths.h"
#include "app/CMaterial.h"
#include "app/CObjProperties.h"
#include "app/CTextureLibrary.h"
#include "render/CD3DApplication.h"

namespace {

// A 4 x 4 24-bit BMP of one colour (blue, green, red bytes).
Bytes SolidBmp(uint8_t b, uint8_t g, uint8_t r) {
  Bytes bmp;
  // The headers take 14 + 40 = 54 bytes and the pixels 4 rows of 4 * 3 = 12 bytes. Twelve is
  // already a multiple of four, so the rows need no padding and the data is 48 bytes.
  bmp.raw({'B', 'M'}).u32(54 + 48).u32(0).u32(54);
  bmp.u32(40).u32(4).u32(4).u16(1).u16(24).u32(0).u32(48).u32(0).u32(0).u32(0).u32(0);
  for (int i = 0; i < 16; ++i) bmp.u8(b).u8(g).u8(r);
  return bmp;
}

}  // namespace

class TextureDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    device = d3dtest::Device();
    // A skip here leaves SetUp at once, but TearDown still runs.
    if (!device) GTEST_SKIP() << "no Direct3D device here";
    std::filesystem::create_directories(folder.Root() / "maps");
    const Bytes bmp = SolidBmp(0x10, 0x20, 0x30);
    WriteWholeFile(folder.Path("maps/solid.bmp"), std::string(bmp.b.begin(), bmp.b.end()));
    g_pDevice = device;
    SetUserDataFolder(folder.Root().string());
    // The library reads relative keys from the user folder it makes current.
    previous = std::filesystem::current_path();
    SetUserDataFolder(folder.Root().string());
    library.Reset();
  }
  void TearDown() override {
    library.Reset();
    // The working directory belongs to the whole process, so it is put back for later tests. The
    // path is still empty when SetUp skipped before reading it.
    if (!previous.empty()) std::filesystem::current_path(previous);
    ResetProcessState();
  }

  TempFolder folder;
  std::filesystem::path previous;
  IDirect3DDevice9* device = nullptr;
  CTextureLibrary library;
};

TEST_F(TextureDeviceTest, LoadsMipChainsAndOneLevelClones) {
  // The requested path differs from the file in letter case and both paths are absolute; the slot
  // must still be named by the lower-case path relative to the user folder.
  const int slot = library.GetOrLoad(folder.Path("Maps/Solid.BMP"), folder.Path("maps/solid.bmp"));
  ASSERT_EQ(slot, 0);
  ASSERT_NE(library.GetTexture(slot), nullptr);
  EXPECT_EQ(library.GetName(slot), "maps/solid.bmp");
  // 4 x 4 halves to 2 x 2 and then 1 x 1, which makes three levels.
  EXPECT_EQ(library.GetTexture(slot)->GetLevelCount(), 3u);
  EXPECT_EQ(library.imageInfos[slot].Width, 4u);
  EXPECT_EQ(library.imageInfos[slot].ImageFileFormat, D3DXIFF_BMP);

  const int clone = library.CloneSlot(slot);
  ASSERT_EQ(clone, 1);
  IDirect3DTexture9* texture = library.GetTexture(clone);
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->GetLevelCount(), 1u);
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
  // The bytes 10 20 30 in blue, green, red order, followed by an opaque alpha, read as one
  // little-endian number.
  EXPECT_EQ(*static_cast<const DWORD*>(locked.pBits), 0xFF302010u);
  texture->UnlockRect(0);
}

TEST_F(TextureDeviceTest, NormalMapsAreMadeOnceAndReleasedWithTheSlot) {
  const int slot = library.GetOrLoad(folder.Path("maps/solid.bmp"), folder.Path("maps/solid.bmp"));
  IDirect3DTexture9* normal = library.GetNormalMap(slot);
  ASSERT_NE(normal, nullptr);
  EXPECT_EQ(library.GetNormalMap(slot), normal);
  // One colour is a flat height field: every normal is (0, 0, 1).
  D3DLOCKED_RECT locked{};
  ASSERT_EQ(normal->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), S_OK);
  // A component from -1 to 1 is stored as 0 to 255: 0 becomes 127 (7F) and 1 becomes 255 (FF).
  EXPECT_EQ(*static_cast<const DWORD*>(locked.pBits), 0xFF7F7FFFu);
  normal->UnlockRect(0);
  library.ReleaseSlot(slot);
  EXPECT_NE(library.GetNormalMap(slot), nullptr);  // made again on the next request
  EXPECT_EQ(library.GetNormalMap(5), nullptr);
}

TEST_F(TextureDeviceTest, DamagedFileFallsBackToSlotZero) {
  // The text begins with the bitmap signature but has no valid header, so the file is found and
  // its decoding fails.
  WriteWholeFile(folder.Path("maps/broken.bmp"), "BM not really");
  const int good = library.GetOrLoad(folder.Path("maps/solid.bmp"), folder.Path("maps/solid.bmp"));
  // The fallback is the same broken file, so the chain ends at 0 and no new slot is taken.
  EXPECT_EQ(library.GetOrLoad(folder.Path("maps/broken.bmp"), folder.Path("maps/broken.bmp")), 0);
  EXPECT_EQ(good, 0);
  EXPECT_EQ(library.GetCount(), 1);
}

TEST_F(TextureDeviceTest, BlendStatesReachTheDevice) {
  CObjProperties p;
  // Glow adds to what is already drawn, hence a destination factor of one, and it leaves the depth
  // buffer unwritten.
  p.flags = OPF_GLOW;
  p.SetBlendStates(device);
  DWORD value = 0;
  device->GetRenderState(D3DRS_DESTBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_ONE));
  device->GetRenderState(D3DRS_ZWRITEENABLE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(FALSE));
  // The same object without the flag must overwrite the glow states, since the device keeps a
  // state until it is set again.
  p.flags = 0;
  p.SetBlendStates(device);
  device->GetRenderState(D3DRS_DESTBLEND, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
  device->GetRenderState(D3DRS_ALPHAREF, &value);
  EXPECT_EQ(value, 128u);
}
