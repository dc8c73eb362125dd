// The quad surface that a curve-built item owns and draws: a quad mesh item
// whose (cols + 1) x (rows + 1) point grid is filled by a grid-point factory.
// Point index = row * (cols + 1) + col; the UV point of the same index
// belongs to it. Row 0 lies at the start of the guiding curve.
#pragma once
#include <cstdint>

#include "curves/CPolyLine.h"
#include "meshitems/CEditQuad.h"

class CGridPointFactory;
class CSkinBinding;

class CVorlaPrimBase : public CEditQuad {
 public:
  CVorlaPrimBase();
  ~CVorlaPrimBase() override;

  // --- item operations ---
  CEditItem* Clone() override;
  DWORD ChunkId() const override { return CEditQuad::ChunkId(); }
  std::string GetTypeName() override { return CEditQuad::GetTypeName(); }
  int GetIconIndex() override { return CEditQuad::GetIconIndex(); }
  int GetCurveCount() override { return 0; }
  int GetMaxCurveCount() override { return 0; }
  std::string GetEditTitle() override { return CEditQuad::GetEditTitle(); }
  void DrawOverlay(CEditItem* onBehalf) override { CEditQuad::DrawOverlay(onBehalf); }
  void RenderMesh(CEditItem* onBehalf) override { CEditQuad::RenderMesh(onBehalf); }
  void RenderEdges() override { CEditQuad::RenderEdges(); }
  // The grid carries its own normals: bounds and buffers only.
  void Rebuild(CEditItem* requester, bool full) override;
  void EvaluateSurface(float u, float v, CVec3& point, CVec3& normal) override;

  // --- the surface operations ---
  virtual bool TakesCurvesAsDrawn() { return true; }
  virtual bool IsRingClosed() { return true; }
  virtual void ComputeNormals();
  virtual void WeldSeam();
  virtual int VertexCount(int cols, int rows);
  virtual int TriangleCount(int cols, int rows);
  virtual void BuildFaces(int cols, int rows);
  virtual CVec3 GetAxis() { return CVec3(1, 0, 0); }
  // GetCentre stays the item's (the centre of the bounds); the lathe answers
  // the centre it was built about.

  // Fills the grid from the factory; returns rows (0 and an empty surface
  // when the factory cannot give a grid).
  int BuildGrid(CGridPointFactory& factory);
  void ClearSurface();
  // The quad mesh item's copy, then the grid and spine of another surface.
  void CopyFrom(const CEditItem& other) override;
  const CPolyLine& GetSpine() const { return spine; }
  // The owning item moves the spine with its curves.
  CPolyLine& GetSpine() { return spine; }
  // Bilinear sample of the grid; `otherHalf` picks the mirrored half.
  void GridPointAt(float u, float v, CVec3& point, CVec3& normal, bool otherHalf);
  // The skin binding of the owning item; the surface keeps nothing of it.
  void SetSkinBinding(CSkinBinding* skin) {}

  void FlipU();
  void DetectPoles();
  // Bilinear blend of the grid cell's four points and normals.
  void BlendCell(int r0, int r1, int c0, int c1, float fu, float fv, CVec3& point, CVec3& normal);

  int GetCols() const { return cols; }
  int GetRows() const { return rows; }
  bool IsClosedLoop() const { return closedLoop != 0; }
  bool PoleAtStart() const { return poleAtStart != 0; }
  bool PoleAtEnd() const { return poleAtEnd != 0; }
  float GetPoleTolerance() const { return poleTolerance; }
  void SetResolution(int r) { resolution = r; }
  int GetResolution() const { return resolution; }
  void SetReverse(bool on) { reverse = on ? 1 : 0; }
  void SetMirroredHalves(bool on) { mirroredHalves = on ? 1 : 0; }
  void SetClosedLoop(bool on) { closedLoop = on ? 1 : 0; }

 protected:
  CPolyLine spine;
  BYTE reverse = 0;
  int32_t cols = 0;
  int32_t rows = 0;
  BYTE closedLoop = 0;
  BYTE poleAtStart = 0;
  BYTE poleAtEnd = 0;
  float poleTolerance = 0;
  BYTE mirroredHalves = 0;
  int32_t resolution = 0;
  CVec3 axis{0, 0, 0};
  CVec3 centre{0, 0, 0};
};
