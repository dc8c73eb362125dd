// A wider render target for GUI read-back tests, the installation and user
// folders the GUI reads from, and a way to look at what was drawn.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "D3DTestUtil.h"

namespace guitest {

// A scratch folder, removed at the end.
struct TempFolder {
  TempFolder();
  ~TempFolder();
  std::filesystem::path path;
};

void WriteBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes);
std::vector<unsigned char> ReadBytes(const std::filesystem::path& path);

// Pixels as 0xAARRGGBB, row 0 at the top.
struct Pixels {
  int width = 0, height = 0;
  std::vector<DWORD> px;
  DWORD At(int x, int y) const { return px[(size_t)y * width + x]; }
  // Brightness 0..255 of a grey pixel (the green channel).
  int Grey(int x, int y) const { return (At(x, y) >> 8) & 0xFF; }
};

// Relative luminance of an 0xRRGGBB colour and the contrast ratio of two
// colours, as readability guidelines measure them.
double Luminance(DWORD rgb);
double Contrast(DWORD a, DWORD b);

// Saves pixels as a PNG in the test's working folder, for a person to look at.
void SavePng(const Pixels& p, const std::string& name);

// The device, a kWidth x kHeight render target cleared to black, the
// generated installation folder (or another) and an empty user folder, the
// shared effect, the markup tags and, unless asked otherwise, the GUI
// renderer and skin as the program starts them.
class GuiDrawTest : public d3dtest::DeviceTest {
 protected:
  static constexpr int kWidth = 512;
  static constexpr int kHeight = 192;
  void SetUp() override;
  void TearDown() override;
  // Starts the GUI drawing from this installation folder.
  void StartGui(const std::string& installFolder);
  void StopGui();
  void Clear(DWORD colour = 0xFF000000);
  Pixels Read();
  void BeginDraw();
  void EndDraw();

  IDirect3DSurface9* target = nullptr;
  TempFolder user;
  bool started = false;
  virtual bool StartsGui() const { return true; }
};

}  // namespace guitest
