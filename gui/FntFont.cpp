/*
 * Decodes a font file into glyphs, symbols and a native size, and finds glyphs through a table
 * indexed by code point. Load reads the file up to a size limit and hands the bytes to LoadBytes,
 * which decodes and checks everything in local storage before it replaces the current font. A
 * refusal at any point therefore leaves the loaded font usable.
 */
#include "gui/FntFont.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/win32/FilePath.h"
#include "platform/win32/MessageBox.h"

namespace {

// Built byte by byte, the value does not depend on the machine's byte order or on the alignment of
// p.
float F32(const BYTE* p) {
  uint32_t bits = (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
  float f;
  std::memcpy(&f, &bits, 4);
  return f;
}
int32_t I32(const BYTE* p) {
  return (int32_t)((uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24));
}
void PutF32(BYTE* p, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  for (int i = 0; i < 4; ++i) p[i] = (BYTE)(bits >> (8 * i));
}

void ReportDamagedFont(const char* name, const char* why) {
  const std::string text = std::string("The font file \"") + name + "\" is damaged (" + why +
                           ") and was not loaded; the fonts already loaded stay in use.";
  AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

// ---- glyph records ----

void FntGlyph::Read(const BYTE* r) {
  // Nine floats fill bytes 0 to 35, the code 36 to 39 and the reserved floats 40 to 51; spare is
  // not part of the record. Write must keep the same offsets.
  bx0 = F32(r + 0);
  by0 = F32(r + 4);
  bx1 = F32(r + 8);
  by1 = F32(r + 12);
  tu0 = F32(r + 16);
  tv0 = F32(r + 20);
  tu1 = F32(r + 24);
  tv1 = F32(r + 28);
  advance = F32(r + 32);
  code = I32(r + 36);
  for (int i = 0; i < 3; ++i) reserved[i] = F32(r + 40 + 4 * i);
}

void FntGlyph::Write(BYTE* r) const {
  const float f[9] = {bx0, by0, bx1, by1, tu0, tv0, tu1, tv1, advance};
  for (int i = 0; i < 9; ++i) PutF32(r + 4 * i, f[i]);
  for (int i = 0; i < 4; ++i) r[36 + i] = (BYTE)((uint32_t)code >> (8 * i));
  for (int i = 0; i < 3; ++i) PutF32(r + 40 + 4 * i, reserved[i]);
}

// ---- fonts ----

void CFntFont::Reset() {
  // The font owns each glyph, so references from FindGlyph to loaded glyphs end here. Symbols and
  // native size are left as they were.
  for (FntGlyph* g : m_glyphs) delete g;
  m_glyphs.clear();
  m_codeIndex.clear();
}

bool CFntFont::Load(const char* path) {
  FILE* f = NativeFOpen(path, "rb");
  if (!f) return false;
  std::vector<BYTE> bytes;
  // Nothing sound is larger than its largest glyph count allows.
  constexpr size_t kMaxBytes = 8 + 52 * (size_t)kMaxGlyphs + 216 + 4;
  BYTE buffer[65536];
  size_t n;
  bool tooLarge = false;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
    // Tested before the append, so the buffer never grows past the limit however long the file is.
    if (bytes.size() + n > kMaxBytes) {
      tooLarge = true;
      break;
    }
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  std::fclose(f);
  if (tooLarge) {
    ReportDamagedFont(path, "too large");
    return false;
  }
  return LoadBytes(bytes.data(), bytes.size(), path, true);
}

bool CFntFont::LoadBytes(const BYTE* data, size_t size, const char* name, bool report) {
  auto refuse = [&](const char* why) {
    if (report) ReportDamagedFont(name, why);
    return false;
  };
  if (size < 8) return refuse("truncated");
  const int32_t count = I32(data + 4);
  if (count < 0 || count > kMaxGlyphs) return refuse("glyph count out of range");
  // The count is already limited, so this cannot overflow. Two glyphs need 8 + 104 + 216 + 4 = 332
  // bytes, and any other size is refused before a record is read.
  const size_t expected = 8 + 52 * (size_t)count + 216 + 4;
  if (size != expected) return refuse(size < expected ? "truncated" : "wrong size");
  std::vector<FntGlyph> glyphs((size_t)count);
  // Starting at -1 gives a font without glyphs an empty index.
  int32_t largest = -1;
  for (int32_t i = 0; i < count; ++i) {
    FntGlyph& g = glyphs[(size_t)i];
    g.Read(data + 8 + 52 * (size_t)i);
    const float v[9] = {g.bx0, g.by0, g.bx1, g.by1, g.tu0, g.tv0, g.tu1, g.tv1, g.advance};
    for (float x : v)
      if (!std::isfinite(x) || std::fabs(x) > 1e6f) return refuse("glyph numbers out of range");
    if (g.code < 0 || g.code > kMaxCode) return refuse("glyph code out of range");
    largest = std::max(largest, g.code);
  }
  FntSymbol symbols[6];
  const BYTE* sp = data + 8 + 52 * (size_t)count;
  for (int i = 0; i < 6; ++i, sp += 36) {
    // The symbol is filled as an array of nine floats, so its fields must stay floats in file
    // order.
    float* f = &symbols[i].bx0;
    for (int k = 0; k < 9; ++k) {
      f[k] = F32(sp + 4 * k);
      if (!std::isfinite(f[k]) || std::fabs(f[k]) > 1e6f) return refuse("symbol numbers out of range");
    }
  }
  const int32_t native = I32(sp);
  if (native <= 0 || native > 4096) return refuse("native size out of range");

  // Nothing is refused from here on, so the old font can go.
  Reset();
  m_codeIndex.assign((size_t)(largest + 1), -1);
  for (const FntGlyph& g : glyphs) {
    // When a code occurs twice the later record is the one found; the earlier stays owned and
    // counted.
    m_codeIndex[(size_t)g.code] = (int)m_glyphs.size();
    m_glyphs.push_back(new FntGlyph(g));
  }
  for (int i = 0; i < 6; ++i) m_symbols[i] = symbols[i];
  m_nativeSize = native;
  return true;
}

const FntGlyph& CFntFont::FindGlyph(int32_t code) const {
  auto lookup = [&](int32_t c) -> const FntGlyph* {
    if (c < 0 || (size_t)c >= m_codeIndex.size() || m_codeIndex[(size_t)c] < 0) return nullptr;
    return m_glyphs[(size_t)m_codeIndex[(size_t)c]];
  };
  // A missing lower-case letter falls back to its capital, as 97 to 65. Any other missing code
  // gets the default glyph, which has an empty box and an advance of 0.9, so callers need no null
  // test.
  if (const FntGlyph* g = lookup(code)) return *g;
  if (code >= 97 && code <= 122)
    if (const FntGlyph* g = lookup(code - 32)) return *g;
  return m_default;
}

