// The frame's guide geometry drawn over every 3D view: coloured lines,
// points and circles. Producers add during the frame step; the editor
// clears the batch once per frame and draws it after each view's items.
// Fixed arrays: nothing is allocated while the program runs, and what does
// not fit is dropped.
#pragma once
#include <cstdint>

#include "foundation/Vec.h"
#include "platform/win32/win32.h"

struct D3DXMATRIX;

// D3DFVF_XYZ | D3DFVF_DIFFUSE, 16 bytes.
struct OverlayVertex {
  float x, y, z;
  DWORD colour;
};
struct OverlayCircle {
  float x, y, z;
  float radius;
  DWORD colour;
};
static_assert(sizeof(OverlayVertex) == 16);
static_assert(sizeof(OverlayCircle) == 20);

// When set, positions given to the batches are moved by this matrix as they
// are added (no division by w); normals and radii are not.
extern const D3DXMATRIX* CurrentOverlayMatrix;

// The position as the batches store it.
CVec3 OverlayPosition(const CVec3& p);

class COverlayBatch {
 public:
  static constexpr int kMaxVertices = 64000;
  static constexpr int kMaxCircles = 4000;

  // Both add one line; the answer is the line list's vertex count afterwards.
  static int AddLine(const CVec3& from, const CVec3& to, DWORD colour);
  static int AddLineColours(const CVec3& from, const CVec3& to, DWORD colourFrom, DWORD colourTo);
  // Three lines from p towards q along the x, y and z axes.
  static void AddAxisLines(const CVec3& p, const CVec3& q, DWORD colour);
  static void AddPoint(const CVec3& position, DWORD colour);
  // Stored only: Draw does not show circles.
  static void AddCircle(const CVec3& centre, const float* radius, DWORD colour);
  // Lines and points over everything, in the device's current transforms.
  static void Draw();
  static void Clear();

  static int LineVertexCount();
  static const OverlayVertex* LineVertices();
  static int PointCount();
  static const OverlayVertex* Points();
  static int CircleCount();
  static const OverlayCircle* Circles();
};
