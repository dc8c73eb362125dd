// The developer animation export: one raster picture per frame of the clip
// table, named by the frame, each drawn with the pose of its frame. The
// pictures are read back by SDL's own BMP reader.
#include <SDL2/SDL.h>

#include <filesystem>
#include <set>

#include "render/CRecentPaths.h"
#include "tests/exchange/MiscSceneSupport.h"

namespace {

namespace fs = std::filesystem;

D3DXMATRIX Move(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

// The first and last rows that hold anything but the background colour.
struct Rows {
  int first = -1, last = -1;
};

Rows DrawnRows(const fs::path& file) {
  Rows rows;
  SDL_Surface* loaded = SDL_LoadBMP(file.string().c_str());
  if (!loaded) {
    ADD_FAILURE() << file << ": " << SDL_GetError();
    return rows;
  }
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
  SDL_FreeSurface(loaded);
  EXPECT_EQ(s->w, 512);
  EXPECT_EQ(s->h, 512);
  const auto* pixels = static_cast<const uint8_t*>(s->pixels);
  const uint8_t* background = pixels;  // a corner
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      const uint8_t* p = pixels + y * s->pitch + x * 3;
      if (p[0] == background[0] && p[1] == background[1] && p[2] == background[2]) continue;
      if (rows.first < 0) rows.first = y;
      rows.last = y;
    }
  SDL_FreeSurface(s);
  return rows;
}

class OstraAnim : public MiscSceneFixture {
 protected:
  OstraAnim() {
    fs::create_directories(dir);
    SetUserDataFolder(dir.string());
  }
  ~OstraAnim() override {
    SetUserDataFolder("");
    fs::remove_all(dir);
  }
  fs::path dir = fs::path(::testing::TempDir()) /
                 ("vorla_ostra_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
};

TEST_F(OstraAnim, EveryFrameIsWrittenUnderItsNumberWithItsPose) {
  Stroke({CVec3(0, 0, 0), CVec3(0, 1, 0)});
  Send("!Misc:Create:Bone");
  CEditItem* bone = scene.GetSelectedItem();
  ASSERT_NE(bone, nullptr);
  ASSERT_TRUE(bone->IsBone());
  CEditQuad* box = MakeBox(CVec3(0, 0, 0), CVec3(1, 1, 1), "Box");
  box->group.SetParentId(bone->GetId());
  misc.RebuildSceneTree();
  Send("!Scene:Anim:RebuildIK");
  // "Idle" runs from frame 12 to 14: the box rises by 1 over the clip.
  auto* b = dynamic_cast<CEditBone*>(bone);
  ASSERT_NE(b, nullptr);
  b->GetKeyframe(12) = Move(0, 0, 0);
  b->GetKeyframe(14) = Move(0, 1, 0);

  Send("!Scene:File:ExportOstraAnim");

  std::set<std::string> written;
  for (const auto& entry : fs::directory_iterator(dir / "developer")) written.insert(entry.path().filename().string());
  std::set<std::string> expected;
  for (int frame = 0; frame < 59; ++frame) expected.insert("OstraAnim" + std::to_string(frame) + ".BMP");
  EXPECT_EQ(written, expected);

  // 100 pixels a world unit: the clip's middle frame is halfway up.
  const Rows at12 = DrawnRows(dir / "developer/OstraAnim12.BMP");
  const Rows at13 = DrawnRows(dir / "developer/OstraAnim13.BMP");
  const Rows at14 = DrawnRows(dir / "developer/OstraAnim14.BMP");
  ASSERT_GE(at12.first, 0);
  EXPECT_NEAR(std::abs(at13.first - at12.first), 50, 2);
  EXPECT_NEAR(std::abs(at14.first - at12.first), 100, 2);
  EXPECT_NEAR(at14.last - at14.first, at12.last - at12.first, 2) << "the pose moves the box, not its size";
  EXPECT_EQ(misc.GetCurrentFrame(), 58) << "the export steps through to the last frame";
}

}  // namespace
