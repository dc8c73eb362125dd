// Captures of a known scene on the offscreen device, checked in the files
// they write. The 64 x 64 device gives a 64 x 64 capture target; the camera
// looks along +z from (0, 0, -20) with a field of view of pi/16, so one world
// unit at depth 20 is 16.2 target pixels, x grows to the right and y upward.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "RenderTestScene.h"
#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "foundation/PngFileReader.h"
#include "platform/mfc/CFileDialog.h"
#include "render/Capture.h"
#include "render/CaptureView.h"
#include "render/RenderSwitches.h"

namespace {

using Bytes = std::vector<unsigned char>;

constexpr DWORD kBackground = 0xFF203040;  // the view background the captures clear to

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t Le32(const Bytes& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t Le16(const Bytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Red, green, blue of picture pixel (x, y) (row 0 at the top) of a 24-bit bottom-up BMP.
struct Rgb {
  int r, g, b;
};
Rgb BmpPixel(const Bytes& file, int x, int y) {
  const int width = static_cast<int>(Le32(file, 18)), height = static_cast<int>(Le32(file, 22));
  const size_t row = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
  const size_t at = 54 + row * (height - 1 - y) + static_cast<size_t>(x) * 3;
  return Rgb{file[at + 2], file[at + 1], file[at]};
}

bool Near(Rgb c, int r, int g, int b, int tol) {
  return std::abs(c.r - r) <= tol && std::abs(c.g - g) <= tol && std::abs(c.b - b) <= tol;
}

class CaptureTest : public RenderSceneTest {
 protected:
  void SetUp() override {
    RenderSceneTest::SetUp();
    if (!dev) return;
    char pattern[] = "/tmp/vorla_capture_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
    views.clear();
    views.push_back({0, &camera, nullptr});
    GetCaptureViews().viewOfSlot = [this](int slot) -> ICaptureView* {
      for (auto& v : views)
        if (v.slot == slot) {
          if (!v.view) v.view = std::make_shared<CCameraCaptureView>(*v.camera);
          return v.view.get();
        }
      return nullptr;
    };
    GetCaptureViews().viewBackground = [] { return kBackground; };
    CFileDialog::ClearQueuedAnswers();
  }
  void TearDown() override {
    GetCaptureViews() = SCaptureViews();
    CFileDialog::ClearQueuedAnswers();
    if (!folder.empty()) std::system(("rm -rf '" + folder + "'").c_str());
    RenderSceneTest::TearDown();
  }

  // A flat quad facing the camera in the material colour (0.8, 0.4, 0.2).
  MeshTestItem* AddQuad(float x0, float y0, float x1, float y1, const D3DXMATRIX* turn = nullptr) {
    MeshTestItem* item = AddItem();
    CVec3 c[4] = {CVec3(x0, y0, 0), CVec3(x0, y1, 0), CVec3(x1, y1, 0), CVec3(x1, y0, 0)};
    if (turn)
      for (CVec3& p : c) {
        D3DXVECTOR3 out;
        D3DXVec3TransformCoord(&out, &p, turn);
        p = CVec3(out);
      }
    item->AddQuad(c[0], c[1], c[2], c[3], CVec3(0, 0, -1));
    item->material.SetColour(0, 0.8f, 0.4f, 0.2f, 1);
    return item;
  }

  std::string Path(const std::string& name) const { return folder + "/" + name; }
  bool Exists(const std::string& name) const { return access(Path(name).c_str(), F_OK) == 0; }

  struct SlotView {
    int slot;
    SCamera* camera;
    std::shared_ptr<CCameraCaptureView> view;
  };
  std::vector<SlotView> views;
  std::string folder;
};

}  // namespace

// The screenshot is the view at twice the target size: 128 x 128, a 24-bit
// BMP whose header is laid out by hand below. The quad spans world
// x -1 .. 1, y 0.5 .. 1.5: target pixels 15.8 .. 48.2 across and 7.7 .. 23.9
// down, twice that in the picture.
TEST_F(CaptureTest, ScreenshotWritesTheViewAtTwiceTheSizeAsBmp) {
  ASSERT_TRUE(effectLoaded);
  AddQuad(-1, 0.5f, 1, 1.5f);
  CFileDialog::QueueAnswer(Path("shot.bmp"));
  RenderCapture(2, false, false);
  const Bytes f = ReadFile(Path("shot.bmp"));
  ASSERT_EQ(f.size(), 54u + 128 * 128 * 3);
  const unsigned char header[54] = {'B', 'M', 0x36, 0xC0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                    128, 0, 0, 0, 128, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0, 0xC0,
                                    0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(std::equal(header, header + 54, f.begin()));
  EXPECT_TRUE(Near(BmpPixel(f, 64, 30), 204, 102, 51, 3)) << "the quad, upper half of the picture";
  EXPECT_TRUE(Near(BmpPixel(f, 64, 100), 0x20, 0x30, 0x40, 0)) << "background below it";
  EXPECT_TRUE(Near(BmpPixel(f, 20, 30), 0x20, 0x30, 0x40, 0)) << "background left of it";
  EXPECT_TRUE(Near(BmpPixel(f, 100, 30), 0x20, 0x30, 0x40, 0)) << "background right of it";
  EXPECT_EQ(g_captureMultiplier, 1);
}

// A view that covers part of the view area is captured in its own shape and
// framing, as it shows on screen: the left half of the 64 x 64 area gives a
// 64 x 128 picture at twice the size, the quad in its middle.
TEST_F(CaptureTest, AViewOfPartOfTheAreaIsCapturedAsItShows) {
  ASSERT_TRUE(effectLoaded);
  camera.SetViewportFractions(0, 0.5f, 0, 1);
  AddQuad(-0.5f, 0.5f, 0.5f, 1.5f);
  CFileDialog::QueueAnswer(Path("half.bmp"));
  RenderCapture(2, false, false);
  const Bytes f = ReadFile(Path("half.bmp"));
  ASSERT_GE(f.size(), 54u);
  EXPECT_EQ(Le32(f, 18), 64u);
  EXPECT_EQ(Le32(f, 22), 128u);
  ASSERT_EQ(f.size(), 54u + 64 * 128 * 3);
  // Half a unit either side of the middle: 16.2 picture pixels.
  EXPECT_TRUE(Near(BmpPixel(f, 32, 30), 204, 102, 51, 3));
  EXPECT_TRUE(Near(BmpPixel(f, 10, 30), 0x20, 0x30, 0x40, 0));
  EXPECT_TRUE(Near(BmpPixel(f, 54, 30), 0x20, 0x30, 0x40, 0));
}

// Sub-pixel passes interleave in order: along every row and column across
// the slanted edges of a turned quad the picture changes from background to
// quad and back once, never back and forth.
TEST_F(CaptureTest, InterleavedPassesKeepEdgesInOrder) {
  ASSERT_TRUE(effectLoaded);
  D3DXMATRIX turn;
  D3DXMatrixRotationZ(&turn, 0.15f);
  AddQuad(-1, -1, 1, 1, &turn);
  CFileDialog::QueueAnswer(Path("edges.bmp"));
  RenderCapture(2, false, false);
  const Bytes f = ReadFile(Path("edges.bmp"));
  ASSERT_EQ(f.size(), 54u + 128 * 128 * 3);
  auto inside = [&](int x, int y) { return BmpPixel(f, x, y).r > 0x80; };
  for (int line = 40; line < 88; ++line) {
    int rowChanges = 0, columnChanges = 0;
    for (int i = 1; i < 128; ++i) {
      rowChanges += inside(i, line) != inside(i - 1, line);
      columnChanges += inside(line, i) != inside(line, i - 1);
    }
    EXPECT_EQ(rowChanges, 2) << "row " << line;
    EXPECT_EQ(columnChanges, 2) << "column " << line;
  }
}

// The content follows the extension in any case: TGA (with the alpha pass in
// the alpha byte), PNG through the PNG writer, BMP for anything else.
TEST_F(CaptureTest, TheFileKindFollowsTheExtension) {
  ASSERT_TRUE(effectLoaded);
  AddQuad(-1, 0.5f, 1, 1.5f);
  const struct {
    const char* name;
    const char* kind;
  } cases[] = {{"a.tga", "tga"}, {"b.TGA", "tga"}, {"c.png", "png"}, {"d.PNG", "png"}, {"e.bmp", "bmp"},
               {"f.jpg", "bmp"}, {"g.tgax", "bmp"}};
  for (const auto& c : cases) {
    CFileDialog::QueueAnswer(Path(c.name));
    RenderCapture(2, false, false);
    const Bytes f = ReadFile(Path(c.name));
    ASSERT_GT(f.size(), 60u) << c.name;
    const std::string kind = c.kind;
    if (kind == "bmp") {
      EXPECT_EQ(f[0], 'B') << c.name;
      EXPECT_EQ(f[1], 'M') << c.name;
    } else if (kind == "png") {
      const unsigned char signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
      EXPECT_TRUE(std::equal(signature, signature + 8, f.begin())) << c.name;
      FILE* file = fopen(Path(c.name).c_str(), "rb");
      ASSERT_NE(file, nullptr);
      DWORD w = 0, h = 0;
      ASSERT_EQ(PngFileReader::Init(file, &w, &h), 0);
      int channels = 0;
      DWORD rowBytes = 0;
      BYTE* rows = PngFileReader::ReadImage(1.0, &channels, &rowBytes);
      ASSERT_NE(rows, nullptr);
      EXPECT_EQ(w, 128u);
      EXPECT_EQ(h, 128u);
      const BYTE* quad = rows + 30 * rowBytes + 64 * channels;
      const BYTE* back = rows + 100 * rowBytes + 64 * channels;
      EXPECT_TRUE(Near(Rgb{quad[0], quad[1], quad[2]}, 204, 102, 51, 3)) << c.name;
      EXPECT_TRUE(Near(Rgb{back[0], back[1], back[2]}, 0x20, 0x30, 0x40, 0)) << c.name;
      PngFileReader::Cleanup(true);
      fclose(file);
    } else {
      // 18-byte header, 128 x 128 x 4 bytes bottom-up, 26-byte footer.
      ASSERT_EQ(f.size(), 18u + 128 * 128 * 4 + 26) << c.name;
      EXPECT_EQ(f[2], 2);
      EXPECT_EQ(Le16(f, 12), 128);
      EXPECT_EQ(Le16(f, 14), 128);
      EXPECT_EQ(f[16], 32);
      EXPECT_EQ(f[17], 8);
      EXPECT_EQ(std::string(f.end() - 18, f.end() - 2), "TRUEVISION-XFILE");
      auto px = [&](int x, int y) { return &f[18 + (static_cast<size_t>(127 - y) * 128 + x) * 4]; };
      const unsigned char* quad = px(64, 30);
      const unsigned char* back = px(64, 100);
      EXPECT_TRUE(Near(Rgb{quad[2], quad[1], quad[0]}, 204, 102, 51, 3)) << c.name;
      EXPECT_EQ(quad[3], 255) << "alpha: the quad covers its pixel";
      EXPECT_TRUE(Near(Rgb{back[2], back[1], back[0]}, 0x20, 0x30, 0x40, 0)) << c.name;
      EXPECT_EQ(back[3], 0) << "the alpha pass clears to 0";
    }
  }
}

// The alpha of a TGA capture is coverage, whatever the colour: a blue and a
// black quad are opaque like a red one, a quad of material alpha 0.5 drawn
// translucent is half covered, and the background is clear. The same holds
// for every turntable frame.
class CaptureAlphaTest : public CaptureTest {
 protected:
  void AddThreeQuads() {
    MeshTestItem* blue = AddQuad(-1.8f, 0.5f, -0.7f, 1.5f);
    blue->material.SetColour(0, 0.1f, 0.2f, 0.9f, 1);
    MeshTestItem* black = AddQuad(-0.5f, 0.5f, 0.5f, 1.5f);
    black->material.SetColour(0, 0, 0, 0, 1);
    MeshTestItem* glass = AddQuad(0.7f, 0.5f, 1.8f, 1.5f);
    glass->material.SetColour(0, 0.9f, 0.1f, 0.1f, 0.5f);
    glass->properties.flags |= OPF_FOG;  // drawn translucent
  }
  // Alpha of target pixel (x, y) of a bottom-up 32-bit TGA `size` pixels wide.
  static int TgaAlpha(const Bytes& f, int size, int x, int y) {
    return f[18 + (static_cast<size_t>(size - 1 - y) * size + x) * 4 + 3];
  }
};

TEST_F(CaptureAlphaTest, ScreenshotAlphaIsCoverage) {
  ASSERT_TRUE(effectLoaded);
  AddThreeQuads();
  CFileDialog::QueueAnswer(Path("cover.tga"));
  RenderCapture(2, false, false);
  const Bytes f = ReadFile(Path("cover.tga"));
  ASSERT_EQ(f.size(), 18u + 128 * 128 * 4 + 26);
  // Quad centres at world x -1.25, 0, 1.25 and y 1: picture columns 23, 64, 105, row 32.
  EXPECT_EQ(TgaAlpha(f, 128, 23, 32), 255) << "blue";
  EXPECT_EQ(TgaAlpha(f, 128, 64, 32), 255) << "black";
  EXPECT_NEAR(TgaAlpha(f, 128, 105, 32), 128, 2) << "half transparent";
  EXPECT_EQ(TgaAlpha(f, 128, 64, 100), 0) << "background";
}

TEST_F(CaptureAlphaTest, TurntableAlphaIsCoverage) {
  ASSERT_TRUE(effectLoaded);
  AddThreeQuads();
  CFileDialog::QueueAnswer(Path("spin.tga"));
  RenderCapture(-1, false, false);
  const Bytes f = ReadFile(Path("spin4.tga"));  // 0 degrees
  ASSERT_EQ(f.size(), 18u + 64 * 64 * 4 + 26);
  EXPECT_EQ(TgaAlpha(f, 64, 12, 16), 255) << "blue";
  EXPECT_EQ(TgaAlpha(f, 64, 32, 16), 255) << "black";
  EXPECT_NEAR(TgaAlpha(f, 64, 52, 16), 128, 2) << "half transparent";
  EXPECT_EQ(TgaAlpha(f, 64, 32, 50), 0) << "background";
}

// A file that cannot be created is reported and the program goes on.
TEST_F(CaptureTest, AnUnwritableFileIsReportedAndTheProgramGoesOn) {
  AddQuad(-1, 0.5f, 1, 1.5f);
  for (const char* name : {"no/such/folder/shot.bmp", "no/such/folder/shot.tga", "no/such/folder/shot.png"}) {
    CFileDialog::QueueAnswer(Path(name));
    testing::internal::CaptureStderr();
    RenderCapture(2, false, false);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Could not write the file"), std::string::npos) << name;
    EXPECT_NE(said.find(Path(name)), std::string::npos) << name;
    EXPECT_EQ(g_captureMultiplier, 1);
  }
  CFileDialog::QueueAnswer(Path("turn.tga").insert(folder.size(), "/missing"));
  testing::internal::CaptureStderr();
  RenderCapture(-1, false, false);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Could not write the file"), std::string::npos);
}

TEST_F(CaptureTest, ACancelledDialogWritesNothing) {
  AddQuad(-1, 0.5f, 1, 1.5f);
  g_captureMultiplier = 1;
  RenderCapture(2, false, false);
  RenderCapture(-1, false, false);
  EXPECT_EQ(g_captureMultiplier, 1);
  EXPECT_FALSE(Exists("Screenshot.bmp"));
}

// The turntable set: seven TGA files named after the chosen name without its
// extension, the view's yaw the same before and after; the fourth (0
// degrees) shows the quad where the plain screenshot does.
TEST_F(CaptureTest, TurntableWritesSevenTgaFilesAndKeepsTheYaw) {
  ASSERT_TRUE(effectLoaded);
  AddQuad(-1, 0.5f, 1, 1.5f);
  camera.yaw = 0.25f;
  camera.Update();
  CFileDialog::QueueAnswer(Path("turn.tga"));
  RenderCapture(-1, false, false);
  EXPECT_FLOAT_EQ(camera.yaw, 0.25f);
  for (int n = 1; n <= 7; ++n) {
    const Bytes f = ReadFile(Path("turn" + std::to_string(n) + ".tga"));
    ASSERT_EQ(f.size(), 18u + 64 * 64 * 4 + 26) << n;
  }
  // Turned by -15 and +15 degrees the pictures differ from the middle one.
  const Bytes first = ReadFile(Path("turn1.tga")), middle = ReadFile(Path("turn4.tga")),
              last = ReadFile(Path("turn7.tga"));
  EXPECT_NE(first, middle);
  EXPECT_NE(last, middle);
}

// The isometric export names its extra files by appending to the whole
// chosen path, and gives grid, outline and manipulator options back.
TEST_F(CaptureTest, IsoExportWritesItsFilesBesideTheChosenPath) {
  ASSERT_TRUE(effectLoaded);
  AddQuad(-1, -1, 1, 1);
  SCamera front = editor.defaultCameras[4], left = editor.defaultCameras[6], top = editor.defaultCameras[8];
  for (SCamera* c : {&front, &left, &top}) c->SetViewportFractions(0, 1, 0, 1);
  views.push_back({4, &front, nullptr});
  views.push_back({6, &left, nullptr});
  views.push_back({8, &top, nullptr});
  views.push_back({11, &camera, nullptr});
  options.insert(kOptGrid);
  options.erase(kOptOutlineSelected);
  CFileDialog::QueueAnswer(Path("shot.bmp"));
  RenderCapture(3, false, true);
  for (const char* name : {"shot.bmp", "shot.bmpIso.BMP", "shot.bmpDepth0.BMP", "shot.bmpDepth1.BMP",
                           "shot.bmpDepth2.BMP"}) {
    const Bytes f = ReadFile(Path(name));
    ASSERT_EQ(f.size(), 54u + 192 * 192 * 3) << name;
  }
  EXPECT_TRUE(AppService::MiscOption(kOptGrid));
  EXPECT_FALSE(AppService::MiscOption(kOptOutlineSelected));
  EXPECT_FALSE(g_isoCaptureFlag || g_depthCaptureFlag || g_backDepthCaptureFlag || g_alphaCaptureFlag);
  float rect[4];
  views[0].view->GetLayoutRect(rect);
  EXPECT_FLOAT_EQ(rect[0], 0);
  EXPECT_FLOAT_EQ(rect[1], 0);
  EXPECT_FLOAT_EQ(rect[2], 1);
  EXPECT_FLOAT_EQ(rect[3], 1);
}

// A main view narrower than the drawing area: every picture of one
// isometric export has the view's own shape and framing, so the extra
// pictures line up with the main one. The view covers 0.625 of the 64-pixel
// width, 40 pixels, times three: 120 x 192.
TEST_F(CaptureTest, IsoExportPicturesAllTakeTheViewsSizeAndFraming) {
  ASSERT_TRUE(effectLoaded);
  camera.SetViewportFractions(0, 0.625f, 0, 1);
  AddQuad(-0.5f, -0.5f, 0.5f, 0.5f);
  SCamera front = editor.defaultCameras[4], left = editor.defaultCameras[6], top = editor.defaultCameras[8];
  for (SCamera* c : {&front, &left, &top}) c->SetViewportFractions(0, 1, 0, 1);
  views.push_back({4, &front, nullptr});
  views.push_back({6, &left, nullptr});
  views.push_back({8, &top, nullptr});
  views.push_back({11, &camera, nullptr});
  CFileDialog::QueueAnswer(Path("narrow.bmp"));
  RenderCapture(3, false, true);
  for (const char* name : {"narrow.bmp", "narrow.bmpIso.BMP", "narrow.bmpDepth0.BMP", "narrow.bmpDepth1.BMP",
                           "narrow.bmpDepth2.BMP"}) {
    const Bytes f = ReadFile(Path(name));
    ASSERT_GE(f.size(), 54u) << name;
    EXPECT_EQ(Le32(f, 18), 120u) << name;
    EXPECT_EQ(Le32(f, 22), 192u) << name;
  }
  // The quad spans the same columns of the middle row in the main picture
  // and in the isometric one.
  auto span = [](const Bytes& f) {
    const int width = static_cast<int>(Le32(f, 18)), middle = static_cast<int>(Le32(f, 22)) / 2;
    const Rgb background = BmpPixel(f, 0, 0);
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x)
      if (!Near(BmpPixel(f, x, middle), background.r, background.g, background.b, 8)) {
        if (first < 0) first = x;
        last = x;
      }
    return std::make_pair(first, last);
  };
  const auto shot = span(ReadFile(Path("narrow.bmp"))), iso = span(ReadFile(Path("narrow.bmpIso.BMP")));
  ASSERT_GE(shot.first, 0);
  EXPECT_NEAR(iso.first, shot.first, 2);
  EXPECT_NEAR(iso.second, shot.second, 2);
}

// The depth images of the isometric export: each of the front, left and top
// views looks at the box from 1000 units away, so its depth runs over its own
// near and far planes at 990 and 1010 (d = 1010 / 20 x (1 - 990 / z) for a
// view depth z). A box of half sizes 3 (x), 2 (y) and 1 (z) about the origin
// is 2 deep seen from the front, 6 from the side and 4 from above: at the
// picture's centre blue holds the front depth, red the thickness, green their
// sum.
TEST_F(CaptureTest, IsoDepthImagesHoldTheFrontDepthAndThicknessOfEachView) {
  ASSERT_TRUE(effectLoaded);
  MeshTestItem* box = AddItem();
  box->AddBox(CVec3(-3, -2, -1), CVec3(3, 2, 1));
  SCamera front = editor.defaultCameras[4], left = editor.defaultCameras[6], top = editor.defaultCameras[8];
  for (SCamera* c : {&front, &left, &top}) c->SetViewportFractions(0, 1, 0, 1);
  views.push_back({4, &front, nullptr});
  views.push_back({6, &left, nullptr});
  views.push_back({8, &top, nullptr});
  views.push_back({11, &camera, nullptr});
  // Whatever the depth display's range says does not reach the export.
  lighting[kCamDepthNear] = 3;
  lighting[kCamDepthFar] = 4;
  CFileDialog::QueueAnswer(Path("iso.bmp"));
  RenderCapture(3, false, true);
  auto depthByte = [](float z) {
    return static_cast<int>(std::lround(1010.0f / 20.0f * (1.0f - 990.0f / z) * 255.0f));
  };
  const struct {
    const char* file;
    float halfDepth;
  } cases[] = {{"iso.bmpDepth0.BMP", 1}, {"iso.bmpDepth1.BMP", 3}, {"iso.bmpDepth2.BMP", 2}};
  for (const auto& c : cases) {
    const Bytes f = ReadFile(Path(c.file));
    ASSERT_EQ(f.size(), 54u + 192 * 192 * 3) << c.file;
    const int near = depthByte(1000 - c.halfDepth), far = depthByte(1000 + c.halfDepth);
    EXPECT_TRUE(Near(BmpPixel(f, 96, 96), far - near, far, near, 2))
        << c.file << ": " << BmpPixel(f, 96, 96).r << "," << BmpPixel(f, 96, 96).g << "," << BmpPixel(f, 96, 96).b
        << " expected " << far - near << "," << far << "," << near;
  }
}

// The layered screenshot adds the first depth pass and the occlusion grey.
// A bar (x -0.3 .. 0.3, z -1 .. 0) stands on a wall at z = 0: the wall right
// beside the bar is shut in by it, the wall far from it is open, so
// "Gather.BMP" is darker next to the bar than away from it. The depth
// display's range, -2 .. 1 along the view from the plane through the
// origin, shows the wall (at 0) at 1/3 and the bar's front (-1) at 2/3.
TEST_F(CaptureTest, LayeredScreenshotWritesDepthAndGather) {
  ASSERT_TRUE(effectLoaded);
  MeshTestItem* wall = AddItem();
  wall->AddQuad(CVec3(-3, -3, 0), CVec3(-3, 3, 0), CVec3(3, 3, 0), CVec3(3, -3, 0), CVec3(0, 0, -1));
  MeshTestItem* bar = AddItem();
  bar->AddBox(CVec3(-0.3f, -3, -1), CVec3(0.3f, 3, 0));
  lighting[kCamDepthNear] = -2;
  lighting[kCamDepthFar] = 1;
  CFileDialog::QueueAnswer(Path("layer.bmp"));
  RenderCapture(2, true, false);
  const Bytes shot = ReadFile(Path("layer.bmp")), depth = ReadFile(Path("layer.bmpDepth0.BMP")),
              gather = ReadFile(Path("layer.bmpGather.BMP"));
  ASSERT_EQ(shot.size(), 54u + 128 * 128 * 3);
  ASSERT_EQ(depth.size(), shot.size());
  ASSERT_EQ(gather.size(), shot.size());
  EXPECT_NEAR(BmpPixel(depth, 64, 64).g, 170, 3) << "the bar's front";
  EXPECT_NEAR(BmpPixel(depth, 100, 64).g, 85, 3) << "the wall";
  // The bar's edge is at x = 0.3: column 64 + 9.7; the wall beside it is
  // column 77, away from it column 116.
  const Rgb beside = BmpPixel(gather, 77, 64), away = BmpPixel(gather, 116, 64);
  EXPECT_TRUE(beside.r == beside.g && beside.g == beside.b);
  EXPECT_LT(beside.r, 235) << "beside the bar";
  EXPECT_LT(beside.r + 15, away.r) << "beside " << beside.r << ", away " << away.r;
  EXPECT_FALSE(AppService::MiscOption(kOptShowDepth));
  EXPECT_EQ(g_depthDitherOffset, 0.0f);
}

// ---- the image writers and helpers, byte by byte ----

namespace {
class CaptureFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vorla_capfiles_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
  std::string folder;
};
}  // namespace

// A 3 x 2 picture: rows of 9 bytes padded to 12, the bottom row first, the
// alpha byte dropped.
TEST_F(CaptureFiles, BmpHeaderAndPaddedRowsByHand) {
  const BYTE image[3 * 2 * 4] = {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 11, 12, 13, 9, 14, 15, 16, 9, 17, 18, 19, 9};
  const std::string path = folder + "/p.bmp";
  ASSERT_TRUE(SaveImageFile(path.c_str(), image, 3, 2));
  const Bytes expected = {'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0,
                          24, 0, 0, 0, 0, 0, 24, 0, 0, 0, 0xC4, 0x0E, 0, 0, 0xC4, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_FALSE(SaveImageFile((folder + "/none/p.bmp").c_str(), image, 3, 2));
}

// 18-byte header, rows bottom-up as blue, green, red, alpha, 26-byte footer.
TEST_F(CaptureFiles, TgaLayoutByHand) {
  const BYTE image[2 * 2 * 4] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const std::string path = folder + "/t.tga";
  ASSERT_TRUE(WriteTga32(path.c_str(), image, 2, 2));
  Bytes expected = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8,
                    9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0};
  for (char c : std::string("TRUEVISION-XFILE.")) expected.push_back(static_cast<unsigned char>(c));
  expected.push_back(0);
  EXPECT_EQ(ReadFile(path), expected);
  EXPECT_FALSE(WriteTga32((folder + "/none/t.tga").c_str(), image, 2, 2));
}

TEST(CaptureHelpers, RoundingHalvingAndFileKinds) {
  const int rounding[][3] = {{1000, 16, 1008}, {750, 16, 752}, {64, 16, 64}, {5, 0, 5}, {0, 16, 0}};
  for (const auto& r : rounding) EXPECT_EQ(RoundUpToMultiple(r[0], r[1]), r[2]) << r[0] << " " << r[1];

  BYTE image[4 * 2 * 4];
  for (int i = 0; i < 32; ++i) image[i] = static_cast<BYTE>(i * 4);
  EXPECT_EQ(HalveImage(image, 4, 2), 2);
  // Output pixel 0 is the mean of source pixels 0, 1, 4 and 5, byte by byte.
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(image[c], ((0 + c) * 4 + (4 + c) * 4 + (16 + c) * 4 + (20 + c) * 4) >> 2) << c;
    EXPECT_EQ(image[4 + c], ((8 + c) * 4 + (12 + c) * 4 + (24 + c) * 4 + (28 + c) * 4) >> 2) << c;
  }
  BYTE row[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(HalveImage(row, 2, 1), 2) << "one row: unchanged";
  EXPECT_EQ(row[4], 5);

  const struct {
    const char* path;
    CaptureFileKind kind;
  } kinds[] = {{"a.tga", CaptureFileKind::kTga}, {"a.TgA", CaptureFileKind::kTga}, {"a.png", CaptureFileKind::kPng},
               {"a.PNG", CaptureFileKind::kPng}, {"a.bmp", CaptureFileKind::kBmp}, {"a.tga.bmp", CaptureFileKind::kBmp},
               {"my.tga/shot", CaptureFileKind::kBmp}, {"tga", CaptureFileKind::kBmp}};
  for (const auto& k : kinds) EXPECT_EQ(CaptureFileKindOf(k.path), k.kind) << k.path;
}

// Without a view layout the captures draw the editor's camera of the slot's
// view kind: the arrangement's own camera first, else the kind's default.
TEST_F(CaptureTest, WithoutAViewLayoutTheEditorsCamerasStandIn) {
  GetCaptureViews() = SCaptureViews();
  editor.ResetCameras();
  editor.SetViewLayout(1);
  ASSERT_FALSE(editor.layoutCameras.empty());
  ICaptureView* main = CaptureViewOfSlot(0);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(&main->Camera(), &editor.layoutCameras[0]);
  EXPECT_TRUE(main->Is3DView());
  ICaptureView* front = CaptureViewOfSlot(4);
  ASSERT_NE(front, nullptr);
  EXPECT_EQ(&front->Camera(), &editor.defaultCameras[4]);
  EXPECT_EQ(CaptureViewOfSlot(15), nullptr) << "texture-map slots have no 3D camera";
  EXPECT_EQ(CaptureViewOfSlot(23), nullptr);
  EXPECT_EQ(CaptureMainView(), main);
}
