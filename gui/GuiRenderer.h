// The GUI renderer: the eleven GUI fonts (".Fnt" glyph tables over one font
// atlas), the font table, the shared text state that markup tags set, the
// flush that draws buffered glyph quads, and the stack of text techniques.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win32/win32.h"

struct IDirect3DVertexDeclaration9;

constexpr int kGuiFontCount = 11;
constexpr int kDistanceFont = 10;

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

// The font table.
struct GuiFontRow {
  const char* name;
  int kind;
  int size;
  int lineHeight;
  int baselineOffset;
  int substitute;
  const char* charSet;
  int flags;  // 4: never substituted
};
const GuiFontRow& GetFontRow(int index);
int GetFontFlags(int index);
int GetFontSubstitute(int index, float* rowSize);
int GetFontSize(int index);
const char* GetFontName(int index);
const char* GetFontCharSet(int index);
void AdjustFontSize(int index, int delta);
// The bitmap font (0 to 9) whose size is nearest; ties go to the lower index.
int NearestGuiFont(float size);

// State shared by every text pass.
struct GuiTextState {
  int atlasTexture = -1;
  int techniqueDepth = 0;
  std::string techniques[3];
  bool bold = false;
  bool italics = false;
  float* boundary = nullptr;  // left, top, right, bottom while measuring
  int renderNesting = 0;
};
GuiTextState& GetGuiTextState();
// 1.0 keeps every style on its font.
float& GuiTextScale();

// The "gSignedEdgeAA" vector for the distance font drawn at `size` pixels.
void SignedEdgeConstants(float size, int nativeSize, float out[4]);

void FlushGuiText();
void BeginGuiTextQuads();
void PushTextTechnique(const char* name);
void PopTextTechnique();
void EndTextTechnique();
void ReapplyTextTechnique();
int GetTextTechniqueDepth();

class CGuiTextureList;

class CGuiRenderer {
 public:
  // Reads the atlases from the installation folder and the fonts (see LoadFonts).
  CGuiRenderer();
  ~CGuiRenderer();
  CGuiRenderer(const CGuiRenderer&) = delete;
  CGuiRenderer& operator=(const CGuiRenderer&) = delete;

  // Each font from the installation folder, then the user data folder's copy
  // over it when that is sound; then the atlas again from the user folder,
  // which replaces the working one only once it has been read.
  void LoadFonts();
  CFntFont* GetFont(int index) const;
  // 0 the font atlas, 1 the icon atlas (texture list indices).
  int GetAtlasTexture(int which) const { return which == 0 ? m_fontAtlas : which == 1 ? m_iconAtlas : -1; }

 private:
  CGuiTextureList* m_textures = nullptr;
  CFntFont* m_fonts[kGuiFontCount] = {};
  IDirect3DVertexDeclaration9* m_declaration = nullptr;
  int m_fontAtlas = -1;
  int m_iconAtlas = -1;
};

CGuiRenderer* GetGuiRenderer();
int GetGuiAtlasTexture(int which);
