// One bone of a skeleton: its axis is the first curve (head = first point,
// tail = last point). Bones form skeletons through the scene's group tree;
// a bone poses about its head through its local matrix and records that pose
// as keyframes for the animation clips.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/ItemFactory.h"
#include "curves/CEditMultiLineBase.h"

class CEditBone;

// The pose chunk: the bone's local matrix as 16 f32, row by row. The sketch
// item writes a chunk of the same id with another body; a body too short for
// a pose is left unread.
class CBoneChunker : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x3D010005;
  static constexpr ULONGLONG kBodySize = 64;
  CEditBone* bone = nullptr;
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  void Load(CFile* file) override;
};

// The keyframe chunk: u32 record size (64), u32 count n, n matrices.
class CKeyframeChunker : public CChunker {
 public:
  static constexpr DWORD kChunkId = 0x3D010007;
  static constexpr DWORD kRecordSize = 64;
  CEditBone* bone = nullptr;
  DWORD ChunkId() const override { return kChunkId; }
  DWORD ChunkVersion() const override { return 1; }
  void Save(CFile* file) override;
  // Throws CArchiveException badSchema when the count does not fit the body.
  void Load(CFile* file) override;
};

// The group tree of the scene, derived from the items' parent ids (parent
// loops are cut where they return, so every walk ends).
// Calls the function for every item with the item above it (none at the
// top), depth first, parents before children.
void WalkSceneTreeParents(const std::function<void(CEditItem*, CEditItem*)>& visit);
// The item of the node that holds the item among its children, or none.
CEditItem* SceneTreeParentItem(CEditItem* item);
// The items of the children of the item's node in order; the top-level items
// for none.
std::vector<CEditItem*> SceneTreeChildren(CEditItem* item);

class CEditBone : public CEditMultiLineBase {
 public:
  CEditBone();
  ~CEditBone() override;

  DWORD ChunkId() const override { return kItemBone; }
  DWORD ChunkVersion() const override { return 1; }
  void SaveChildren(CFile* file) override;
  CChunker* CreateChild(DWORD id, DWORD version) override;
  CEditItem* Clone() override;
  const char* GetShapeParamName(int index) override;
  std::string GetClassTag() override { return "EDITBONE"; }
  void Rebuild(CEditItem* requester, bool full) override;
  void DrawOverlay(CEditItem* onBehalf) override;
  void RenderMesh(CEditItem* onBehalf) override {}
  void RenderEdges() override {}
  void TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) override;
  // A non-null second argument is the pose flag: a child bone turns about
  // its head in its parent's posed frame.
  void MultiplyMatrix(const D3DXMATRIX& m, const D3DXMATRIX* pose) override;
  std::string GetTypeName() override { return "Bone"; }
  int GetIconIndex() override { return 73; }
  bool IsBone() override { return true; }
  int GetCurveCount() override { return CEditMultiLineBase::GetCurveCount(); }
  int GetMaxCurveCount() override { return 1; }
  std::string GetEditTitle() override { return CEditMultiLineBase::GetEditTitle(); }

  // First and last point of the first curve; untouched without one.
  void GetEndPoints(CVec3& headOut, CVec3& tailOut) const;
  // Keyframe n, growing the array with identity matrices as needed.
  D3DXMATRIX& GetKeyframe(int n);

  float radiusA = 1e-9f;
  float radiusB = 1e-9f;
  CVec3 head = CVec3(0, 0, 0);
  CVec3 tail = CVec3(0, 0, 0);
  float length = 1e-9f;
  CEditBone* parentBone = nullptr;  // written by the skin binding's bone collection
  std::vector<D3DXMATRIX> keyframes;

  static void RegisterItemClass();

 private:
  void DrawGuides();
};
