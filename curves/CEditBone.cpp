/*
 * Represents a bone as a curve whose first and last points are its head and tail, together with a
 * local matrix and a list of keyframe matrices. Rebuild derives the end points, radii and length
 * from the curve and the shape parameters, so it has to follow changes to either. MultiplyMatrix
 * applies a tool's movement to the local matrix and, at the ends of a clip, copies the result into
 * the keyframes. Two small chunkers store the matrices after the base item's chunks. The parent
 * bone is not remembered here but looked up by walking the scene tree.
 */
#include "curves/CEditBone.h"

#include <algorithm>
#include <cmath>

#include "app/AppServices.h"
#include "app/CScene.h"
#include "app/SceneServices.h"
#include "curves/CEditPath.h"
#include "curves/ChunkBody.h"
#include "curves/CurveServices.h"
#include "exchange/CMisc.h"
#include "platform/mfc/CArchive.h"
#include "render/COverlayBatch.h"
#include "tools/CToolSelect.h"

namespace {

// Lower bound for the radii and the length, so that none of them is ever zero.
constexpr float kTiny = 1e-9f;
constexpr int kOptionHideBones = 15;

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

// Sixteen floats, row by row; ReadMatrix relies on the same order.
void WriteMatrix(CArchive& ar, const D3DXMATRIX& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) ar << m.m[r][c];
}

void ReadMatrix(CArchive& ar, D3DXMATRIX& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) ar >> m.m[r][c];
}

// Works on its own copy and keeps only the upper 3x3 part, which still includes any scale.
D3DXMATRIX WithoutTranslation(D3DXMATRIX m) {
  m._14 = m._24 = m._34 = 0;
  m._41 = m._42 = m._43 = 0;
  m._44 = 1;
  return m;
}

bool FirstPoint(const std::vector<CEditPath*>& curves, CVec3& out) {
  if (curves.empty() || !curves[0]) return false;
  const CPolyLine* line = curves[0]->GetPolyLine();
  if (!line || line->GetCount() < 1) return false;
  out = (*line)[0];
  return true;
}

// The mask drops the bit that each channel's shift pushes into its neighbour: 0xFFFF4400 becomes
// 0xFF7F2200.
DWORD HalfBright(DWORD colour) { return ((colour >> 1) & 0x7F7F7F) | 0xFF000000; }

void Circle(const CVec3& centre, float radius, int plane, DWORD colour) {
  auto at = [&](int k) {
    const double a = k * 3.14159265358979323846 / 4;
    const float c = static_cast<float>(radius * std::cos(a)), s = static_cast<float>(radius * std::sin(a));
    if (plane == 0) return centre + CVec3(c, s, 0);
    if (plane == 1) return centre + CVec3(c, 0, s);
    return centre + CVec3(0, c, s);
  };
  // Eight chords of 45 degrees each; k + 1 reaches 8, a full turn, which closes the ring.
  for (int k = 0; k < 8; ++k) COverlayBatch::AddLine(at(k), at(k + 1), colour);
}

void JointMarker(const CVec3& centre, float radius, DWORD colour) {
  for (int plane = 0; plane < 3; ++plane) Circle(centre, radius, plane, colour);
}

}  // namespace

// The path holds the chain of ancestors of the item being visited. For depths 0, 1, 2, 1 the last
// visit cuts it back to one entry, so that item gets the first one as its parent. Items at depth 0
// get null.
void WalkSceneTreeParents(const std::function<void(CEditItem*, CEditItem*)>& visit) {
  std::vector<CEditItem*> path;
  WalkSceneTree([&](CEditItem* item, int depth) {
    const size_t level = std::min(static_cast<size_t>(std::max(depth, 0)), path.size());
    path.resize(level);
    visit(item, level > 0 ? path.back() : nullptr);
    path.push_back(item);
    return true;
  });
}

// Null means either a top-level item or one that is not in the tree. Each call walks the tree
// anew.
CEditItem* SceneTreeParentItem(CEditItem* item) {
  CEditItem* found = nullptr;
  WalkSceneTreeParents([&](CEditItem* visited, CEditItem* parent) {
    if (visited == item) found = parent;
  });
  return found;
}

// Direct children only, in tree order. A null item gives the top-level items, since those are
// visited with a null parent.
std::vector<CEditItem*> SceneTreeChildren(CEditItem* item) {
  std::vector<CEditItem*> children;
  WalkSceneTreeParents([&](CEditItem* visited, CEditItem* parent) {
    if (parent == item) children.push_back(visited);
  });
  return children;
}

// ---- chunks ----

void CBoneChunker::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  // Without a bone an identity is written, so the body keeps its full size.
  WriteMatrix(ar, bone ? bone->localMatrix : Identity());
  ar.Close();
}

void CBoneChunker::Load(CFile* file) {
  // A body that is too short leaves the matrix as it is instead of failing the load.
  if (!bone || ChunkBodyBytesAvailable(file) < kBodySize) return;
  CArchive ar(file, CArchive::load, 4096);
  ReadMatrix(ar, bone->localMatrix);
  ar.Close();
}

void CKeyframeChunker::Save(CFile* file) {
  CArchive ar(file, CArchive::store);
  // The body is two 4-byte numbers, then 64 bytes for each matrix: three keyframes take 8 + 3 * 64
  // = 200 bytes.
  ar << static_cast<unsigned>(kRecordSize);
  const size_t n = bone ? bone->keyframes.size() : 0;
  ar << static_cast<unsigned>(n);
  for (size_t i = 0; i < n; ++i) WriteMatrix(ar, bone->keyframes[i]);
  ar.Close();
}

void CKeyframeChunker::Load(CFile* file) {
  if (!bone) return;
  const ULONGLONG body = ChunkBodyBytesAvailable(file);
  // This has to come before the count check, where body - 8 is unsigned and would wrap round for a
  // shorter body.
  if (body < 8) AfxThrowArchiveException(CArchiveException::endOfFile);
  CArchive ar(file, CArchive::load, 4096);
  unsigned recordSize = 0, count = 0;
  ar >> recordSize >> count;
  // The count comes from the file: it must fit the body before anything is
  // allocated for it.
  if (static_cast<ULONGLONG>(count) > (body - 8) / kRecordSize) {
    ar.Close();
    AfxThrowArchiveException(CArchiveException::badSchema);
  }
  bone->keyframes.assign(count, Identity());
  for (unsigned i = 0; i < count; ++i) ReadMatrix(ar, bone->keyframes[i]);
  ar.Close();
}

// ---- the item ----

CEditBone::CEditBone() { properties.SetUniqueName("Bone"); }

CEditBone::~CEditBone() = default;

void CEditBone::RegisterItemClass() {
  ::RegisterItemClass(kItemBone, [] { return new CEditBone(); });
}

void CEditBone::SaveChildren(CFile* file) {
  CEditMultiLineBase::SaveChildren(file);
  CBoneChunker pose;
  pose.bone = this;
  pose.WriteChunk(file);
  CKeyframeChunker frames;
  frames.bone = this;
  frames.WriteChunk(file);
}

CChunker* CEditBone::CreateChild(DWORD id, DWORD version) {
  if (CChunker* child = CEditMultiLineBase::CreateChild(id, version)) return child;
  if (id == CBoneChunker::kChunkId) {
    // Static because the returned pointer is used after this call ends. One chunker serves all
    // bones, so its chunk must be read before another bone asks for the same kind.
    static CBoneChunker pose;
    pose.bone = this;
    return &pose;
  }
  if (id == CKeyframeChunker::kChunkId) {
    static CKeyframeChunker frames;
    frames.bone = this;
    return &frames;
  }
  return nullptr;
}

CEditItem* CEditBone::Clone() {
  auto* copy = new CEditBone();
  // Curves, properties and matrices; the keyframes stay behind.
  copy->CEditMultiLineBase::operator=(*this);
  // Fills in the copy's end points, radii and length from the copied curve.
  copy->Rebuild(copy, true);
  return copy;
}

const char* CEditBone::GetShapeParamName(int index) {
  if (index == 13) return "Radius A";
  if (index == 14) return "Radius B";
  return nullptr;
}

// A curve with fewer than two points leaves head and tail at the origin and the length at kTiny.
void CEditBone::Rebuild(CEditItem*, bool) {
  head = CVec3(0, 0, 0);
  tail = CVec3(0, 0, 0);
  radiusA = std::max(kTiny, properties.GetParam(13));
  radiusB = std::max(kTiny, properties.GetParam(14));
  if (!curves.empty() && curves[0]) {
    const CPolyLine* line = curves[0]->GetPolyLine();
    if (line && line->GetCount() > 1) {
      head = (*line)[0];
      tail = (*line)[line->GetCount() - 1];
    }
  }
  length = std::max(kTiny, (tail - head).Length());
  RecalcBounds();
}

void CEditBone::TransformGeometry(const D3DXMATRIX& m, const D3DXMATRIX* second) {
  CEditMultiLineBase::TransformGeometry(m, second);
  Rebuild(this, true);
}

// A bone whose group has no parent takes the whole matrix, translation included. Any other bone
// only turns, and only when a pose matrix is passed, whose contents are not read. Otherwise the
// local matrix stays as it is, but the rebuild and the keyframe step still run.
void CEditBone::MultiplyMatrix(const D3DXMATRIX& m, const D3DXMATRIX* pose) {
  CVec3 h;
  if (group.GetParentId() == -1) {
    localMatrix = localMatrix * m;
  } else if (pose && FirstPoint(curves, h)) {
    const D3DXMATRIX l3 = WithoutTranslation(localMatrix);
    // The tools turn about a point of their own; a jointed bone turns about
    // its head, so only the turn itself is taken.
    D3DXMATRIX turn = WithoutTranslation(m);
    if (CEditItem* parent = SceneTreeParentItem(this)) {
      // The turn acts in the parent's posed frame.
      const D3DXMATRIX p = WithoutTranslation(parent->worldMatrix);
      D3DXMATRIX inverse;
      // Vectors are rows, so the left factor acts first: into the parent's frame, turn, and back
      // out. If the parent's matrix has no inverse, the turn is used unchanged.
      if (D3DXMatrixInverse(&inverse, nullptr, &p)) turn = p * turn * inverse;
    }
    D3DXMATRIX toOrigin, back;
    D3DXMatrixTranslation(&toOrigin, -h.x, -h.y, -h.z);
    D3DXMatrixTranslation(&back, h.x, h.y, h.z);
    // Head to the origin, the old turn, the new turn, then back, so the head maps onto itself. The
    // former translation is dropped and follows from the head alone.
    localMatrix = toOrigin * l3 * turn * back;
  }
  Rebuild(this, true);
  // On a clip's first or last frame the pose is that frame's keyframe.
  if (const CMisc* misc = GetMisc()) {
    const int frame = misc->GetCurrentFrame();
    std::string clip;
    if (frame >= 0 && misc->FindClipAtFrame(frame, &clip)) GetKeyframe(frame) = localMatrix;
  }
}

// The outputs stay untouched when there is no point to give, so callers should set them
// beforehand. A single point serves as both head and tail, unlike in Rebuild.
void CEditBone::GetEndPoints(CVec3& headOut, CVec3& tailOut) const {
  if (curves.empty() || !curves[0]) return;
  const CPolyLine* line = curves[0]->GetPolyLine();
  if (!line || line->GetCount() < 1) return;
  headOut = (*line)[0];
  tailOut = (*line)[line->GetCount() - 1];
}

// Negative frames share entry 0. With two keyframes stored, asking for frame 5 grows the list to
// six, entries 2 to 5 being identities. The reference holds only until the list grows again.
D3DXMATRIX& CEditBone::GetKeyframe(int n) {
  const size_t index = n < 0 ? 0 : static_cast<size_t>(n);
  if (keyframes.size() < index + 1) keyframes.resize(index + 1, Identity());
  return keyframes[index];
}

void CEditBone::DrawGuides() {
  const bool selected = IsSelected();
  const bool lasso = IsLassoDragging();
  // Colour b marks the current part: 0 the shaft, 1 the head, 2 the tail. It differs from a only
  // on a selected bone.
  DWORD a = 0xFF004488, b = 0xFF004488;
  if (selected) {
    a = 0xFFFF4400;
    b = 0xFFFFAA00;
  } else if (lasso) {
    a = b = 0xFF0080FF;
  }
  if (selected) {
    JointMarker(head, radiusA, current == 1 ? b : a);
    JointMarker(tail, radiusB, current == 2 ? b : a);
  }
  // The shaft runs from black at the head through its colour at one third to white at the tail,
  // which shows its direction.
  const CVec3 third = head + (tail - head) * (1.0f / 3.0f);
  const DWORD thirdColour = current == 0 ? b : a;
  COverlayBatch::AddLineColours(head, third, 0xFF000000, thirdColour);
  COverlayBatch::AddLineColours(third, tail, thirdColour, 0xFFFFFFFF);
  CEditItem* parent = SceneTreeParentItem(this);
  // The class tag must match before the cast below, since a bone's parent can be another kind of
  // item.
  if (!parent || parent->GetClassTag() != GetClassTag()) return;
  auto* parentBone = static_cast<CEditBone*>(parent);
  const DWORD headColour = HalfBright(current != 0 ? a : b);
  // Under posing the overlay draws through this bone's world matrix; the
  // joining line belongs to the parent's frame.
  const bool posing = AppService::MiscOption(kOptPosing);
  if (posing) CurrentOverlayMatrix = &parent->worldMatrix;
  COverlayBatch::AddLineColours(head, parentBone->tail, headColour, 0xFF888888);
  // Put back before returning, because DrawOverlay goes on to draw the base item's overlay.
  if (posing) CurrentOverlayMatrix = &worldMatrix;
}

void CEditBone::DrawOverlay(CEditItem* onBehalf) {
  const bool lasso = IsLassoDragging();
  // The option hides bones, except selected ones and while a lasso is being dragged. The hidden
  // flag below drops only the guides.
  if (AppService::MiscOption(kOptionHideBones) && !IsSelected() && !lasso) return;
  if (!TestFlag(kItemHidden)) DrawGuides();
  CEditMultiLineBase::DrawOverlay(onBehalf);
}
