/*
 * Builds a small installation in a folder of the test's choice: SquareFont makes the glyph table,
 * and WriteSquareInstall writes it under eleven font names beside a white atlas and an icon
 * picture.
 */
#include "GuiFontFixture.h"

#include "../../gen/GuiArtBmp.h"
#include "foundation/PngFileReader.h"

namespace guitest {

// The count of 95 must match the loop, which runs from 32 to 126 inclusive.
std::vector<unsigned char> SquareFont(int nativeSize) {
  FntBytes f;
  f.U32(0x544E4656);
  f.U32(95);
  for (int c = 32; c <= 126; ++c) f.Glyph(c, 1.0f);
  f.Symbols();
  f.U32((uint32_t)nativeSize);
  return f.b;
}

void WriteSquareInstall(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder / "Fonts");
  std::filesystem::create_directories(folder / "GUI");
  for (int n = 0; n <= 10; ++n) WriteBytes(folder / ("Fonts/Normal" + std::to_string(n) + ".Fnt"), SquareFont());
  std::vector<uint8_t> white(8 * 8 * 3, 255);
  guiart::WriteBmp24((folder / "Fonts/Normal.bmp").c_str(), white, 8, 8);
  // 32 cells of 8 pixels a row; cell 1 red, the rest clear.
  std::vector<BYTE> icons(256 * 256 * 4, 0);
  for (int y = 0; y < 8; ++y)
    for (int x = 8; x < 16; ++x) {
      // Four bytes a pixel in RGBA order: byte 0 is red and byte 3 alpha.
      BYTE* p = &icons[((size_t)y * 256 + x) * 4];
      p[0] = 255;
      p[3] = 255;
    }
  WritePngRgba((folder / "GUI/Icons.PNG").c_str(), icons.data(), 256, 256);
}

}  // namespace guitest
