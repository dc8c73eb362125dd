// Binds the vertices of a skinned mesh to the bones of the skeleton it sits
// under, and moves them by the posed bones while posing is on. The weights
// come from the rest geometry (the bones' axes and the mesh's own vertices)
// and are kept until the bones or the vertex count change.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/win32/win32.h"

class CEditItem;
class CEditBone;

class CSkinBinding {
 public:
  using Influence = std::pair<CEditBone*, float>;

  // Collects the bones and recomputes the weights when needed; true when
  // they were recomputed. Positions are read from `first` at `stride` bytes.
  bool RefreshBones(CEditItem* item, const float* first, int32_t count, int32_t stride);
  // Moves the positions by the bones' world matrices; nothing unless posing.
  void Deform(CEditItem* item, float* first, int32_t count, int32_t stride) const;

  // The bones from the node of `node` down, depth first, through bones only;
  // each gets `parent` (then the bone above it) as its parent bone.
  static void CollectBones(CEditItem* node, std::vector<CEditBone*>& out, CEditBone* parent);
  // The item of the group-tree node one of whose children holds the item.
  static CEditItem* FindParentNode(CEditItem* item);

  // Whether the item's mesh follows its skeleton (its SKINNED bit).
  static bool IsSkinned(const CEditItem* item);
  // Visits each (bone colour as packed ARGB, weight) pair bound to a vertex.
  void VisitVertexBones(int32_t vertex, void* ctx, void (*visit)(void* ctx, DWORD boneArgb, float weight)) const;

  bool valid = false;
  std::vector<CEditBone*> bones;
  std::vector<std::vector<Influence>> weights;

 private:
  void ComputeWeights(const float* first, int32_t count, int32_t stride);
};
