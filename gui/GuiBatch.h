// The GUI's draws held back and joined. Every panel draws its bevel, its
// skin cells, its text and its icons one call at a time, and each call
// changes the device state the one before set; a software rasteriser pays
// for every such change. Here each call is kept with the state it was made
// under: one that finds a held batch of the same state, with nothing held
// after that batch overlapping it, joins that batch as triangles. The device
// draws the batches in order before any other work (see D3D9SetPendingWork),
// so each pixel still receives its draws in the order they were made and the
// picture is the same. Before they are drawn, what a later opaque rectangle
// of the same held set covers is left out of the earlier draws.
#pragma once
#include "platform/d3d9/d3d9.h"

// On by default; off draws each call at once, as it comes.
bool& GuiBatching();
// On by default: held draws leave out the pixels a later opaque draw covers
// (see GuiBatch.cpp); off draws every pixel of every held draw.
bool& GuiLeavingOutHidden();

// A draw from user memory: pre-transformed vertices (x and y first), the
// states already set on the device as for the draw itself.
void GuiBatchDraw(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT primitives, const void* vertices,
                  UINT stride);
void GuiBatchDrawIndexed(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT vertexCount, UINT primitives,
                         const WORD* indices, const void* vertices, UINT stride);
// The quads buffered by the immediate drawing layer (ImmBegin(kImmQuads)),
// in place of ImmEnd.
void GuiBatchImmediateQuads();
// Draws whatever is held now.
void FlushGuiBatches();

// Calls taken and device draws made for them since the last reset.
struct GuiBatchCounts {
  long long calls = 0;
  long long draws = 0;
  // Pixels of held rectangles left out because a later opaque draw covers them.
  long long hiddenPixels = 0;
};
GuiBatchCounts& GetGuiBatchCounts();
