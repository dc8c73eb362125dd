// A curve-set item whose curves define a quad surface that it owns: the
// lathe, line and loft items. The surface is rebuilt from the curves after
// every change, and drawing, picking and the mesh queries go to it.
#pragma once
#include "curves/CEditMultiLineBase.h"

class CVorlaPrimBase;

class CEditMultiLine : public CEditMultiLineBase {
 public:
  CEditMultiLine() = default;
  ~CEditMultiLine() override;

  // --- the three operations curve surfaces add ---
  virtual CVorlaPrimBase* GetSurface() = 0;
  // Rebuilds the surface from the curves.
  virtual void BuildSurface() = 0;
  // After the skin binding refreshed its bones.
  virtual void OnBonesChanged() {}

  void Rebuild(CEditItem* requester, bool full) override;
  void CopyFrom(const CEditItem& other) override;
  void DrawOverlay(CEditItem* onBehalf) override;
  void RenderMesh(CEditItem* onBehalf) override;
  void RenderEdges() override;
  void TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) override;
  void Write3dsChunks(CFile* file) override {}
  CEditItem* GetMeshItem() override;
  CEditItem* GetQuadItem() override;
  void EvaluateSurface(float u, float v, CVec3& point, CVec3& normal) override;
  bool RayHit(const SRay& ray, float& t, CVec3& point) override;
  int GetPrimitiveCount() override;
  void FillRenderMesh(CEditItem* item, uint32_t* indices, MeshRenderVertex* vertices, int baseIndex, int reserved,
                      DWORD argb) override;
  int GetTriangleCount() override;
  int GetVertexCount() override;

  // Samples (i / w, j / h) of the surface, i running fastest. One walk at a
  // time: the counters are process-wide.
  void BeginGridWalk(int columns, int rows) override;
  bool NextGridPoint(CVec3& point, CVec3& normal, CVec2& uv) override;

 protected:
  const CPolyLine* GetStrokeSpine() override;
};
