// Animation clips over one frame axis: the table of named clips, the frame
// shown, the marked frame, and posing the bones of a frame from the biped's
// walk cycle or from a clip's first and last keyframes.
#include <functional>
#include <map>
#include <memory>

#include "app/AppServices.h"
#include "app/CEditItem.h"
#include "app/CScene.h"
#include "curves/CBiped.h"
#include "curves/CEditBone.h"
#include "exchange/CMisc.h"
#include "platform/d3dx9/d3dx9math.h"
#include "platform/win32/MessageBox.h"

namespace {

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

D3DXMATRIX Translation(float x, float y, float z) {
  D3DXMATRIX m;
  D3DXMatrixTranslation(&m, x, y, z);
  return m;
}

CEditBone* AsBone(CEditItem* item) { return item && item->IsBone() ? dynamic_cast<CEditBone*>(item) : nullptr; }

// Every node below `node`, parents before children, with the node above.
void WalkTree(CSceneTree& node, const std::function<void(CSceneTree&, CSceneTree&)>& visit) {
  for (CSceneTree& child : node.children) {
    visit(child, node);
    WalkTree(child, visit);
  }
}

}  // namespace

// A shared clip starts on the previous clip's last frame, so one pose ends a motion and begins the
// next. Attack3A holds frames 25 to 29, so Attack3B, shared and 4 frames long, runs from 25 + 5 -
// 1 = 29 to 32. Inserting or resizing a clip shifts the ones after it, and nothing here moves the
// bones' keyframes along.
void CMisc::AddAnimationClip(int32_t count, const std::string& name, bool shared) {
  auto clip = std::make_unique<AnimationClip>();
  const AnimationClip* previous = m_clips.empty() ? nullptr : m_clips.back().get();
  clip->first = previous ? previous->first + previous->count - (shared ? 1 : 0) : 0;
  clip->last = clip->first + count - 1;
  clip->count = count;
  clip->mode = ClipMode::Interpolate;
  clip->name = name;
  m_clips.push_back(std::move(clip));
}

void CMisc::RegisterAnimationClips() {
  m_clips.clear();
  auto walk = std::make_unique<AnimationClip>();
  walk->first = 0;
  // The cycle has no closing keyframe, so last stays 0 and the length comes from count alone:
  // FindClipContaining accepts frames 0 to 11 for it, FindClipAtFrame only 0.
  walk->last = 0;
  walk->count = 12;
  walk->mode = ClipMode::Cycle;
  walk->name = "Walk";
  m_clips.push_back(std::move(walk));
  AddAnimationClip(3, "Idle", false);
  AddAnimationClip(4, "Attack1", false);
  AddAnimationClip(6, "Attack2", false);
  AddAnimationClip(5, "Attack3A", false);
  AddAnimationClip(4, "Attack3B", true);
  AddAnimationClip(5, "Attack3C", true);
  AddAnimationClip(7, "Jump", false);
  AddAnimationClip(6, "Fall", true);
  AddAnimationClip(1, "Recover", false);
  AddAnimationClip(5, "Fling", false);
  AddAnimationClip(4, "Die", false);
  m_totalFrames = m_clips.back()->first + m_clips.back()->count;

  // The biped is measured from the scene's bones of its joints' names.
  CBipedSkeleton& biped = GetBiped();
  for (size_t i = 0; i < biped.joints.size(); ++i) {
    const float f = static_cast<float>(i);
    biped.joints[i]->headPoint = CVec3(0, f, 0);
    biped.joints[i]->tailPoint = CVec3(0, f + 1, 1);
  }
  std::map<std::string, CEditBone*> bones;
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items)
      if (biped.FindJoint(item->properties.name) && !bones.count(item->properties.name))
        bones[item->properties.name] = AsBone(item);
  biped.Refit([&bones](const std::string& name, CVec3& head, CVec3& tail) {
    auto it = bones.find(name);
    // The first item bearing a joint's name decides. When that item is not a bone, its entry is
    // null, and the joint counts as unmeasured just like one with no item.
    if (it == bones.end() || !it->second) return false;
    it->second->GetEndPoints(head, tail);
    return true;
  });
}

void CMisc::RegisterAnimationClipsForBones() {
  CScene* scene = GetScene();
  if (!scene) return;
  for (CEditItem* item : scene->items)
    if (item->IsBone()) {
      // One call measures the bones of the whole scene, so the loop ends at the first bone found.
      // Without a bone the clip table stays as it was.
      RegisterAnimationClips();
      return;
    }
}

// Tests only the end frames, whose keyframes the interpolation reads but does not overwrite. The
// name may be null, and it is left alone when no clip matches.
bool CMisc::FindClipAtFrame(int32_t frame, std::string* name) const {
  for (const auto& clip : m_clips) {
    if (clip->first == frame || clip->last == frame) {
      if (name) *name = clip->name;
      return true;
    }
  }
  return false;
}

// On a frame shared by two clips the earlier one wins: 29 gives Attack3A, not Attack3B. The
// pointer is valid only until RegisterAnimationClips clears the table.
const AnimationClip* CMisc::FindClipContaining(int32_t frame) const {
  for (const auto& clip : m_clips)
    if (clip->first <= frame && frame < clip->first + clip->count) return clip.get();
  return nullptr;
}

bool CMisc::SetAnimationFrame(uint32_t frame) {
  if (frame >= kMaxAnimationFrames) {
    AfxMessageBox(("Frame " + std::to_string(frame) + " is outside the animation (0 to " +
                   std::to_string(kMaxAnimationFrames - 1) + ").")
                      .c_str(),
                  MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  // The first use of the frames builds the clips, so that bones keep what
  // is posed on a clip's first and last frames.
  if (m_clips.empty()) RegisterAnimationClips();
  // This has to be set before the frame is shown, because InterpolateBoneKeys and
  // UpdateBoneWorldMatrices work on m_currentFrame and not on an argument.
  m_currentFrame = static_cast<int32_t>(frame);
  ShowAnimationFrame(m_currentFrame);
  AppService::RequestRedraw(7);
  return true;
}

void CMisc::ShowAnimationFrame(int32_t f) {
  const AnimationClip* c = FindClipContaining(f);
  if (!c) {
    UpdateBoneWorldMatrices();
    return;
  }
  if (c->mode == ClipMode::Cycle) {
    CBipedSkeleton& biped = GetBiped();
    const float length = biped.cycle ? biped.cycle->N : 0;
    // Spreads the clip's frames evenly over the cycle's length N: frame 3 of 12 shows the pose at
    // a quarter of N. Frame 12 would come round to frame 0 again, so the clip stops at 11.
    if (biped.cycle)
      biped.cycle->PoseAtFrame(static_cast<float>(f - c->first) * length / static_cast<float>(c->count));
    biped.UpdateRelativeAngles();
    PoseBipedSkeleton();
    return;
  }
  // The end frames are shown as stored. A frame between them is computed anew each time, which
  // overwrites whatever its keyframe held.
  if (f != c->first && f != c->last) {
    if (c->mode == ClipMode::Loop && f >= c->last) {
      // Beyond last, a loop blends back towards first over the frames that remain. With first 0,
      // last 4 and count 6 the span is 2, so frame 5 lies halfway.
      const int32_t span = c->count + c->first - c->last;
      if (span != 0) InterpolateBoneKeys(c->last, c->first, static_cast<float>(f - c->last) / static_cast<float>(span));
    } else if (c->last != c->first) {
      InterpolateBoneKeys(c->first, c->last,
                          static_cast<float>(f - c->first) / static_cast<float>(c->last - c->first));
    }
  }
  UpdateBoneWorldMatrices();
}

namespace {
// An edit of the bones' poses and keyframes, which the model file holds:
// one undo step when it changes any bone, none otherwise.
void EditBones(const std::string& label, const std::function<void()>& edit) {
  std::vector<CEditItem*> bones;
  if (CScene* scene = GetScene())
    for (CEditItem* item : scene->items)
      if (AsBone(item)) bones.push_back(item);
  if (bones.empty()) {
    edit();
    return;
  }
  auto* record = new CUndoSceneChange;
  // Capturing has to come before the edit, since undo brings back the state held in this record.
  record->Capture(bones);
  edit();
  if (CUndoManager* undo = GetUndoManager()) undo->PushIfChanged(record, label);
  else delete record;
}
}  // namespace

void CMisc::ShowFrameWithUndo(uint32_t frame) {
  // The bones take the frame's pose and keep it in their keyframes.
  EditBones("SetFrame", [&] { SetAnimationFrame(frame); });
}

void CMisc::InterpolateBoneKeys(int32_t a, int32_t b, float t) {
  CScene* scene = GetScene();
  if (!scene) return;
  for (CEditItem* item : scene->items) {
    CEditBone* bone = AsBone(item);
    if (!bone) continue;
    const D3DXMATRIX A = bone->GetKeyframe(a);
    const D3DXMATRIX B = bone->GetKeyframe(b);
    D3DXVECTOR3 sa, sb, ta, tb;
    D3DXQUATERNION qa, qb, q;
    D3DXMatrixDecompose(&sa, &qa, &ta, &A);
    D3DXMatrixDecompose(&sb, &qb, &tb, &B);
    D3DXQuaternionSlerp(&q, &qa, &qb, t);
    D3DXMATRIX R;
    D3DXMatrixRotationQuaternion(&R, &q);
    D3DXMATRIX& C = bone->GetKeyframe(m_currentFrame);
    // Only a bone without a parent blends scale and position as well as rotation, which lets it
    // carry the whole skeleton along.
    if (bone->group.GetParentId() == -1) {
      D3DXVECTOR3 s, tr;
      D3DXVec3Lerp(&s, &sa, &sb, t);
      D3DXVec3Lerp(&tr, &ta, &tb, t);
      D3DXMATRIX S;
      D3DXMatrixScaling(&S, s.x, s.y, s.z);
      C = R * S * Translation(tr.x, tr.y, tr.z);
    } else {
      // A child bone takes only the blended rotation, turned about its own head: the head moves to
      // the origin, the rotation applies, and the head moves back. It thus stays put relative to
      // its parent, and any translation or scale in the two keys is dropped.
      CVec3 head(0, 0, 0), tail(0, 0, 0);
      bone->GetEndPoints(head, tail);
      C = Translation(-head.x, -head.y, -head.z) * R * Translation(head.x, head.y, head.z);
    }
  }
}

void CMisc::UpdateBoneWorldMatrices() {
  const D3DXMATRIX identity = Identity();
  // Relies on WalkTree visiting parents first: each world matrix is built from the parent's, which
  // must already belong to this frame. Items that are not bones get an identity local matrix and
  // simply follow their parent.
  WalkTree(m_tree, [&](CSceneTree& node, CSceneTree& parent) {
    CEditItem* item = node.item;
    if (!item) return;
    CEditBone* bone = AsBone(item);
    item->localMatrix = bone ? bone->GetKeyframe(m_currentFrame) : identity;
    item->MultiplyMatrix(identity, &identity);
    item->worldMatrix = parent.item ? item->localMatrix * parent.item->worldMatrix : item->localMatrix;
  });
}

void CMisc::PoseBipedSkeleton() {
  CBipedSkeleton& biped = GetBiped();
  WalkTree(m_tree, [&](CSceneTree& node, CSceneTree& parent) {
    CEditItem* item = node.item;
    if (!item) return;
    // The walk poses items by joint name and never reads or writes keyframes. An item without a
    // joint gets the identity and moves only with its parent.
    CBipedJoint* joint = biped.FindJoint(item->properties.name);
    D3DXMATRIX pose = joint ? joint->PoseRotation() : Identity();
    if (joint && joint == biped.hips) {
      // The hips carry the body along the walk (u) and up and down (v,
      // stored negated).
      pose = pose * Translation(0, -(joint->v - joint->rest[1]), joint->u - joint->rest[0]);
    }
    item->localMatrix = Identity();
    item->MultiplyMatrix(pose, nullptr);
    item->worldMatrix = parent.item ? item->localMatrix * parent.item->worldMatrix : item->localMatrix;
  });
}

void CMisc::MarkFrame() { m_markedFrame = m_currentFrame; }

void CMisc::CloneMarkedFrame() {
  CScene* scene = GetScene();
  if (!scene) return;
  for (CEditItem* item : scene->items)
    if (CEditBone* bone = AsBone(item)) {
      // Taken as a copy, so the value does not depend on the first reference staying valid through
      // the second GetKeyframe call.
      const D3DXMATRIX marked = bone->GetKeyframe(m_markedFrame);
      bone->GetKeyframe(m_currentFrame) = marked;
    }
  // ShowAnimationFrame would interpolate a frame between a clip's ends and wipe out the pose just
  // copied, so only the matrices are updated. Showing such a frame again later does replace the
  // copy.
  UpdateBoneWorldMatrices();
  AppService::RequestRedraw(7);
}

void CMisc::StepAnimation(float seconds) {
  AppService::RequestRedraw(7);
  m_stepAccumulator += 6 * seconds;
  const AnimationClip* c = FindClipContaining(m_currentFrame);
  if (!c) return;
  // Interpolated clips play forwards and then backwards without repeating either end. Attack1,
  // frames 15 to 18, has a span of 2 * 4 - 2 = 6: steps 19 and 20 fold back to 17 and 16. A clip
  // of one frame has span 0 and must leave before the remainder is taken.
  const int32_t span = c->mode == ClipMode::Interpolate ? 2 * c->count - 2 : c->count;
  if (span <= 0) return;
  int32_t f = c->first + static_cast<int32_t>(m_stepAccumulator) % span;
  // Time advances 6 frames a second, so several calls can land on one frame, and posing is skipped
  // for the repeats. The comparison uses the frame before folding, which keeps 19 distinct from
  // 17.
  if (f == m_lastSteppedFrame) return;
  m_lastSteppedFrame = f;
  if (c->mode == ClipMode::Interpolate && f > c->last) f = 2 * c->last - f;
  m_currentFrame = f;
  ShowAnimationFrame(f);
}

void CMisc::AnimCommand(const std::string& what) {
  if (what == "RebuildIK") RegisterAnimationClips();
  else if (what == "MarkFrame") MarkFrame();
  else if (what == "CloneMarked") EditBones("CloneMarked", [&] { CloneMarkedFrame(); });
}
