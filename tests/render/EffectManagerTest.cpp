/*
 * Checks how the effect manager loads the shader file and which rendering options it turns on for
 * a given graphics card. The fixture provides an offscreen device, the install folder, an option
 * set and a frame probe; a test then calls Load and inspects the effect, the options and the
 * messages. Weaker cards are imitated by a host object with altered capabilities. The loaded
 * effect is shared state that outlives the manager, so the fixture releases it after each test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "D3DTestUtil.h"
#include "RenderTestScene.h"
#include "tests/app/FrameProbe.h"
#include "app/SceneServices.h"
#include "render/CRecentPaths.h"
#include "render/CD3DApplication.h"
#include "render/CEffectManager.h"

namespace {

// Options and folder switches as the effect manager sees them; a host whose
// capabilities stand for another graphics card.
class EffectManagerTest : public d3dtest::DeviceTest {
 protected:
  void SetUp() override {
    d3dtest::DeviceTest::SetUp();
    // The base SetUp leaves `dev` null when no device could be made; skipping here keeps the test
    // body from running.
    if (!dev) GTEST_SKIP() << "no offscreen device";
    g_pDevice = dev;
    setenv("VORLA_NONINTERACTIVE", "1", 1);
    // Set again for every test, which undoes the folder changes made by the tests that need a
    // missing or damaged file.
    SetInstallFolder(VORLA_DATA_DIR);
    probe.Clear();
  }
  void TearDown() override {
    // Released while g_pDevice is still set; the pointer is cleared only afterwards.
    ReleaseEffect();

    g_pDevice = nullptr;
  }
  void LoadWithCaps(DWORD pixelShader, DWORD maxIndex) {
    // The host is not passed to the manager, so it has to exist, with its capabilities filled in,
    // before Load looks for them. Both objects are gone when this returns, yet callers can still
    // query GetEffect.
    CD3DApplication host;
    host.deviceCaps.PixelShaderVersion = pixelShader;
    host.deviceCaps.MaxVertexIndex = maxIndex;
    CEffectManager manager;
    manager.Load();
  }
  MiscOptionSet options;
  FrameProbe probe;
};

TEST_F(EffectManagerTest, EveryTechniqueAndParameterOfTheContractExists) {
  CEffectManager manager;
  manager.Load();
  ID3DXEffect* fx = GetEffect();
  ASSERT_NE(fx, nullptr);
  for (const char* t :
       {"TechMesh", "TechMeshBump", "TechMeshShad", "TechMeshShadBump", "TechMeshShad3", "TechMeshShadBump3",
        "TechMeshShad3Layers", "TechMeshShad3LayersWSN", "TechOutline", "TriMeshAlpha", "RenderShadow",
        "RenderDepth", "RenderNormal", "RenderMask", "RenderHDR", "RenderHDRBump", "RenderHDRShad",
        "RenderHDRShadBump", "RenderIso", "RenderZ", "TriMesh2D", "UISignedEdge", "UISignedEdgeOutline"})
    EXPECT_EQ(fx->ValidateTechnique(t), D3D_OK) << t;
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  for (const char* p : {"g_mWVP", "g_mWV", "g_mWorld", "g_mLight0", "g_mLight1", "g_mWorldToLightProj", "gTexTransform"})
    EXPECT_EQ(fx->SetMatrix(p, &m), D3D_OK) << p;
  const D3DXVECTOR4 v(1, 2, 3, 4);
  for (const char* p : {"g_vLightPos", "g_vLightDir", "g_vEye", "gFreeDir", "gOutlineCol", "gCol0", "gCol1", "gColA",
                        "gHDR0", "gHDR1", "gHDR2", "gHDR3", "gSignedEdgeAA", "gCamUp", "gCamAhead", "gCamRight"}) {
    D3DXVECTOR4 back;
    EXPECT_EQ(fx->SetVector(p, &v), D3D_OK) << p;
    EXPECT_EQ(fx->GetVector(p, &back), D3D_OK) << p;
    EXPECT_EQ(back.w, 4.0f) << p << " holds four components";
  }
  for (const char* p : {"gOffset", "gDimWires", "gZBias", "gZDiv", "gBumpStrength"})
    EXPECT_EQ(fx->SetFloat(p, 0.5f), D3D_OK) << p;
  for (const char* p : {"g_txShadow", "txImage0", "txImage1", "txImageAO", "txImageSS", "txLight0", "txLight1",
                        "txLightA", "txBump", "txMask", "txEnv", "g_txScene"})
    EXPECT_EQ(fx->SetTexture(p, nullptr), D3D_OK) << p;
}

TEST_F(EffectManagerTest, ACardWithPixelShader3TurnsOnTheWholeShaderPath) {
  CEffectManager manager;
  // Constructing a manager is enough to make it the current one; Load is not needed for that.
  EXPECT_EQ(GetEffectManager(), &manager);
  manager.Load();
  EXPECT_NE(GetEffect(), nullptr);
  // Compares the whole set, so an unexpected extra option fails the test as well.
  EXPECT_EQ(options.On(), (std::set<int>{kOptUseShaders, kOptPixelShader3, kOptRenderShadows}));
  EXPECT_EQ(probe.Frames(), 1);
  EXPECT_EQ(probe.Reason(), "Effects");
  // Starts at 0, so the 1 can only have been read from the effect.
  float dim = 0;
  GetEffect()->GetFloat("gDimWires", &dim);
  EXPECT_EQ(dim, 1.0f);
}

TEST_F(EffectManagerTest, PixelShader2LeavesThe30PathOff) {
  LoadWithCaps(D3DPS_VERSION(2, 0), 0xFFFFFF);
  EXPECT_NE(GetEffect(), nullptr);
  EXPECT_EQ(options.On(), (std::set<int>{kOptUseShaders, kOptRenderShadows}));
}

TEST_F(EffectManagerTest, OldCardsRunTheBackupRendererWithoutReadingTheEffect) {
  testing::internal::CaptureStderr();
  // Both limits are missed at once: shader 1.4 is below 2.0, and 0xFFFF is the highest 16-bit
  // index. Each gets its own message, the shader one first.
  LoadWithCaps(D3DPS_VERSION(1, 4), 0xFFFF);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(GetEffect(), nullptr);
  EXPECT_TRUE(options.empty());
  const size_t first = said.find("requires Pixel Shader 2.0");
  const size_t second = said.find("requires 32bit Vertex Indices");
  EXPECT_NE(first, std::string::npos);
  EXPECT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
}

TEST_F(EffectManagerTest, SixteenBitIndicesSwitchToTheBackupRendererAsTheMessageSays) {
  testing::internal::CaptureStderr();
  // The shader version is sufficient, so the index limit alone forces the switch. 0x10000 is
  // 65536, just one above the 16-bit maximum, and still counts as too small.
  LoadWithCaps(D3DPS_VERSION(3, 0), 0x10000);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Switching to backup renderer"), std::string::npos);
  EXPECT_EQ(options.count(kOptUseShaders), 0u);
  EXPECT_EQ(GetEffect(), nullptr);
}

using EffectManagerDeathTest = EffectManagerTest;

TEST_F(EffectManagerDeathTest, AMissingEffectNamesTheFileAndFails) {
  // This style starts the test program anew for the child process instead of only forking, which
  // matters when libraries have threads running.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SetInstallFolder("/nonexistent-folder");
  EXPECT_EXIT(
      {
        CEffectManager manager;
        manager.Load();
      },
      testing::ExitedWithCode(EXIT_FAILURE), "Could not find Shaders.bc");
}

// A file that is there but refused is not "missing": the message says it is
// damaged and gives the compiler's first complaint (here, the missing shader).
TEST_F(EffectManagerDeathTest, ADamagedEffectNamesTheFileAndFails) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The process id keeps runs at the same time out of each other's folder. The child process runs
  // this body again from the top, so it writes its own copy under its own id.
  const auto folder = std::filesystem::temp_directory_path() / ("vorla-fx-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  FILE* f = std::fopen((folder / "Shaders.bc").c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("technique TechMesh { pass { VertexShader = Nowhere; } ", f);
  // Closing flushes the text to disk, so Load sees the complete file.
  std::fclose(f);
  SetInstallFolder(folder.string());
  EXPECT_EXIT(
      {
        CEffectManager manager;
        manager.Load();
      },
      testing::ExitedWithCode(EXIT_FAILURE), "Shaders.bc is damaged:\n.*names a missing shader");
  std::filesystem::remove_all(folder);
}

}  // namespace
