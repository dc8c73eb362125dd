// The bone item: its pose and keyframe chunks byte for byte, posing about
// the head in the parent's frame, keyframe recording, and damaged skeletons.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "../app/ChunkBytes.h"
#include "BoneTestUtil.h"
#include "app/ItemFactory.h"
#include "curves/CEditSketch.h"
#include "platform/mfc/CException.h"
#include "platform/mfc/CMemFile.h"
#include "render/COverlayBatch.h"
#include "tools/CToolSelect.h"

namespace {

constexpr float kHalfPi = 1.57079632679f;

D3DXMATRIX Counting(float start) {
  D3DXMATRIX m;
  for (int i = 0; i < 16; ++i) m.m[i / 4][i % 4] = start + static_cast<float>(i);
  return m;
}

D3DXMATRIX Identity() {
  D3DXMATRIX m;
  D3DXMatrixIdentity(&m);
  return m;
}

void ExpectMatrixNear(const D3DXMATRIX& a, const D3DXMATRIX& b, float tol) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], tol) << "element " << r + 1 << c + 1;
}

Bytes MatrixBytes(float start) {
  Bytes b;
  for (int i = 0; i < 16; ++i) b.f32(start + static_cast<float>(i));
  return b;
}

std::vector<uint8_t> Written(CChunker& chunk) {
  std::vector<BYTE> v = ChunkBytes(chunk);
  return std::vector<uint8_t>(v.begin(), v.end());
}

class BoneTest : public BoneSceneFixture {};

TEST_F(BoneTest, PoseChunkHoldsTheLocalMatrixRowByRow) {
  CEditBone bone;
  bone.localMatrix = Counting(1);
  CBoneChunker chunk;
  chunk.bone = &bone;
  Bytes expected;
  expected.u32(0x3D010005).u32(1).u32(80).u32(80);
  const Bytes body = MatrixBytes(1);
  expected.b.insert(expected.b.end(), body.b.begin(), body.b.end());
  EXPECT_EQ(Written(chunk), expected.b);

  CEditBone read;
  CBoneChunker reader;
  reader.bone = &read;
  CMemFile file;
  FillMemFile(file, expected);
  reader.ReadChunk(&file);
  ExpectMatrixNear(read.localMatrix, Counting(1), 0);
}

TEST_F(BoneTest, KeyframeChunkHoldsSizeCountAndMatrices) {
  CEditBone bone;
  CKeyframeChunker chunk;
  chunk.bone = &bone;
  // Without keyframes: the record size and a count of 0.
  EXPECT_EQ(Written(chunk), Bytes().u32(0x3D010007).u32(1).u32(24).u32(24).u32(64).u32(0).b);

  bone.GetKeyframe(1) = Counting(100);
  bone.GetKeyframe(0) = Counting(-5);
  Bytes expected;
  expected.u32(0x3D010007).u32(1).u32(24 + 128).u32(24 + 128).u32(64).u32(2);
  for (float start : {-5.0f, 100.0f}) {
    const Bytes m = MatrixBytes(start);
    expected.b.insert(expected.b.end(), m.b.begin(), m.b.end());
  }
  EXPECT_EQ(Written(chunk), expected.b);
}

TEST_F(BoneTest, ReadingKeyframesSetsExactlyTheStoredCount) {
  Bytes body;
  body.u32(999).u32(2);  // the record size is not checked
  for (float start : {7.0f, 30.0f}) {
    const Bytes m = MatrixBytes(start);
    body.b.insert(body.b.end(), m.b.begin(), m.b.end());
  }
  CEditBone bone;
  for (int i = 0; i < 5; ++i) bone.GetKeyframe(i) = Counting(0);
  CKeyframeChunker reader;
  reader.bone = &bone;
  CMemFile file;
  FillMemFile(file, Bytes::Chunk(0x3D010007, 1, body));
  reader.ReadChunk(&file);
  ASSERT_EQ(bone.keyframes.size(), 2u);
  ExpectMatrixNear(bone.keyframes[0], Counting(7), 0);
  ExpectMatrixNear(bone.keyframes[1], Counting(30), 0);
}

TEST_F(BoneTest, KeyframeCountBeyondTheBodyIsRefusedBeforeAllocating) {
  struct Case {
    uint32_t count;
    int matrices;  // matrices actually present
  };
  for (const Case& c : {Case{0x10000000u, 0}, Case{0xFFFFFFFFu, 1}, Case{2, 1}}) {
    Bytes body;
    body.u32(64).u32(c.count);
    for (int i = 0; i < c.matrices; ++i) {
      const Bytes m = MatrixBytes(1);
      body.b.insert(body.b.end(), m.b.begin(), m.b.end());
    }
    CEditBone bone;
    bone.GetKeyframe(0) = Counting(3);
    CKeyframeChunker reader;
    reader.bone = &bone;
    CMemFile file;
    FillMemFile(file, Bytes::Chunk(0x3D010007, 1, body));
    EXPECT_THROW(reader.ReadChunk(&file), CArchiveException) << c.count;
    ASSERT_EQ(bone.keyframes.size(), 1u);
    ExpectMatrixNear(bone.keyframes[0], Counting(3), 0);
  }
}

TEST_F(BoneTest, KeyframeBodyTooShortForItsCountFieldIsRefused) {
  CEditBone bone;
  CKeyframeChunker reader;
  reader.bone = &bone;
  CMemFile file;
  FillMemFile(file, Bytes::Chunk(0x3D010007, 1, Bytes().u32(64)));
  EXPECT_THROW(reader.ReadChunk(&file), CArchiveException);
  EXPECT_TRUE(bone.keyframes.empty());
}

// The bone's chunk ends with the pose chunk and then the keyframe chunk;
// a bone reopened from it has the same curve, pose and keyframes.
TEST_F(BoneTest, SavedBoneReopensWithPoseAndKeyframes) {
  CEditBone* bone = AddBone(1, -1, CVec3(0, 0, 0), CVec3(0, 2, 0));
  bone->localMatrix = Counting(2);
  bone->GetKeyframe(2) = Counting(40);
  CMemFile file;
  bone->WriteChunk(&file);
  const std::vector<uint8_t> bytes = FileBytes(file);
  const size_t tail = 80 + 24 + 3 * 64;
  ASSERT_GT(bytes.size(), tail);
  Bytes expected;
  expected.u32(0x3D010005).u32(1).u32(80).u32(80);
  const Bytes pose = MatrixBytes(2);
  expected.b.insert(expected.b.end(), pose.b.begin(), pose.b.end());
  expected.u32(0x3D010007).u32(1).u32(24 + 192).u32(24 + 192).u32(64).u32(3);
  // Keyframes 0 and 1 were added by growth: identity.
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 16; ++k) expected.f32(k % 5 == 0 ? 1.0f : 0.0f);
  const Bytes last = MatrixBytes(40);
  expected.b.insert(expected.b.end(), last.b.begin(), last.b.end());
  EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<long>(tail), bytes.end()), expected.b);

  file.SeekToBegin();
  std::unique_ptr<CEditItem> item(CreateSceneItem(kItemBone));
  auto* read = dynamic_cast<CEditBone*>(item.get());
  ASSERT_TRUE(read);
  read->ReadChunk(&file);
  ExpectMatrixNear(read->localMatrix, Counting(2), 0);
  ASSERT_EQ(read->keyframes.size(), 3u);
  ExpectMatrixNear(read->keyframes[1], Identity(), 0);
  ExpectMatrixNear(read->keyframes[2], Counting(40), 0);
  ASSERT_EQ(read->GetCurveCount(), 1);
  EXPECT_VEC3_NEAR(read->tail, CVec3(0, 2, 0), 0);
  EXPECT_FLOAT_EQ(read->length, 2);
}

TEST_F(BoneTest, BoneWithoutKeyframesReopensWithNone) {
  CEditBone* bone = AddBone(1, -1, CVec3(0, 0, 0), CVec3(1, 0, 0));
  CMemFile file;
  bone->WriteChunk(&file);
  file.SeekToBegin();
  CEditBone read;
  read.GetKeyframe(4);
  read.ReadChunk(&file);
  EXPECT_TRUE(read.keyframes.empty());
}

// The sketch writes a one-value body under the pose chunk's id: a bone meeting
// it keeps its pose, and a sketch meeting a bone's pose chunk skips it.
TEST_F(BoneTest, SketchAndBoneTellTheSharedChunkIdApart) {
  CEditBone bone;
  bone.localMatrix = Counting(9);
  CBoneChunker reader;
  reader.bone = &bone;
  CMemFile sketchBody;
  FillMemFile(sketchBody, Bytes::Chunk(0x3D010005, 1, Bytes().u32(1)));
  EXPECT_NO_THROW(reader.ReadChunk(&sketchBody));
  ExpectMatrixNear(bone.localMatrix, Counting(9), 0);

  // A sketch item chunk carrying a bone's pose chunk among its children.
  CEditSketch source;
  CEditCurve c;
  c.points.GetPoints() = {CVec3(0, 0, 0), CVec3(1, 1, 0)};
  source.AddCurve(&c);
  CMemFile file;
  source.WriteChunk(&file);
  std::vector<uint8_t> bytes = FileBytes(file);
  Bytes pose = Bytes::Chunk(0x3D010005, 1, MatrixBytes(5));
  // Append the pose chunk inside the sketch chunk and grow its size.
  bytes.insert(bytes.end(), pose.b.begin(), pose.b.end());
  const uint32_t size = static_cast<uint32_t>(bytes.size());
  for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(size >> (8 * i));
  CMemFile patched;
  patched.Write(bytes.data(), static_cast<UINT>(bytes.size()));
  patched.SeekToBegin();
  CEditSketch sketch;
  EXPECT_NO_THROW(sketch.ReadChunk(&patched));
  EXPECT_EQ(sketch.GetCurveCount(), 1);
  ExpectMatrixNear(sketch.localMatrix, Identity(), 0);
}

TEST_F(BoneTest, AskingForAKeyframeGrowsTheArrayWithIdentities) {
  CEditBone bone;
  for (int i = 0; i < 3; ++i) bone.GetKeyframe(i) = Counting(static_cast<float>(i));
  bone.GetKeyframe(10)._41 = 5;
  ASSERT_EQ(bone.keyframes.size(), 11u);
  for (int i = 3; i < 10; ++i) ExpectMatrixNear(bone.keyframes[static_cast<size_t>(i)], Identity(), 0);
  EXPECT_EQ(bone.keyframes[10]._41, 5);
  ExpectMatrixNear(bone.keyframes[2], Counting(2), 0);
}

TEST_F(BoneTest, RebuildTakesAxisRadiiAndLength) {
  CEditBone* bone = AddBone(1, -1, CVec3(1, 1, 1), CVec3(1, 4, 5), 0, 0.25f);
  EXPECT_FLOAT_EQ(bone->radiusA, 1e-9f);
  EXPECT_FLOAT_EQ(bone->radiusB, 0.25f);
  EXPECT_VEC3_NEAR(bone->head, CVec3(1, 1, 1), 0);
  EXPECT_VEC3_NEAR(bone->tail, CVec3(1, 4, 5), 0);
  EXPECT_FLOAT_EQ(bone->length, 5);

  CEditBone* point = AddBone(2, -1, CVec3(2, 2, 2), CVec3(2, 2, 2));
  EXPECT_FLOAT_EQ(point->length, 1e-9f);

  // A one-point curve: head = tail = origin.
  CEditBone single;
  CEditCurve c;
  c.points.GetPoints() = {CVec3(3, 3, 3)};
  single.AddCurve(&c);
  single.Rebuild(&single, true);
  EXPECT_VEC3_NEAR(single.head, CVec3(0, 0, 0), 0);
  EXPECT_VEC3_NEAR(single.tail, CVec3(0, 0, 0), 0);
  CVec3 h(9, 9, 9), t(9, 9, 9);
  single.GetEndPoints(h, t);
  EXPECT_VEC3_NEAR(h, CVec3(3, 3, 3), 0);
  EXPECT_VEC3_NEAR(t, CVec3(3, 3, 3), 0);
  CEditBone none;
  none.GetEndPoints(h, t);
  EXPECT_VEC3_NEAR(h, CVec3(3, 3, 3), 0);
}

TEST_F(BoneTest, ItemAnswers) {
  CEditBone bone;
  EXPECT_EQ(bone.ChunkId(), 0xED17000Bu);
  EXPECT_EQ(bone.GetTypeName(), "Bone");
  EXPECT_EQ(bone.GetClassTag(), "EDITBONE");
  EXPECT_EQ(bone.GetIconIndex(), 73);
  EXPECT_TRUE(bone.IsBone());
  EXPECT_EQ(bone.GetMaxCurveCount(), 1);
  EXPECT_EQ(bone.GetEditTitle(), "Edit Bone");
  EXPECT_STREQ(bone.GetShapeParamName(13), "Radius A");
  EXPECT_STREQ(bone.GetShapeParamName(14), "Radius B");
  EXPECT_EQ(bone.GetShapeParamName(15), nullptr);
  EXPECT_EQ(bone.properties.name.rfind("Bone", 0), 0u);
  std::unique_ptr<CEditItem> made(CreateSceneItem(kItemBone));
  EXPECT_TRUE(made && made->IsBone());
}

TEST_F(BoneTest, RootBoneMultipliesLikeAnyItem) {
  CEditBone* root = AddBone(1, -1, CVec3(0, 1, 0), CVec3(0, 2, 0));
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 3, 0, 0);
  root->localMatrix = RotZ(kHalfPi);
  root->MultiplyMatrix(move, &move);
  ExpectMatrixNear(root->localMatrix, RotZ(kHalfPi) * move, 1e-6f);
}

// A child turned by 90 degrees turns about its head, in the frame of its
// parent's posed orientation, and loses the translation its matrix had.
TEST_F(BoneTest, ChildBoneTurnsAboutItsHeadInItsParentsFrame) {
  CEditBone* root = AddBone(1, -1, CVec3(0, 0, 0), CVec3(0, 1, 0));
  CEditBone* child = AddBone(2, 1, CVec3(0, 1, 0), CVec3(0, 2, 0));
  D3DXMatrixTranslation(&child->localMatrix, 7, 8, 9);
  Pose(child, RotZ(kHalfPi));
  // Tail (0,2,0): about the head (0,1,0) to (-1,1,0); the head stays.
  EXPECT_VEC3_NEAR(Transform(child->tail, child->worldMatrix), CVec3(-1, 1, 0), 1e-5f);
  EXPECT_VEC3_NEAR(Transform(child->head, child->worldMatrix), CVec3(0, 1, 0), 1e-5f);

  // Turn the root by 90 degrees about Z: the chain follows.
  Pose(root, RotZ(kHalfPi));
  EXPECT_VEC3_NEAR(Transform(root->tail, root->worldMatrix), CVec3(-1, 0, 0), 1e-5f);
  EXPECT_VEC3_NEAR(Transform(child->tail, child->worldMatrix), CVec3(-1, -1, 0), 1e-5f);

  // A turn given to the child is carried through the parent's posed
  // orientation, so it acts about the world axis: the segment, now along
  // world -Y, turns about world X onto -Z.
  Pose(child, RotX(kHalfPi));
  EXPECT_VEC3_NEAR(Transform(child->head, child->worldMatrix), CVec3(-1, 0, 0), 1e-5f);
  EXPECT_VEC3_NEAR(Transform(child->tail, child->worldMatrix), CVec3(-1, 0, -1), 1e-5f);
}

TEST_F(BoneTest, ChildWithoutPoseFlagKeepsItsMatrix) {
  AddBone(1, -1, CVec3(0, 0, 0), CVec3(0, 1, 0));
  CEditBone* child = AddBone(2, 1, CVec3(0, 1, 0), CVec3(0, 2, 0));
  child->localMatrix = Counting(1);
  child->MultiplyMatrix(RotZ(1), nullptr);
  ExpectMatrixNear(child->localMatrix, Counting(1), 0);
}

TEST_F(BoneTest, ChildWithoutACurveIsNotTurnedButRecordsItsKeyframe) {
  AddBone(1, -1, CVec3(0, 0, 0), CVec3(0, 1, 0));
  auto* empty = AddItem(new CEditBone(), 2, 1);
  // Frame 12 is the first frame of the clip "Idle".
  misc.RegisterAnimationClips();
  misc.SetCurrentFrame(12);
  empty->localMatrix = Counting(1);
  const D3DXMATRIX flag = Identity();
  empty->MultiplyMatrix(RotZ(1), &flag);
  ExpectMatrixNear(empty->localMatrix, Counting(1), 0);
  ASSERT_EQ(empty->keyframes.size(), 13u);
  ExpectMatrixNear(empty->keyframes[12], Counting(1), 0);
}

TEST_F(BoneTest, PoseIsRecordedOnlyAtAClipsFirstOrLastFrame) {
  CEditBone* root = AddBone(1, -1, CVec3(0, 0, 0), CVec3(0, 1, 0));
  misc.RegisterAnimationClips();
  misc.SetCurrentFrame(13);  // inside "Idle" (12 to 14)
  Pose(root, RotZ(0.5f));
  EXPECT_TRUE(root->keyframes.empty());
  misc.SetCurrentFrame(14);
  Pose(root, RotZ(0.25f));
  ASSERT_EQ(root->keyframes.size(), 15u);
  ExpectMatrixNear(root->keyframes[14], RotZ(0.75f), 1e-6f);
}

TEST_F(BoneTest, CloneKeepsThePoseButNotTheKeyframes) {
  CEditBone* bone = AddBone(1, -1, CVec3(0, 0, 0), CVec3(0, 3, 0), 0.2f, 0.1f);
  bone->localMatrix = Counting(1);
  bone->GetKeyframe(2);
  std::unique_ptr<CEditItem> copy(bone->Clone());
  auto* clone = dynamic_cast<CEditBone*>(copy.get());
  ASSERT_TRUE(clone);
  ExpectMatrixNear(clone->localMatrix, Counting(1), 0);
  EXPECT_TRUE(clone->keyframes.empty());
  EXPECT_EQ(clone->GetCurveCount(), 1);
  EXPECT_FLOAT_EQ(clone->length, 3);
  EXPECT_FLOAT_EQ(clone->radiusB, 0.1f);
}

// Two bones that are each other's group parent: posing, drawing and finding
// the parent end.
TEST_F(BoneTest, ParentLoopInTheGroupTreeEnds) {
  CEditBone* a = AddBone(1, 2, CVec3(0, 0, 0), CVec3(0, 1, 0));
  CEditBone* b = AddBone(2, 1, CVec3(0, 1, 0), CVec3(0, 2, 0));
  CEditBone* self = AddBone(3, 3, CVec3(5, 0, 0), CVec3(5, 1, 0));
  scene.SelectOnly(a);
  scene.UpdateHierarchyTransforms();
  Pose(a, RotZ(0.3f));
  Pose(b, RotZ(0.3f));
  Pose(self, RotZ(0.3f));
  // The loop is cut where it returns: one of the two heads the chain.
  const bool aOnTop = SceneTreeParentItem(a) == nullptr;
  EXPECT_NE(aOnTop, SceneTreeParentItem(b) == nullptr);
  EXPECT_EQ(SceneTreeParentItem(self), nullptr);
  a->DrawOverlay(a);
  b->DrawOverlay(b);
  EXPECT_FALSE(lines.empty());
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_TRUE(std::isfinite(b->worldMatrix.m[r][c]));
}

TEST_F(BoneTest, SelectedBoneDrawsMarkersAxisAndParentLink) {
  CEditBone* root = AddBone(1, -1, CVec3(0, 0, 0), CVec3(0, 3, 0), 0.5f, 0.25f);
  CEditBone* child = AddBone(2, 1, CVec3(0, 3, 0), CVec3(0, 6, 0));
  scene.SelectOnly(child);
  child->current = 2;
  lines.clear();
  child->DrawOverlay(child);
  // Three 8-line circles at the head and at the tail, two axis lines, the
  // link to the parent, then the current curve.
  ASSERT_GE(lines.size(), 48u + 3u);
  EXPECT_EQ(lines[0].colourA, 0xFFFF4400u);   // head marker in the state colour
  EXPECT_EQ(lines[24].colourA, 0xFFFFAA00u);  // tail marker highlighted (index 2)
  EXPECT_NEAR((lines[0].a - CVec3(0, 3, 0)).Length(), 0.5f, 1e-6f);
  const auto& axis1 = lines[48];
  const auto& axis2 = lines[49];
  EXPECT_VEC3_NEAR(axis1.a, CVec3(0, 3, 0), 1e-6f);
  EXPECT_VEC3_NEAR(axis1.b, CVec3(0, 4, 0), 1e-6f);
  EXPECT_EQ(axis1.colourA, 0xFF000000u);
  EXPECT_EQ(axis1.colourB, 0xFFFF4400u);
  EXPECT_EQ(axis2.colourB, 0xFFFFFFFFu);
  const auto& link = lines[50];
  EXPECT_VEC3_NEAR(link.b, root->tail, 0);
  EXPECT_EQ(link.colourA, 0xFF7F2200u);  // half of 0xFFFF4400, full alpha
  EXPECT_EQ(link.colourB, 0xFF888888u);

  // An idle bone hides while HIDE_BONES is on.
  lines.clear();
  options[15] = 1;
  root->DrawOverlay(root);
  EXPECT_TRUE(lines.empty());
  options[15] = 0;
  root->DrawOverlay(root);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].colourB, 0xFF004488u);
}

TEST_F(BoneTest, LassoHiddenAndPosedOverlays) {
  CEditBone* root = AddBone(1, -1, CVec3(0, 0, 0), CVec3(0, 3, 0));
  CEditBone* child = AddBone(2, 1, CVec3(0, 3, 0), CVec3(0, 6, 0));
  CEditBone* other = AddBone(3, -1, CVec3(5, 0, 0), CVec3(5, 1, 0));
  scene.SelectOnly(other);
  // While a lasso is dragged an idle bone draws in the lasso colour, even
  // with HIDE_BONES on.
  GetSelectTool()->selectMode = 1;  // a lasso drag under way
  SelectDragMoveCount() = 3;
  options[15] = 1;
  lines.clear();
  root->DrawOverlay(root);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0].colourB, 0xFF0080FFu);
  GetSelectTool()->selectMode = 0;

  // A hidden selected bone skips its own lines; its curve is still drawn
  // (shown while SHOW_EDIT_CURVES is on).
  options[15] = 0;
  options[4] = 1;
  scene.SelectOnly(root);
  root->SetFlag(kItemHidden, true);
  lines.clear();
  root->DrawOverlay(root);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].colourA, 0xFFFF4400u);
  root->SetFlag(kItemHidden, false);

  // Under posing the link to the parent is drawn through the parent's world
  // matrix, then the bone's own again.
  options[kOptPosing] = 1;
  CurrentOverlayMatrix = nullptr;
  child->DrawOverlay(child);
  EXPECT_EQ(CurrentOverlayMatrix, &child->worldMatrix);
  CurrentOverlayMatrix = nullptr;
}

}  // namespace
