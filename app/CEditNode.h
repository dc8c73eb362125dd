// The scene item that stands for a group: no geometry of its own; its
// members are the items that name it as parent.
#pragma once
#include "app/CEditItem.h"

class CEditNode : public CEditItem {
 public:
  CEditNode();

  DWORD ChunkId() const override { return 0xED170014; }
  DWORD ChunkVersion() const override { return 1; }

  CEditItem* Clone() override;
  std::string GetClassTag() override { return "EDITNODE"; }
  // A node has no geometry: nothing to build or draw.
  void Rebuild(CEditItem* requester, bool full) override {}
  void DrawOverlay(CEditItem* onBehalf) override {}
  void RenderMesh(CEditItem* onBehalf) override {}
  void RenderEdges() override {}
  CEditItem* GetMeshItem() override { return nullptr; }
  void UpdateGroupBounds() override;
  CVec3 GetCentre() override;
  std::string GetTypeName() override { return "Group"; }
  std::string GetEditTitle() override { return "Group"; }
  int GetIconIndex() override { return 71; }
  int GetCurveCount() override { return 0; }
  int GetMaxCurveCount() override { return 0; }
  // A node is never converted, merged or exported as geometry.
  CEditItem* ConvertToQuadMesh() override { return nullptr; }
  CEditItem* ConvertToDynaMesh() override { return nullptr; }
};
