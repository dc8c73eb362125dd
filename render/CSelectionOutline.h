// The selection outline drawn from the selected items' pixels: while the lit
// passes draw them, the stencil marks every pixel they cover (in front of
// other items or behind them); afterwards three passes over the view turn
// the marks into the rim, so its cost follows the view's pixels and not the
// selected items' triangles.
#pragma once
#include "platform/d3d9/d3d9.h"

struct SItemColour;

class CSelectionOutline {
 public:
  // Stencil values of the marks.
  static constexpr DWORD kCurrentMark = 1, kOtherMark = 2;

  CSelectionOutline();
  ~CSelectionOutline();
  CSelectionOutline(const CSelectionOutline&) = delete;
  CSelectionOutline& operator=(const CSelectionOutline&) = delete;

  // True when the depth buffer has a stencil and the effect is loaded.
  static bool CanDraw();
  // Clears the marks in the current viewport.
  static void ClearMarks();
  // Items drawn between these mark their pixels with the value.
  static void BeginMarking(DWORD mark);
  static void EndMarking();
  // The rim of the marks, reach pixels wide, in the current viewport: the
  // other selected items' rim first (when other is given), then the current item's.
  void Draw(float reach, const SItemColour& current, const SItemColour* other);
  void ReleaseResources();

 private:
  bool MakeTargets(UINT width, UINT height);

  IDirect3DDevice9* m_device = nullptr;
  IDirect3DTexture9* m_marks = nullptr;
  IDirect3DTexture9* m_spread = nullptr;
  UINT m_width = 0, m_height = 0;
};

CSelectionOutline* GetSelectionOutline();
// The instance when one exists, without making one.
CSelectionOutline* FindSelectionOutline();
