/*
 * Ties the vertices of a mesh to weighted bones and moves them by the posed bones. RefreshBones
 * gathers the skeleton above the item and rebuilds the weights when the bone list, the vertex
 * count or the valid flag says they are out of date; Deform then blends the bones' world matrices
 * with those weights. Weights are looked up by vertex index, so both calls need the vertices in
 * the same order. The bones are held as plain pointers, so they must outlive their use here.
 */
#include "curves/CSkinBinding.h"

#include <algorithm>
#include <map>
#include <set>

#include "app/AppServices.h"
#include "app/CObjProperties.h"
#include "app/SceneServices.h"
#include "curves/CEditBone.h"
#include "foundation/Geometry.h"

namespace {

const float* PositionAt(const float* first, int32_t index, int32_t stride) {
  return reinterpret_cast<const float*>(reinterpret_cast<const BYTE*>(first) + static_cast<ptrdiff_t>(index) * stride);
}

float* PositionAt(float* first, int32_t index, int32_t stride) {
  return reinterpret_cast<float*>(reinterpret_cast<BYTE*>(first) + static_cast<ptrdiff_t>(index) * stride);
}

// Adds a bone before its children, so a parent precedes its descendants in the list. The seen set
// keeps a node from being added twice and a loop from recursing forever; a node that is no bone
// cuts off its whole branch.
void Collect(CEditItem* node, std::vector<CEditBone*>& out, CEditBone* parent,
             const std::map<CEditItem*, std::vector<CEditItem*>>& childrenOf, std::set<CEditItem*>& seen) {
  if (!node || !node->IsBone() || !seen.insert(node).second) return;
  auto* bone = static_cast<CEditBone*>(node);
  bone->parentBone = parent;
  out.push_back(bone);
  const auto it = childrenOf.find(node);
  if (it == childrenOf.end()) return;
  for (CEditItem* child : it->second) Collect(child, out, bone, childrenOf, seen);
}

}  // namespace

CEditItem* CSkinBinding::FindParentNode(CEditItem* item) { return item ? SceneTreeParentItem(item) : nullptr; }

void CSkinBinding::CollectBones(CEditItem* node, std::vector<CEditBone*>& out, CEditBone* parent) {
  if (!node || !node->IsBone()) return;
  // One walk of the group tree gives every node's children.
  std::map<CEditItem*, std::vector<CEditItem*>> childrenOf;
  WalkSceneTreeParents([&](CEditItem* item, CEditItem* parent) {
    if (parent) childrenOf[parent].push_back(item);
  });
  std::set<CEditItem*> seen;
  Collect(node, out, parent, childrenOf, seen);
}

bool CSkinBinding::RefreshBones(CEditItem* item, const float* first, int32_t count, int32_t stride) {
  std::vector<CEditBone*> collected;
  CollectBones(FindParentNode(item), collected, nullptr);
  // Compares pointers and their order only: a bone that has merely moved or changed its radii
  // keeps the old weights unless valid is cleared.
  if (collected != bones) {
    bones = std::move(collected);
    valid = false;
  }
  if (count < 0) count = 0;
  bool recomputed = false;
  if (static_cast<size_t>(count) != weights.size() || !valid) {
    ComputeWeights(first, count, stride);
    recomputed = true;
  }
  valid = true;
  return recomputed;
}

void CSkinBinding::ComputeWeights(const float* first, int32_t count, int32_t stride) {
  // With a null `first` the entries stay empty, and Deform leaves such vertices where they are.
  weights.assign(static_cast<size_t>(count), {});
  for (int32_t i = 0; i < count && first; ++i) {
    const float* f = PositionAt(first, i, stride);
    const CVec3 p(f[0], f[1], f[2]);
    std::vector<Influence>& entry = weights[static_cast<size_t>(i)];
    CEditBone* nearest = nullptr;
    float nearestDistance = 0;
    for (CEditBone* bone : bones) {
      float s = 0;
      const float d = ClosestPointOnSegment(bone->head, bone->tail, p, &s);
      if (!nearest || d < nearestDistance) {
        nearest = bone;
        nearestDistance = d;
      }
      const float t = std::clamp(s, 0.0f, bone->length) / bone->length;
      const float radius = (1 - t) * bone->radiusA + t * bone->radiusB;
      float g = 1 - d / radius;
      float h = 0;
      // Smooth falloff: at radius 2, a distance of 1 gives g = 0.5 and h = 0.5, and a distance of
      // 1.5 gives g = 0.25 and h of about 0.156. Divided by their sum below, the two become about
      // 0.76 and 0.24.
      if (g > 0) {
        g = std::min(g, 1.0f);
        h = (3 - 2 * g) * g * g;
      }
      if (h > 0.01f) entry.emplace_back(bone, h);
    }
    if (!entry.empty()) {
      float sum = 0;
      for (const Influence& w : entry) sum += w.second;
      if (sum != 0)
        for (Influence& w : entry) w.second /= sum;
    } else if (nearest) {
      // A vertex out of reach of the bones follows the nearest one alone; on a tie the bone
      // collected first wins.
      entry.emplace_back(nearest, 1.0f);
    }
  }
}

// The buffer must hold rest positions on each call, because the result overwrites them and a
// second pass would move the vertices again.
void CSkinBinding::Deform(CEditItem*, float* first, int32_t count, int32_t stride) const {
  if (!first || !AppService::MiscOption(kOptPosing)) return;
  const int32_t n = std::min<int32_t>(count, static_cast<int32_t>(weights.size()));
  for (int32_t i = 0; i < n; ++i) {
    const std::vector<Influence>& entry = weights[static_cast<size_t>(i)];
    if (entry.empty()) continue;
    float* f = PositionAt(first, i, stride);
    const float x = f[0], y = f[1], z = f[2];
    float ox = 0, oy = 0, oz = 0;
    for (const Influence& w : entry) {
      const D3DXMATRIX& m = w.first->worldMatrix;
      ox += w.second * (x * m._11 + y * m._21 + z * m._31 + m._41);
      oy += w.second * (x * m._12 + y * m._22 + z * m._32 + m._42);
      oz += w.second * (x * m._13 + y * m._23 + z * m._33 + m._43);
    }
    f[0] = ox;
    f[1] = oy;
    f[2] = oz;
  }
}

bool CSkinBinding::IsSkinned(const CEditItem* item) {
  return item && (item->properties.flags & OPF_SKINNED) != 0;
}

void CSkinBinding::VisitVertexBones(int32_t vertex, void* ctx, void (*visit)(void*, DWORD, float)) const {
  if (!visit || vertex < 0 || static_cast<size_t>(vertex) >= weights.size()) return;
  for (const Influence& w : weights[static_cast<size_t>(vertex)]) visit(ctx, w.first->GetColourArgb(), w.second);
}
