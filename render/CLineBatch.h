// The frame's lit guide lines (a normal and a colour at each end), drawn in
// two depth passes so that their visible parts show stronger than the parts
// behind geometry. Cleared once per frame with the overlay batch.
#pragma once
#include "foundation/Vec.h"
#include "render/COverlayBatch.h"

// D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE, 28 bytes.
struct LitLineVertex {
  float x, y, z;
  float nx, ny, nz;
  DWORD colour;
};
static_assert(sizeof(LitLineVertex) == 28);

class CLineBatch {
 public:
  static constexpr int kMaxVertices = 128000;

  // Positions go through CurrentOverlayMatrix; nothing is added when the two
  // vertices do not fit.
  static void AddLitLine(const CVec3& from, const CVec3& to, const CVec3& normalFrom, const CVec3& normalTo,
                         DWORD colourFrom, DWORD colourTo);
  // The lit lines and points, once through everything and once depth-tested.
  static void DrawLit();
  // The plain lines with the texture-map view's states.
  static void DrawPlain();
  static void Clear();

  static int LitVertexCount();
  static const LitLineVertex* LitVertices();
};
