// A scene item that gives the answers every item class must give, neutral,
// for test items of every folder to derive from.
#pragma once
#include <string>

#include "app/CEditItem.h"

// The answers every item class must give, neutral: a type the factory does
// not know (never written), no curves taken, nothing drawn.
class PlainTestItem : public CEditItem {
 public:
  DWORD ChunkId() const override { return 0xFFFFFFFF; }
  std::string GetTypeName() override { return ""; }
  std::string GetEditTitle() override { return GetTypeName(); }
  int GetIconIndex() override { return 72; }
  int GetCurveCount() override { return 0; }
  int GetMaxCurveCount() override { return 0; }
  void DrawOverlay(CEditItem*) override {}
  void RenderMesh(CEditItem*) override {}
  void RenderEdges() override {}
};
