// One GUI font: the glyph table of a ".Fnt" file (little-endian: a header
// word, the glyph count N, N glyph records of 52 bytes, six symbol records of
// 36 bytes, the native size), looked up by code point.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/win32.h"

// One glyph record of a ".Fnt" file (52 bytes), then a spare int.
struct FntGlyph {
  float bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;  // box, units of the font size, y upward
  float tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0;  // atlas rectangle
  float advance = 0.9f;                      // units of the font size
  int32_t code = 0;
  float reserved[3] = {0.2f, 0.5f, 0.2f};
  int32_t spare = 0;

  static constexpr int kRecordSize = 52;
  // From 52 little-endian bytes.
  void Read(const BYTE* record);
  void Write(BYTE* record) const;
};

struct FntSymbol {
  float bx0 = 0, by0 = 0, bx1 = 0, by1 = 0;
  float tu0 = 0, tv0 = 0, tu1 = 0, tv1 = 0;
  float spare = 0;
};

class CFntFont {
 public:
  // Largest code point and glyph count a font file may hold.
  static constexpr int32_t kMaxCode = 0x10FFFF;
  static constexpr int32_t kMaxGlyphs = 65536;

  CFntFont() = default;
  ~CFntFont() { Reset(); }
  CFntFont(const CFntFont&) = delete;
  CFntFont& operator=(const CFntFont&) = delete;

  // Reads a ".Fnt" file. A missing file answers false and leaves the font as
  // it was; a damaged one (wrong size, counts or codes out of range, numbers
  // that are not finite) is refused with a message naming it and the font
  // keeps what it had.
  bool Load(const char* path);
  // The same from bytes; `name` names them in the message.
  bool LoadBytes(const BYTE* data, size_t size, const char* name, bool report);
  void Reset();
  const FntGlyph& FindGlyph(int32_t code) const;
  const FntSymbol& Symbol(int n) const { return m_symbols[n]; }
  int NativeSize() const { return m_nativeSize; }
  size_t GlyphCount() const { return m_glyphs.size(); }

 private:
  FntSymbol m_symbols[6];
  std::vector<FntGlyph*> m_glyphs;
  std::vector<int> m_codeIndex;
  FntGlyph m_default;
  int m_nativeSize = 0;
};

