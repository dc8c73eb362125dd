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
#include "tests/app/FrameProbe.h"
#include "app/SceneServices.h"
#include "foundation/PngFileReader.h"
#include "platform/mfc/CFileDialog.h"
#include "render/CD3DApplication.h"
#include "render/CRecentPaths.h"
#include "render/CShadowMap.h"
#include "render/SLighting.h"
#include "exchange/StartupEnvironment.h"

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
    probe.Clear();
  }
  void TearDown() override {
    fs::current_path(start);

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
  FrameProbe probe;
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
    probe.Clear();
    GetLighting().OnMessage("SetF", c.argument);
    for (int i = 0; i < kLightingSettingCount; ++i)
      EXPECT_FLOAT_EQ(GetLighting().settings[i], i == c.index ? c.value : before[i]) << c.argument << " " << i;
    EXPECT_EQ(probe.Redraw(), 6u) << c.argument;
  }
  probe.Clear();
  GetLighting().OnMessage("HDR", "load");
  GetLighting().OnMessage("setf", "10,3");
  EXPECT_EQ(probe.Redraw(), 2u);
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

// "Load Lighting" on a fresh user folder offers the file of slot 1: taken as
// offered, it loads (the seed carries that environment) and says nothing.
TEST_F(LightingTest, TheFileLoadLightingOffersLoadsFromAFreshUserFolder) {
  const fs::path user = root / "user";
  std::string error;
  ASSERT_TRUE(PrepareUserData(VORLA_GENERATED_DATA_DIR, user.string(), &error)) << error;
  SetUserDataFolder(user.string());
  const std::string offered = CRecentPaths::GetPath(1);
  CFileDialog::QueueAnswer(offered);
  testing::internal::CaptureStderr();
  GetLighting().OnMessage("HDR", "Load");
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("Cannot load"), std::string::npos) << said;
  EXPECT_EQ(fs::path(GetLighting().EnvironmentFolder()).lexically_normal(), (user / "lights/ambient").lexically_normal());
  EXPECT_TRUE(fs::exists(user / "lights/ambient.hdr"));
}

// HDR shading on read-back pixels. Each of the ten environment textures is
// one flat colour, so every lookup gives that colour whatever the normal;
// material colours and the image are white. The expected colours are worked
// out by hand from the settings' meanings: ambient A and diffuse D (the
// "1" textures as roughness goes to 1) scaled by the squared intensities, the
// highlight S0 .. S5 chosen by smoothness (0.5 lies halfway between S2 and
// S3), the clear coat S5, the back light D0; then exposure (16 e^2 m^2, 1 at
// both 0.5), the knee (linear below it, rolling off above) and contrast
// (2 (c + m - 0.5), 1 at both 0.5) about 0.5. The light's place (settings 7
// to 9) must not reach any of it.
namespace {
struct EnvColour {
  const char* name;
  BYTE r, g, b;
};
const EnvColour kEnvColours[] = {{"A0", 100, 20, 0}, {"A1", 0, 100, 20},  {"D0", 60, 0, 120},  {"D1", 0, 60, 0},
                                 {"S0", 10, 10, 10}, {"S1", 20, 0, 0},    {"S2", 0, 40, 0},    {"S3", 0, 0, 80},
                                 {"S4", 90, 90, 0},  {"S5", 0, 100, 100}};

struct HdrCase {
  const char* name;
  std::vector<std::pair<int, float>> settings;  // on top of exposure 0.5, contrast 0.5, knee 1
  std::vector<std::pair<int, float>> params;    // on top of exposure 0.5 and contrast 0.5 (25, 26)
  int r, g, b;
};

const HdrCase kHdrCases[] = {
    // A0 x 1 + D0 x 0.25.
    {"AmbientAndDiffuse", {{kLightAmbient, 1}, {kLightDiffuse, 0.5f}}, {{19, 1}}, 115, 20, 30},
    {"TheLightsPlaceCountsForNothing",
     {{kLightAmbient, 1}, {kLightDiffuse, 0.5f}, {kLightSourceX, 0.2f}, {kLightSourceY, 0.9f}, {kLightSourceZ, 0.3f}},
     {{19, 1}},
     115, 20, 30},
    // Roughness 1: A1 x 1 + D1 x 0.25.
    {"RoughnessTakesTheSecondBalls", {{kLightAmbient, 1}, {kLightDiffuse, 0.5f}}, {{19, 1}, {18, 1}}, 0, 115, 20},
    // (S2 + S3) / 2.
    {"SmoothnessBlendsHighlightLevels", {{kLightSpecular, 1}}, {{21, 1}, {20, 0.5f}}, 0, 20, 40},
    {"FullSmoothnessIsTheSharpestHighlight", {{kLightSpecular, 1}}, {{21, 1}, {20, 1}}, 0, 100, 100},
    {"NoSmoothnessIsTheBroadestHighlight", {{kLightSpecular, 1}}, {{21, 1}, {20, 0}}, 10, 10, 10},
    // S5 x 0.25.
    {"ClearCoat", {{kLightSpecular, 1}}, {{24, 0.5f}}, 0, 25, 25},
    // D0 from behind.
    {"BackLight", {{kLightBack, 1}}, {{21, 1}}, 60, 0, 120},
    // Exposure 1: x 4; red runs into white.
    {"Exposure", {{kLightAmbient, 1}, {kLightDiffuse, 0.5f}, {kLightExposure, 1}}, {{19, 1}}, 255, 80, 120},
    // Knee 0.25: red 115/255 becomes 0.25 + 0.75 (1 - exp(-(115/255 - 0.25) / 0.75)) = 0.4263.
    {"Knee", {{kLightAmbient, 1}, {kLightDiffuse, 0.5f}, {kLightKnee, 0.25f}}, {{19, 1}}, 109, 20, 30},
    // Contrast 1: twice as far from 0.5, clamped.
    {"Contrast", {{kLightAmbient, 1}, {kLightDiffuse, 0.5f}, {kLightContrast, 1}}, {{19, 1}}, 102, 0, 0},
};

void PrintTo(const HdrCase& c, std::ostream* os) { *os << c.name; }
}  // namespace

class EnvironmentDrawTest : public RenderSceneTest, public ::testing::WithParamInterface<HdrCase> {
 protected:
  void TearDown() override {
    GetLighting().ReleaseEnvironmentTextures();
    if (!folder.empty()) fs::remove_all(folder);
    RenderSceneTest::TearDown();
  }
  fs::path folder;
};

TEST_P(EnvironmentDrawTest, HdrShadingFollowsTheSettings) {
  ASSERT_TRUE(effectLoaded);
  const HdrCase& c = GetParam();
  folder = fs::temp_directory_path() / ("vorla_envdraw_" + std::to_string(getpid()));
  fs::create_directories(folder / "env");
  for (const EnvColour& e : kEnvColours) {
    BYTE pixels[16];
    for (int i = 0; i < 4; ++i) {
      pixels[i * 4] = e.r;
      pixels[i * 4 + 1] = e.g;
      pixels[i * 4 + 2] = e.b;
      pixels[i * 4 + 3] = 255;
    }
    ASSERT_TRUE(WritePngRgba((folder / "env" / (std::string(e.name) + ".png")).c_str(), pixels, 2, 2));
  }
  ASSERT_TRUE(GetLighting().LoadHdrEnvironment((folder / "env.hdr").string()));
  for (float& v : lighting) v = 0;
  lighting[kLightExposure] = 0.5f;
  lighting[kLightContrast] = 0.5f;
  lighting[kLightKnee] = 1;
  lighting[kCamDistance] = 20;
  lighting[kCamFov] = 1;
  for (const auto& [index, value] : c.settings) lighting[index] = value;
  options.insert(kOptHdrMaterials);
  MeshTestItem* quad = AddItem();
  quad->AddQuad(CVec3(-1, -1, 0), CVec3(-1, 1, 0), CVec3(1, 1, 0), CVec3(1, -1, 0), CVec3(0, 0, -1));
  quad->properties.flags |= OPF_HDR_MAT;
  quad->properties.SetParam(25, 0.5f);
  quad->properties.SetParam(26, 0.5f);
  for (const auto& [index, value] : c.params) quad->properties.SetParam(index, value);
  DrawFrame();
  const auto px = d3dtest::ReadBackBuffer();
  EXPECT_TRUE(Channels(d3dtest::At(px, 32, 32), c.r, c.g, c.b, 3)) << std::hex << d3dtest::At(px, 32, 32);
  EXPECT_TRUE(Channels(d3dtest::At(px, 4, 4), 0, 0, 0, 0)) << "outside the quad";
}

INSTANTIATE_TEST_SUITE_P(Cases, EnvironmentDrawTest, ::testing::ValuesIn(kHdrCases),
                         [](const auto& info) { return std::string(info.param.name); });
