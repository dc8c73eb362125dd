// An installation folder with a font whose every glyph is a white square one
// size wide and high, so that text positions can be worked out by hand, and a
// small icon atlas whose cell 1 is opaque red.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "GuiTestUtil.h"

namespace guitest {

// ".Fnt" bytes written field by field from the file layout.
struct FntBytes {
  std::vector<unsigned char> b;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((unsigned char)(v >> (8 * i)));
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  // A glyph: box, atlas rectangle, advance, code, three reserved floats.
  void Glyph(int32_t code, float advance, float x0 = 0, float y0 = 0, float x1 = 1, float y1 = 1) {
    for (float f : {x0, y0, x1, y1, 0.0f, 1.0f, 1.0f, 0.0f, advance}) F32(f);
    U32((uint32_t)code);
    F32(0.2f);
    F32(0.5f);
    F32(0.2f);
  }
  void Symbols() {
    for (int i = 0; i < 6; ++i)
      for (float f : {0.0f, 0.0f, 0.5f, 0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f}) F32(f);
  }
};

// Every printable ASCII character as a square of advance 1; native size 10.
std::vector<unsigned char> SquareFont(int nativeSize = 10);

// Fonts/Normal0..10.Fnt (the square font), a white Fonts/Normal.bmp and a
// 256 x 256 GUI/Icons.PNG.
void WriteSquareInstall(const std::filesystem::path& folder);

}  // namespace guitest
