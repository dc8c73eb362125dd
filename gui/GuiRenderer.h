// The GUI renderer: the eleven GUI fonts (".Fnt" glyph tables over one font
// atlas), the font table, the shared text state that markup tags set, the
// flush that draws buffered glyph quads, and the stack of text techniques.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/FntFont.h"
#include "gui/GuiImagePrefetch.h"
#include "platform/win32/win32.h"

struct IDirect3DVertexDeclaration9;

constexpr int kGuiFontCount = 11;
// The icon atlas texture is the file halved this many times.
constexpr int kIconAtlasHalvings = 1;
constexpr int kDistanceFont = 10;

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
  // Glyph quads drawn since the caller last set it to 0 (for measuring).
  int64_t glyphsDrawn = 0;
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

  // The font atlas and the icon atlas, as the installation folder names them
  // and halved as they are kept: what the constructor reads first.
  static std::vector<GuiImageRequest> AtlasFiles();

  // Each font from the installation folder, then the user data folder's copy
  // over it when that is sound; then the atlas again from the user folder,
  // which replaces the working one only once it has been read.
  void LoadFonts();
  CFntFont* GetFont(int index) const;
  // 0 the font atlas, 1 the icon atlas (texture list indices).
  int GetAtlasTexture(int which) const { return which == 0 ? m_fontAtlas : which == 1 ? m_iconAtlas : -1; }
  // The icon atlas at the file's full size, read the first time it is asked
  // for: only icons drawn larger than the panels draw them need it.
  int GetFullIconAtlas();

 private:
  CGuiTextureList* m_textures = nullptr;
  CFntFont* m_fonts[kGuiFontCount] = {};
  IDirect3DVertexDeclaration9* m_declaration = nullptr;
  int m_fontAtlas = -1;
  int m_iconAtlas = -1;
};

CGuiRenderer* GetGuiRenderer();
int GetGuiAtlasTexture(int which);
int GetFullIconAtlasTexture();
