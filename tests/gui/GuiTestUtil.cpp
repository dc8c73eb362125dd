/*
 * Gives GUI tests a Direct3D target to draw on and the means to judge the result. SetUp binds the
 * target, sets blending and matrices, points the user folder at a scratch folder and starts the
 * GUI if the test wants it. A test then draws between BeginDraw and EndDraw and takes the pixels
 * with Read, and TearDown releases what was set up.
 */
#include "GuiTestUtil.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "foundation/PngFileReader.h"
#include "gui/GuiRenderer.h"
#include "gui/GuiSkin.h"
#include "gui/GuiStartup.h"
#include "gui/MarkupTags.h"
#include "platform/d3d9/d3d9.h"
#include "render/CD3DApplication.h"
#include "render/CEffectManager.h"
#include "render/CRecentPaths.h"
#include "render/ImmediateDraw.h"

namespace guitest {

double Luminance(DWORD rgb) {
  auto channel = [](int v) {
    const double c = v / 255.0;
    // Undoes the sRGB curve, since the weights below apply to linear light; they sum to 1, so
    // white gives 1 and black 0.
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * channel((rgb >> 16) & 0xFF) + 0.7152 * channel((rgb >> 8) & 0xFF) + 0.0722 * channel(rgb & 0xFF);
}

double Contrast(DWORD a, DWORD b) {
  const double la = Luminance(a), lb = Luminance(b);
  // The larger luminance goes on top, so argument order does not matter: black and white give 1.05
  // / 0.05 = 21.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  char name[] = "/tmp/vorla-gui-XXXXXX";
  path = mkdtemp(name) ? fs::path(name) : fs::temp_directory_path();
}

TempFolder::~TempFolder() {
  std::error_code ec;
  fs::remove_all(path, ec);
}

void WriteBytes(const fs::path& path, const std::vector<unsigned char>& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), (std::streamsize)bytes.size());
}

std::vector<unsigned char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void SavePng(const Pixels& p, const std::string& name) {
  std::vector<BYTE> rgba((size_t)p.width * p.height * 4);
  for (size_t i = 0; i < p.px.size(); ++i) {
    rgba[4 * i + 0] = (p.px[i] >> 16) & 0xFF;
    rgba[4 * i + 1] = (p.px[i] >> 8) & 0xFF;
    rgba[4 * i + 2] = p.px[i] & 0xFF;
    // Opaque whatever alpha blending left in the target, so 0xFF20C040 and 0x0020C040 both save as
    // 20 C0 40 FF.
    rgba[4 * i + 3] = 255;
  }
  WritePngRgba((std::string(VORLA_TEST_OUTPUT_DIR) + "/" + name).c_str(), rgba.data(), p.width, p.height);
}

void GuiDrawTest::SetUp() {
  d3dtest::DeviceTest::SetUp();
  if (!dev) return;
  setenv("VORLA_NONINTERACTIVE", "1", 1);
  g_pDevice = dev;
  ASSERT_EQ(dev->CreateRenderTarget(kWidth, kHeight, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE, &target,
                                    nullptr),
            D3D_OK);
  dev->SetRenderTarget(0, target);
  // Direct3D 9 needs a depth surface at least as large as the target, so none is bound.
  dev->SetDepthStencilSurface(nullptr);
  Clear();
  // As the program's device-restored step leaves them.
  dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  for (int mode : {kImmProjection, kImmView, kImmWorld}) {
    ImmMatrixMode(mode);
    ImmLoadIdentity();
  }
  SetUserDataFolder(user.path.string());
  if (StartsGui()) StartGui(VORLA_GENERATED_DATA_DIR);
}

void GuiDrawTest::StartGui(const std::string& installFolder) {
  SetInstallFolder(installFolder);
  // The effect comes from the generated data even when the GUI is to read another folder, which is
  // put back afterwards. One already loaded is kept.
  if (!GetEffect()) {
    SetInstallFolder(VORLA_GENERATED_DATA_DIR);
    ChangeToInstallFolder();
    LoadCompiledEffect();
    SetInstallFolder(installFolder);
  }
  StartGuiDrawing(dev);
  started = true;
}

void GuiDrawTest::StopGui() {
  // The flag lets a test stop the GUI itself before TearDown calls this again.
  if (started) ShutdownGuiDrawing();
  started = false;
}

void GuiDrawTest::TearDown() {
  if (!dev) return;
  StopGui();
  ReleaseEffect();
  GetGuiTextState() = GuiTextState();
  // Drops the fixture's own reference; the device holds another while the target stays bound.
  if (target) target->Release();
  target = nullptr;
  d3dtest::DeviceTest::SetUp();  // back to the back buffer and default state
  g_pDevice = nullptr;
}

// Clears colour only, as a depth clear fails with no depth surface bound.
void GuiDrawTest::Clear(DWORD colour) { dev->Clear(0, nullptr, D3DCLEAR_TARGET, colour, 1.0f, 0); }

Pixels GuiDrawTest::Read() {
  Pixels p;
  p.width = kWidth;
  p.height = kHeight;
  p.px = d3dtest::ReadSurface(target);
  return p;
}

void GuiDrawTest::BeginDraw() { dev->BeginScene(); }
void GuiDrawTest::EndDraw() { dev->EndScene(); }

}  // namespace guitest
