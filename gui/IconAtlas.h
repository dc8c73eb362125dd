// Drawing cells of the icon atlas "GUI/Icons.PNG": 1024 cells of 128 x 128
// pixels, 32 to a row, numbered row by row from the top left. (The cell
// names and the atlas picture itself live with the icon table.)
#pragma once
#include "platform/win32/win32.h"

struct IconCell {
  int x0, y0, x1, y1;          // pixels in the atlas
  float tu0, tv0, tu1, tv1;    // texture coordinates; v runs upward
  float width, height;
};

constexpr int kIconCount = 1024;

void BuildIconRecords();
const IconCell& GetIconCell(int n);
void GetIconSize(int n, float* width, float* height);
// Textured 2D GUI drawing: screen vertices with colour and one texture,
// linear filtering, alpha blending, no depth.
void SetupGui2DState();
// Cell n over (x, y)-(x + w, y + h) in the current colour; n from 0 to 1023.
void DrawIcon(int n, float x, float y, float w, float h);
// The same from a given atlas texture (the full-size one for large icons).
void DrawIconFromAtlas(int atlas, int n, float x, float y, float w, float h);
void DrawIconNatural(int n, float x, float y);
// Top corners in the current colour, bottom corners in `bottom`.
void DrawIconShaded(int n, float x, float y, float w, float h, DWORD bottom);
// Only the four vertices, for a quad primitive the caller has opened.
void EmitIconQuad(int n, float x, float y, float w, float h);
