// The lighting settings and the environments they load.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "D3DTestUtil.h"
#include "RenderTestScene.h"
#include "app/AppServices.h"
#include "app/SceneServices.h"
#include "foundation/PngFileReader.h"
#include "platform/mfc/CFileDialog.h"
#include "render/CD3DApplication.h"
#include "render/CRecentPaths.h"
#include "render/CShadowMap.h"
#include "render/SLighting.h"

namespace fs = std::filesystem;

namespace {

const char* const kTextures[] = {"A0", "A1", "D0", "D1", "S0", "S1", "S2", "S3", "S4", "S5"};

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

void WritePng(const fs::path& path) {
  fs::create_directories(path.parent_path());
  const BYTE pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
  ASSERT_TRUE(WritePngRgba(path.c_str(), pixels, 2, 2));
}

// A PNG whose header says 9000 x 9000 (with a valid checksum).
void WriteHugePng(const fs::path& path) {
  WritePng(path);
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int at : {16, 20}) {
    b[at] = 0;
    b[at + 1] = 0;
    b[at + 2] = 9000 >> 8;
    b[at + 3] = 9000 & 255;
  }
  const uLong crc = crc32(0, b.data() + 12, 17);
  for (int i = 0; i < 4; ++i) b[29 + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
}

class LightingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    start = fs::current_path();
    root = fs::temp_directory_path() / ("vorla_lighting_" + std::to_string(getpid()));
    fs::create_directories(root);
    SetInstallFolder("");
    SetUserDataFolder(root.string());
    GetLighting().ResetToDefaults();
    GetAppServices().requestRedraw = [this](DWORD mask) { redraws.push_back(mask); };
  }
  void TearDown() override {
    fs::current_path(start);
    GetAppServices() = SAppServices();
    CFileDialog::ClearQueuedAnswers();
    CRecentPaths::SetPath(1, "");
    SetUserDataFolder("");
    SetInstallFolder("");
    GetLighting().ReleaseEnvironmentTextures();
    GetLighting().ResetToDefaults();
    ResetLightPosition();
    fs::remove_all(root);
  }

  // An environment folder with every texture, and the two text files when given.
  fs::path MakeEnvironment(const std::string& folder, const char* ambient, const char* bright) {
    const fs::path f = root / folder;
    for (const char* t : kTextures) WritePng(f / (std::string(t) + ".png"));
    if (ambient) WriteText(f / "AmbientScale.txt", ambient);
    if (bright) WriteText(f / "raw" / "DiffuseBright.txt", bright);
    return f;
  }

  fs::path start, root;
  std::vector<DWORD> redraws;
};

}  // namespace

TEST_F(LightingTest, DefaultsFollowTheSettingsTable) {
  const float defaults[kLightingSettingCount] = {1, 0.5f, 1, 0.5f, 0.5f, 0.5f, 0.5f, 4.5f,
                                                 7.5f, -10.5f, 20, 1, 0, -2, 0};
  for (int i = 0; i < kLightingSettingCount; ++i) {
    EXPECT_FLOAT_EQ(GetLighting().settings[i], defaults[i]) << i;
    EXPECT_FLOAT_EQ(LightingSetting(i), defaults[i]) << i;
  }
  EXPECT_FLOAT_EQ(LightingRange(9).minimum, -20);
  EXPECT_FLOAT_EQ(LightingRange(10).maximum, 100);
  EXPECT_EQ(GetLighting().GetName(), "Lighting");
}

// "SetF" stores any value at an index 0 to 14, and every message asks for a redraw.
TEST_F(LightingTest, SetFStoresTheValueAndRequestsRedraws) {
  const struct {
    const char* argument;
    int index;
    float value;
  } cases[] = {{"10,35", 10, 35}, {"9,-30", 9, -30}, {"", 0, 0}, {"15,1", -1, 0}, {"-1,4", -1, 0}};
  for (const auto& c : cases) {
    GetLighting().ResetToDefaults();
    float before[kLightingSettingCount];
    std::copy(GetLighting().settings, GetLighting().settings + kLightingSettingCount, before);
    redraws.clear();
    GetLighting().OnMessage("SetF", c.argument);
    for (int i = 0; i < kLightingSettingCount; ++i)
      EXPECT_FLOAT_EQ(GetLighting().settings[i], i == c.index ? c.value : before[i]) << c.argument << " " << i;
    EXPECT_EQ(redraws, (std::vector<DWORD>{2, 6})) << c.argument;
  }
  redraws.clear();
  GetLighting().OnMessage("HDR", "load");
  GetLighting().OnMessage("setf", "10,3");
  EXPECT_EQ(redraws, (std::vector<DWORD>{2, 2}));
  EXPECT_FLOAT_EQ(GetLighting().settings[10], 20);
}

// The folder is the path without the extension of the file name; a dot in a
// folder name is not the extension's.
TEST_F(LightingTest, TheEnvironmentFolderIsTheFileNameWithoutItsExtension) {
  const struct {
    const char* path;
    const char* folder;
  } cases[] = {{"/env/sky.hdr", "/env/sky"},
               {"/my.env/sky", "/my.env/sky"},
               {"C:\\my.env\\sky", "C:\\my.env\\sky"},
               {"/a.b/sky.x.hdr", "/a.b/sky.x"},
               {"sky.hdr", "sky"}};
  for (const auto& c : cases) EXPECT_EQ(EnvironmentFolderOf(c.path), c.folder) << c.path;

  const fs::path env = MakeEnvironment("my.env/sky", "AmbientScale: 0.25\n", nullptr);
  ASSERT_TRUE(GetLighting().LoadHdrEnvironment(env.string()));
  EXPECT_EQ(GetLighting().EnvironmentFolder(), env.string());
  EXPECT_FLOAT_EQ(GetLighting().settings[kLightAmbient], 0.25f);
}

TEST_F(LightingTest, AmbientScaleAndDominantLightComeFromTheFolder) {
  MakeEnvironment("sky", "AmbientScale: 0.25\n", "Bright: 0, 1\n");
  ASSERT_TRUE(GetLighting().LoadHdrEnvironment((root / "sky.hdr").string()));
  EXPECT_EQ(GetLighting().EnvironmentFolder(), (root / "sky").string());
  EXPECT_FLOAT_EQ(GetLighting().settings[kLightAmbient], 0.25f);
  // (0, 1, -10) normalised, times -13.054831.
  const float n = std::sqrt(101.0f);
  const CVec3 light = GetLightPosition();
  EXPECT_NEAR(light.x, 0, 1e-5);
  EXPECT_NEAR(light.y, -13.054831f / n, 1e-4);
  EXPECT_NEAR(light.z, 130.54831f / n, 1e-4);

  // A relative name is taken from the user data folder; without the two
  // text files the ambient scale is 1 and the light goes back to its place.
  MakeEnvironment("plain", nullptr, nullptr);
  ASSERT_TRUE(GetLighting().LoadHdrEnvironment("plain.hdr"));
  EXPECT_EQ(GetLighting().EnvironmentFolder(), root.string() + "/plain");
  EXPECT_FLOAT_EQ(GetLighting().settings[kLightAmbient], 1.0f);
  ResetLightPosition();
  const CVec3 home = GetLightPosition();
  SetLightPosition(1, 2, 3);
  ASSERT_TRUE(GetLighting().LoadHdrEnvironment("plain.hdr"));
  EXPECT_EQ(GetLightPosition(), home);
}

// Missing, damaged or oversized files are reported and the current
// environment stays.
TEST_F(LightingTest, ABadEnvironmentIsReportedAndKeepsTheCurrentOne) {
  MakeEnvironment("good", "AmbientScale: 0.25\n", "Bright: 1, 2, 3\n");
  ASSERT_TRUE(GetLighting().LoadHdrEnvironment((root / "good.hdr").string()));
  const CVec3 light = GetLightPosition();
  const struct {
    const char* what;
    std::function<void(const fs::path&)> damage;
  } cases[] = {
      {"no folder", [](const fs::path& f) { fs::remove_all(f); }},
      {"a texture missing", [](const fs::path& f) { fs::remove(f / "S5.png"); }},
      {"a texture damaged", [](const fs::path& f) { WriteText(f / "D0.png", "not a picture"); }},
      {"a texture too large", [](const fs::path& f) { WriteHugePng(f / "A1.png"); }},
      {"ambient scale damaged", [](const fs::path& f) { WriteText(f / "AmbientScale.txt", "AmbientScale: x\n"); }},
      {"ambient scale absurd", [](const fs::path& f) { WriteText(f / "AmbientScale.txt", "AmbientScale: 1e30\n"); }},
      {"light damaged", [](const fs::path& f) { WriteText(f / "raw" / "DiffuseBright.txt", "Bright: nan\n"); }},
      {"light unreadable", [](const fs::path& f) { WriteText(f / "raw" / "DiffuseBright.txt", "dark\n"); }},
  };
  for (const auto& c : cases) {
    const fs::path bad = MakeEnvironment("bad", "AmbientScale: 0.75\n", "Bright: 0, 0, 1\n");
    c.damage(bad);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(GetLighting().LoadHdrEnvironment((root / "bad.hdr").string())) << c.what;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Cannot load the lighting environment"), std::string::npos)
        << c.what;
    EXPECT_EQ(GetLighting().EnvironmentFolder(), (root / "good").string()) << c.what;
    EXPECT_FLOAT_EQ(GetLighting().settings[kLightAmbient], 0.25f) << c.what;
    EXPECT_EQ(GetLightPosition(), light) << c.what;
    fs::remove_all(root / "bad");
  }
}

// "HDR:Load" asks for the file, remembers it in slot 1 and loads it; a
// cancelled dialog changes nothing.
TEST_F(LightingTest, TheLoadCommandAsksForTheFile) {
  MakeEnvironment("chosen", "AmbientScale: 0.5\n", nullptr);
  const std::string path = (root / "chosen.hdr").string();
  CFileDialog::QueueAnswer(path);
  GetLighting().OnMessage("HDR", "Load");
  EXPECT_EQ(GetLighting().EnvironmentFolder(), (root / "chosen").string());
  EXPECT_FLOAT_EQ(GetLighting().settings[kLightAmbient], 0.5f);
  EXPECT_EQ(CRecentPaths::GetPath(1), path);
  GetLighting().OnMessage("HDR", "Load");
  EXPECT_EQ(GetLighting().EnvironmentFolder(), (root / "chosen").string());
}

// The build bakes the default environment into the installation; start-up
// loads it, and the ten textures load on the device.
TEST_F(LightingTest, TheShippedEnvironmentLoadsWithItsTextures) {
  SetInstallFolder(VORLA_GENERATED_DATA_DIR);
  GetLighting().ResetToDefaults();
  EXPECT_EQ(GetLighting().EnvironmentFolder(), std::string(VORLA_GENERATED_DATA_DIR) + "/lighting/DefaultSky");
  std::ifstream in(std::string(VORLA_GENERATED_DATA_DIR) + "/lighting/DefaultSky/AmbientScale.txt");
  std::string word;
  float scale = -1;
  in >> word >> scale;
  EXPECT_EQ(word, "AmbientScale:");
  EXPECT_GT(scale, 0);
  EXPECT_FLOAT_EQ(GetLighting().settings[kLightAmbient], scale);
  IDirect3DDevice9* device = d3dtest::Device();
  if (!device) GTEST_SKIP() << "no offscreen device";
  g_pDevice = device;
  GetLighting().LoadEnvironmentTextures();
  for (int g = 0; g < SLighting::kGroups; ++g)
    for (int n = 0; n < (g == 2 ? 6 : 2); ++n) EXPECT_NE(GetLighting().Texture(g, n), nullptr) << g << " " << n;
  GetLighting().ReleaseEnvironmentTextures();
  EXPECT_EQ(GetLighting().Texture(2, 5), nullptr);
  g_pDevice = nullptr;
}

// An HDR material lights itself from the environment's diffuse ball: with
// every other term of the tone mapping neutral, a white quad facing the
// camera shows the colour of "D0.png".
class EnvironmentDrawTest : public RenderSceneTest {
 protected:
  void TearDown() override {
    GetLighting().ReleaseEnvironmentTextures();
    if (!folder.empty()) fs::remove_all(folder);
    RenderSceneTest::TearDown();
  }
  fs::path folder;
};

TEST_F(EnvironmentDrawTest, HdrMaterialsTakeTheDiffuseBall) {
  ASSERT_TRUE(effectLoaded);
  folder = fs::temp_directory_path() / ("vorla_envdraw_" + std::to_string(getpid()));
  for (const char* t : kTextures) {
    const BYTE c = std::string(t) == "D0" ? 1 : 0;
    const BYTE pixels[16] = {BYTE(200 * c), BYTE(40 * c), BYTE(10 * c), 255, BYTE(200 * c), BYTE(40 * c),
                             BYTE(10 * c),  255,          BYTE(200 * c), BYTE(40 * c), BYTE(10 * c), 255,
                             BYTE(200 * c), BYTE(40 * c), BYTE(10 * c), 255};
    fs::create_directories(folder / "env");
    ASSERT_TRUE(WritePngRgba((folder / "env" / (std::string(t) + ".png")).c_str(), pixels, 2, 2));
  }
  ASSERT_TRUE(GetLighting().LoadHdrEnvironment((folder / "env.hdr").string()));
  // Settings 2 and 8 at 1, 3 at 0 and 7 at 0.5 leave only the diffuse ball.
  for (float& v : lighting) v = 0;
  lighting[2] = 1;
  lighting[7] = 0.5f;
  lighting[8] = 1;
  lighting[kCamDistance] = 20;
  lighting[kCamFov] = 1;
  options.insert(kOptHdrMaterials);
  MeshTestItem* quad = AddItem();
  quad->AddQuad(CVec3(-1, -1, 0), CVec3(-1, 1, 0), CVec3(1, 1, 0), CVec3(1, -1, 0), CVec3(0, 0, -1));
  quad->properties.flags |= OPF_HDR_MAT;
  quad->properties.SetParam(19, 1);
  DrawFrame();
  const auto px = d3dtest::ReadBackBuffer();
  EXPECT_TRUE(Channels(d3dtest::At(px, 32, 32), 200, 40, 10, 4)) << std::hex << d3dtest::At(px, 32, 32);
  EXPECT_TRUE(Channels(d3dtest::At(px, 4, 4), 0, 0, 0, 0)) << "outside the quad";
}
