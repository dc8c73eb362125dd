// The gizmos of an action item: one per matrix parameter of its action, a
// wire box of the first input's bounds placed by the parameter's matrix.
// The views pick them like curves and the transform tools move them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/Geometry.h"
#include "platform/d3dx9/d3dx9math.h"

class CEditAction;

struct ActionGizmo {
  std::string name;
  int axisCount = 3;
  int mode = 0;  // 1: a placement ("MatrixOrig"), 0: a transform
};

class ActionGizmoSet {
 public:
  void Clear() {
    gizmos.clear();
    selected = -1;
  }
  // One gizmo per matrix parameter of the item's action, in order.
  void Rebuild(CEditAction* item);
  // -1 when no gizmo has that name.
  int SelectByName(const std::string& name);
  // The gizmo whose nearest edge lies within 0.1 of the ray, or -1.
  int PickNearest(CEditAction* item, const SRay& ray, float* distance) const;
  // Lowers `distance` (and sets `t`) to the nearest edge of any gizmo.
  void NearestEdgeDistance(CEditAction* item, const SRay& ray, float& distance, float& t) const;
  void DrawAll(CEditAction* item) const;
  // Every gizmo's matrix := matrix x m.
  void ApplyTransform(CEditAction* item, const D3DXMATRIX& m);
  void ApplyTransform(CEditAction* item, int index, const D3DXMATRIX& m);
  size_t Count() const { return gizmos.size(); }

  int32_t selected = -1;
  std::vector<ActionGizmo> gizmos;

 private:
  // The twelve edges of gizmo i as 24 end points.
  void Edges(CEditAction* item, int index, CVec3 out[24]) const;
};
