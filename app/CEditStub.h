// What a proxy talks to when its target is missing: an item that answers
// every question with nothing. One instance for the process.
#pragma once
#include "app/CEditItem.h"

// Lets CEditProxy forward calls without null tests when its target cannot be found. Counts are
// zero, conversions and the mesh item are null, and the drawing calls are empty, so a broken proxy
// simply shows nothing. Code that must tell it from a real item compares the pointer with Get(),
// as CEditProxy::TransformGeometry does.
class CEditStub : public CEditItem {
 public:
  static CEditStub* Get();

  DWORD ChunkId() const override { return 0xFFFFFFFF; }
  DWORD ChunkVersion() const override { return 1; }
  CEditItem* Clone() override { return nullptr; }
  CEditItem* ConvertToQuadMesh() override { return nullptr; }
  CEditItem* ConvertToDynaMesh() override { return nullptr; }
  const char* GetShapeParamName(int) override { return nullptr; }
  CEditItem* GetMeshItem() override { return nullptr; }
  std::string GetClassTag() override { return "EDITSTUB"; }
  std::string GetTypeName() override { return "Stub"; }
  std::string GetEditTitle() override { return "Stub"; }
  int GetIconIndex() override { return 72; }
  int GetCurveCount() override { return 0; }
  int GetMaxCurveCount() override { return 0; }
  int GetPrimitiveCount() override { return 0; }
  int GetTriangleCount() override { return 0; }
  int GetVertexCount() override { return 0; }
  CVec3 GetCentre() override { return CVec3(0, 0, 0); }
  void Rebuild(CEditItem*, bool) override {}
  void DrawOverlay(CEditItem*) override {}
  void RenderMesh(CEditItem*) override {}
  void RenderEdges() override {}
  // Both results are set very far away, so that a search for the nearest hit prefers a real item.
  void PickDistance(const SRay&, float& distance, float& t) override { distance = t = 1e14f; }
  void PickMeshDistance(const SRay&, float& marker, float& t) override { marker = t = 1e14f; }
};
