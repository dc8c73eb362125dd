// The ".Fnt" glyph table reader, on the bytes directly: whatever it takes
// must stay within its limits, and every lookup must land on a glyph.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gui/FntFont.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CFntFont font;
  if (!font.LoadBytes(data, size, "fuzz.Fnt", false)) return 0;
  if (font.GlyphCount() > (size_t)CFntFont::kMaxGlyphs || font.NativeSize() <= 0) abort();
  float sum = 0;
  for (int32_t code : {-5, 0, 32, 65, 97, 122, 0xFFFF, CFntFont::kMaxCode, CFntFont::kMaxCode + 1})
    sum += font.FindGlyph(code).advance;
  for (int i = 0; i < 6; ++i) sum += font.Symbol(i).bx1;
  return sum == 12345.678f ? 1 : 0;
}
