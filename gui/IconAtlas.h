// The icon atlas: every icon of the GUI is a 128 x 128 cell of the 4096 x 4096
// image "GUI/Icons.PNG", addressed by its number 0 to 1023 (row-major, 32
// cells a row) or by the name the table gives it. The drawing calls draw
// through the immediate layer with the atlas's GUI texture bound.
#pragma once
#include <vector>

#include "gui/IconNames.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/win32/win32.h"

// Where cell i lies in the atlas: pixel corners, and texture coordinates with
// tv running upward (the atlas is uploaded bottom row first).
struct IconCell {
  int x0, y0, x1, y1;
  float tu0, tv0, tu1, tv1;
  float width, height;
};

// The records of all 1024 cells (built once, on first use).
const IconCell& GetIconCell(int n);

// The cell whose name equals `name` exactly (case-sensitive), scanning from
// cell 0; -1 when none. The empty name answers the first unnamed cell.
int FindIconByName(const char* name);
// The name of cell n ("" for an unnamed cell); null outside 0 to 1023.
const char* GetIconName(int n);
// The cell's own size (128, 128).
D3DXVECTOR2 GetIconSize(int n);

// The GUI texture-list index of the loaded "GUI/Icons.PNG" (-1 before the
// renderer has loaded it; drawing then binds no texture).
void SetIconAtlasTexture(int textureIndex);
int GetIconAtlasTexture();

// Device state for textured 2D GUI drawing: pre-transformed coloured and
// textured vertices, no shader, no depth, no culling, alpha blended, linear
// filtering, texture modulated by the vertex colour.
void SetupGui2DState();
// Cell n (0 to 1023) into the screen rectangle (position, position + size),
// in the current immediate colour.
void DrawIcon(int n, const D3DXVECTOR2& position, const D3DXVECTOR2& size);
void DrawIconNatural(int n, const D3DXVECTOR2& position);
// Top corners in the current colour, bottom corners in `bottomColour`.
void DrawIconShaded(int n, const D3DXVECTOR2& position, const D3DXVECTOR2& size, DWORD bottomColour);
// Only the four textured vertices, into a quad primitive the caller opened.
void EmitIconQuad(int n, const D3DXVECTOR2& position, const D3DXVECTOR2& size);

// A skin cell's texture rectangle: cell (column, row) of `cellW` x `cellH`
// texels in a skin texture of reciprocal size `r`, inset half a texel.
struct SkinCellTexRect {
  float u, v, du, dv;
};
SkinCellTexRect GetSkinCellTexRect(int column, int row, float cellW, float cellH, float r);

// Reads an icon atlas PNG as RGBA rows, bottom row first. A file that cannot
// be read, is damaged or truncated, or is not a square of whole cells is
// refused with a message naming it; `pixels` and `width` are then untouched.
bool ReadIconAtlas(const char* fileName, std::vector<BYTE>* pixels, int* width);
// Whether an image read for the atlas has a usable size: square, a whole
// number of pixels a cell. Otherwise says so, naming the file.
bool CheckIconAtlasSize(const char* fileName, int width, int height);

// Developer views. The browser draws the next named icon at several sizes
// each call; the dump writes every named cell of atlas pixels (RGBA, bottom
// row first, `width` pixels square) to "Out/IconDump/<name>.BMP".
void DrawIconBrowser();
bool DumpIcons(const BYTE* pixels, int width);
